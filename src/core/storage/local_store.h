#pragma once

#include "platform/paths.h"
#include "platform/secret_store.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace plodwise {

struct Cooldown {
    QString email;
    qint64 endsAtMs = 0; // epoch milliseconds; 0 when the stored end did not parse

    bool operator==(const Cooldown&) const = default;
};

// Everything the program keeps on this machine: the token, the device id, the offline
// queue, the language, a few flags and two code cooldowns. Obtain one with open() where it
// is needed; all stores of the process share one preferences file, loaded on first open.
// Writes reach the disk before the call returns; failures throw StoreError.
class LocalStore {
public:
    struct Setup {
        StorePaths paths = defaultStorePaths();
        // The token's home; nothing keeps it in the preferences file.
        std::shared_ptr<SecretStore> secrets = std::make_shared<KeychainSecretStore>();
    };

    // Loads the preferences on first use in the process; throws StoreError when they cannot
    // be read (the next open() tries again).
    static LocalStore open();
    // Replaces how the process's store is made, and forgets what was loaded.
    static void configure(Setup setup);

    // Whether keeping the token may make the desktop ask the user for the keyring's password
    // (to unlock it, or to make a new one). Only a sign-in to an account allows it, and says
    // why first; everything else keeps to a keyring that is open already.
    enum class SecretPrompt { never, allowed };

    // The bearer token lives in the secret store where that asks nothing of the user (or the
    // user signed in to an account); otherwise in the owner-only preferences file, whose copy
    // then wins over an older one in the secret store.
    QCoro::Task<std::optional<QString>> getToken();
    QCoro::Task<void> setToken(QString token, SecretPrompt prompt = SecretPrompt::never);
    QCoro::Task<void> clearToken();
    // Whether setToken(…, SecretPrompt::allowed) may now make the desktop ask for a password.
    QCoro::Task<bool> keepingTokenMayPrompt();

    // The identifier sent with every request; the durable file wins over the preference.
    QString deviceId();
    // Nothing when this machine has no durable folder.
    std::optional<QString> durableDeviceIdFile() const;

    QList<QJsonObject> loadSyncQueue() const;
    // An empty list removes the key.
    void saveSyncQueue(const QList<QJsonObject>& ops);

    std::optional<QString> locale() const;
    void setLocale(const QString& code);

    bool guestChosen() const;
    void setGuestChosen(bool chosen);

    bool autostartInitialized() const;
    void markAutostartInitialized();

    // The system-wide quick-add key: off until the user turns it on; the key as hotKeyText()
    // writes it, nothing while the user has not picked one.
    bool quickAddShortcutOn() const;
    void setQuickAddShortcutOn(bool on);
    std::optional<QString> quickAddKey() const;
    void setQuickAddKey(const QString& key);

    // The installer's one-shot launch-at-login choice; the file is deleted once read.
    std::optional<bool> takeInstallAutostartPref();

    std::optional<Cooldown> codeCooldown() const;
    std::optional<Cooldown> resetCooldown() const;
    void setCodeCooldown(const QString& email, qint64 endsAtMs);
    void setResetCooldown(const QString& email, qint64 endsAtMs);
    void clearCodeCooldown();
    void clearResetCooldown();

    struct Shared;

private:
    explicit LocalStore(std::shared_ptr<Shared> shared);

    std::optional<QString> readString(const QString& key) const;
    bool readFlag(const QString& key) const;
    std::optional<Cooldown> readCooldown(const QString& key) const;
    void writeCooldown(const QString& key, const QString& email, qint64 endsAtMs);

    std::shared_ptr<Shared> m_shared;
};

} // namespace plodwise
