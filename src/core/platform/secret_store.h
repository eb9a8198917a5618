#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <optional>

namespace plodwise {

// The operating system's store for secrets. Every operation reports whether a store
// answered at all, so callers can fall back on a machine without one.
class SecretStore {
public:
    struct Read {
        bool available = false;
        std::optional<QString> value; // nothing stored under the key
    };

    // Whether the store can be used now without the desktop asking the user anything.
    enum class Access {
        open,    // unlocked: reads and writes ask nothing
        prompts, // locked, or not set up yet: the desktop would ask for a (new) password
        missing, // no store answered
    };

    virtual ~SecretStore() = default;
    // Asks nothing of the user, whatever the answer.
    virtual QCoro::Task<Access> access() = 0;
    virtual QCoro::Task<Read> read(QString key) = 0;
    // False when no store answered.
    virtual QCoro::Task<bool> write(QString key, QString value) = 0;
    virtual QCoro::Task<bool> remove(QString key) = 0;
};

// The desktop's secret service (through QtKeychain); whether it would prompt is asked of
// org.freedesktop.secrets on the session bus, where QtKeychain keeps its values.
class KeychainSecretStore final : public SecretStore {
public:
    explicit KeychainSecretStore(std::chrono::milliseconds timeout = std::chrono::seconds(3));

    QCoro::Task<Access> access() override;
    QCoro::Task<Read> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;

private:
    std::chrono::milliseconds m_timeout;
};

} // namespace plodwise
