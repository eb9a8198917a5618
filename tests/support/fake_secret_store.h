#pragma once

#include "platform/secret_store.h"

#include <QHash>
#include <functional>

// An in-memory secret store that can play a machine without one.
class FakeSecretStore final : public plodwise::SecretStore {
public:
    bool available = true;
    // Using it would make the desktop ask for a password (locked, or not set up yet).
    bool locked = false;
    QHash<QString, QString> values;
    // Runs as a write arrives (where a real keyring would bring up its prompt).
    std::function<void()> beforeWrite;

    QCoro::Task<Access> access() override {
        co_return !available ? Access::missing : locked ? Access::prompts : Access::open;
    }

    QCoro::Task<Read> read(QString key) override {
        if (!available)
            co_return Read{};
        co_return Read{true,
                       values.contains(key) ? std::optional(values.value(key)) : std::nullopt};
    }
    QCoro::Task<bool> write(QString key, QString value) override {
        if (beforeWrite)
            beforeWrite();
        if (available)
            values.insert(key, value);
        co_return available;
    }
    QCoro::Task<bool> remove(QString key) override {
        if (available)
            values.remove(key);
        co_return available;
    }
};
