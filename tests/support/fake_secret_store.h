#pragma once

#include "platform/secret_store.h"

#include <QHash>

// An in-memory secret store that can play a machine without one.
class FakeSecretStore final : public plodwise::SecretStore {
public:
    bool available = true;
    QHash<QString, QString> values;

    QCoro::Task<Read> read(QString key) override {
        if (!available)
            co_return Read{};
        co_return Read{true,
                       values.contains(key) ? std::optional(values.value(key)) : std::nullopt};
    }
    QCoro::Task<bool> write(QString key, QString value) override {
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
