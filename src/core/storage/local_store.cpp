/*
 * Keeps the program's per-machine values in one preferences file, except the bearer token, which
 * goes to a secret store when that store asks nothing of the user. open() builds one Shared object
 * on first use and gives every later LocalStore the same pointer. The loaded preferences, the
 * token cache and the secretsUsable flag are therefore common to all stores until configure()
 * drops that object. The token methods check the secret store's access() before they touch it and
 * fall back on the file. getToken reads the file's copy before the secret store, and an empty
 * string there means no token. Typed reads throw StoreError when a key holds a value of another
 * JSON type.
 */
#include "storage/local_store.h"

#include "storage/prefs_file.h"
#include "storage/store_error.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

namespace plodwise {
namespace {

// Keys in the preferences file; kToken is also the entry name used in the secret store.
const QString kToken = QStringLiteral("plodwise_token");
const QString kDeviceId = QStringLiteral("plodwise_device_id");
const QString kSyncQueue = QStringLiteral("plodwise_sync_queue");
const QString kLocale = QStringLiteral("plodwise_locale");
const QString kGuestChosen = QStringLiteral("plodwise_guest_chosen");
const QString kAutostartInit = QStringLiteral("plodwise_autostart_init");
const QString kCodeCooldown = QStringLiteral("plodwise_code_cooldown");
const QString kResetCooldown = QStringLiteral("plodwise_reset_cooldown");
const QString kQuickAddShortcut = QStringLiteral("plodwise_quick_add_shortcut");
const QString kQuickAddKey = QStringLiteral("plodwise_quick_add_key");

// readCooldown splits at the last occurrence of this character, so any earlier one stays in the
// email part.
const QChar kCooldownSeparator = QChar(u'\0');

} // namespace

// State that every LocalStore of the process shares through one shared_ptr.
struct LocalStore::Shared {
    Setup setup;
    PrefsFile prefs;
    // Cleared once the secret store has failed to answer; the process then keeps the token
    // in the preferences file.
    bool secretsUsable = true;
    // An outer nothing means the token has not been looked up yet; an inner nothing is a known
    // absence, and it also stops further lookups.
    std::optional<std::optional<QString>> token; // cache: the secret store is slow to ask
};

namespace {

// Holds what configure() set, for the next open() to use; nothing until configure() is called.
std::optional<LocalStore::Setup>& configuredSetup() {
    static std::optional<LocalStore::Setup> setup;
    return setup;
}

// The object open() hands out; null before the first open() and again after configure().
std::shared_ptr<LocalStore::Shared>& loadedShared() {
    static std::shared_ptr<LocalStore::Shared> shared;
    return shared;
}

} // namespace

LocalStore::LocalStore(std::shared_ptr<Shared> shared)
    : m_shared(std::move(shared)) {}

LocalStore LocalStore::open() {
    auto& shared = loadedShared();
    // If PrefsFile::load throws, shared stays null, so the next open() tries the load again.
    if (!shared) {
        // Without configure(), Setup{} gives the default paths and a keychain-backed secret store.
        Setup setup = configuredSetup().value_or(Setup{});
        PrefsFile prefs = PrefsFile::load(setup.paths.prefsFile);
        shared = std::make_shared<Shared>(
            Shared{std::move(setup), std::move(prefs), true, std::nullopt});
    }
    return LocalStore(shared);
}

void LocalStore::configure(Setup setup) {
    configuredSetup() = std::move(setup);
    // Stores that are already open keep the old Shared; only later open() calls see the new setup.
    loadedShared().reset();
}

QCoro::Task<std::optional<QString>> LocalStore::getToken() {
    const auto shared = m_shared; // the store object may be a temporary of the caller
    // A cached value, even an absent one, skips both the file and the secret store.
    if (shared->token) {
        // A copy: QCoro 0.8 moves from any non-const lvalue given to co_return.
        const std::optional<QString> cached = *shared->token;
        co_return cached;
    }
    std::optional<QString> token;
    // The file's copy is written only when the secret store could not take the token without
    // asking, so any copy there is older; an empty one stands for a token removed while the
    // secret store's copy could not be.
    const QJsonValue stored = shared->prefs.value(kToken);
    if (!stored.isUndefined()) {
        if (!stored.isString())
            throw StoreError(QStringLiteral("%1 is not a string").arg(kToken));
        // An empty string leaves token empty; it is the marker clearToken writes.
        if (!stored.toString().isEmpty())
            token = stored.toString();
    } else if (shared->secretsUsable) {
        // A locked secret store is not asked: reading from it could make the desktop prompt.
        const SecretStore::Access access = co_await shared->setup.secrets->access();
        // When access is not open, token stays empty and is cached as absent below, so later calls
        // do not ask again.
        if (access == SecretStore::Access::open) {
            const SecretStore::Read read = co_await shared->setup.secrets->read(kToken);
            // A read that reports the store unavailable turns the secret store off for the rest of
            // the process.
            shared->secretsUsable = read.available;
            token = read.value;
        }
    }
    // Caches the outcome, absence included.
    shared->token = token;
    co_return token;
}

QCoro::Task<void> LocalStore::setToken(QString token, SecretPrompt prompt) {
    const auto shared = m_shared;
    bool kept = false;
    // The secret store is used only when access is open, or when it prompts and the caller allowed
    // that; every other case writes the file.
    if (shared->secretsUsable) {
        const SecretStore::Access access = co_await shared->setup.secrets->access();
        if (access == SecretStore::Access::open ||
            (access == SecretStore::Access::prompts && prompt == SecretPrompt::allowed)) {
            // Refused (a prompt the user cancelled, say): the file keeps it from now on.
            kept = co_await shared->setup.secrets->write(kToken, token);
            shared->secretsUsable = kept;
        }
    }
    if (kept)
        shared->prefs.remove(kToken); // an older fallback copy must not outlive it
    else
        shared->prefs.set(kToken, token);
    // The cache follows the new token whichever home took it.
    shared->token = token;
}

QCoro::Task<void> LocalStore::clearToken() {
    const auto shared = m_shared;
    // A copy the secret store may still hold once it is open again.
    bool copyLeft = false;
    // With the secret store unusable, copyLeft stays false and the file key is simply removed.
    if (shared->secretsUsable) {
        const SecretStore::Access access = co_await shared->setup.secrets->access();
        if (access == SecretStore::Access::open) {
            // A failed remove marks the store unusable and leaves its copy behind, so the empty
            // marker is written.
            shared->secretsUsable = co_await shared->setup.secrets->remove(kToken);
            copyLeft = !shared->secretsUsable;
        } else {
            // Any access state other than open or prompts leaves copyLeft false.
            copyLeft = access == SecretStore::Access::prompts;
        }
    }
    if (copyLeft)
        shared->prefs.set(kToken, QString()); // wins over that copy (see getToken)
    else
        shared->prefs.remove(kToken);
    // Caches a known absence rather than 'not read', so getToken returns nothing without asking
    // the secret store.
    shared->token = std::optional<QString>();
}

QCoro::Task<bool> LocalStore::keepingTokenMayPrompt() {
    const auto shared = m_shared;
    // Once the store is unusable, setToken writes to the file, so nothing can prompt.
    if (!shared->secretsUsable)
        co_return false;
    const SecretStore::Access access = co_await shared->setup.secrets->access();
    co_return access == SecretStore::Access::prompts;
}

std::optional<QString> LocalStore::durableDeviceIdFile() const {
    const QString& dir = m_shared->setup.paths.durableDir;
    // An empty durableDir means this machine has no durable folder.
    if (dir.isEmpty())
        return std::nullopt;
    return dir + QStringLiteral("/device-id");
}

QString LocalStore::deviceId() {
    const auto path = durableDeviceIdFile();
    if (path) {
        try {
            QFile file(*path);
            // An empty or partly read file falls through to the preference below.
            if (file.exists() && file.open(QIODevice::ReadOnly)) {
                const QString id = QString::fromUtf8(file.readAll()).trimmed();
                if (!id.isEmpty() && file.error() == QFileDevice::NoError) {
                    // Mirrors the durable id into the preference when the two differ.
                    if (readString(kDeviceId) != id)
                        m_shared->prefs.set(kDeviceId, id);
                    return id;
                }
            }
        } catch (const StoreError& e) {
            // Fall back on the preference below.
            qDebug() << "reading the durable device id failed:" << e.what();
        }
    }

    // Outside the try, a non-string preference throws StoreError to the caller.
    QString id = readString(kDeviceId).value_or(QString());
    if (id.isEmpty())
        id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_shared->prefs.set(kDeviceId, id);
    // The durable write's result is not checked. The preference already holds the id, so the next
    // call still returns the same one.
    if (path) {
        QDir().mkpath(m_shared->setup.paths.durableDir);
        QFile file(*path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(id.toUtf8());
    }
    return id;
}

// Anything but a string holding a JSON array yields an empty list, and entries that are not
// objects are dropped.
QList<QJsonObject> LocalStore::loadSyncQueue() const {
    const QJsonValue stored = m_shared->prefs.value(kSyncQueue);
    QList<QJsonObject> ops;
    if (!stored.isString() || stored.toString().isEmpty())
        return ops;
    const QJsonDocument doc = QJsonDocument::fromJson(stored.toString().toUtf8());
    if (!doc.isArray())
        return ops;
    for (const QJsonValue& entry : doc.array()) {
        if (entry.isObject())
            ops.append(entry.toObject());
    }
    return ops;
}

void LocalStore::saveSyncQueue(const QList<QJsonObject>& ops) {
    if (ops.isEmpty()) {
        m_shared->prefs.remove(kSyncQueue);
        return;
    }
    QJsonArray array;
    for (const QJsonObject& op : ops)
        array.append(op);
    // Kept as compact JSON text inside a string value, the form loadSyncQueue parses.
    m_shared->prefs.set(kSyncQueue,
                        QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
}

std::optional<QString> LocalStore::locale() const {
    return readString(kLocale);
}

void LocalStore::setLocale(const QString& code) {
    m_shared->prefs.set(kLocale, code);
}

bool LocalStore::guestChosen() const {
    return readFlag(kGuestChosen);
}

void LocalStore::setGuestChosen(bool chosen) {
    // false removes the key, which readFlag reads back as false.
    if (chosen)
        m_shared->prefs.set(kGuestChosen, true);
    else
        m_shared->prefs.remove(kGuestChosen);
}

bool LocalStore::autostartInitialized() const {
    return readFlag(kAutostartInit);
}

void LocalStore::markAutostartInitialized() {
    m_shared->prefs.set(kAutostartInit, true);
}

bool LocalStore::quickAddShortcutOn() const {
    return readFlag(kQuickAddShortcut);
}

void LocalStore::setQuickAddShortcutOn(bool on) {
    // Unlike setGuestChosen, false is stored explicitly rather than removed.
    m_shared->prefs.set(kQuickAddShortcut, on);
}

std::optional<QString> LocalStore::quickAddKey() const {
    return readString(kQuickAddKey);
}

void LocalStore::setQuickAddKey(const QString& key) {
    m_shared->prefs.set(kQuickAddKey, key);
}

// After trimming and lower-casing, '1' or 'true' gives true and '0' or 'false' gives false; for
// example, ' TRUE\n' gives true. Any other content gives nothing, but the file is still deleted.
std::optional<bool> LocalStore::takeInstallAutostartPref() {
    const QString& dir = m_shared->setup.paths.durableDir;
    if (dir.isEmpty())
        return std::nullopt;
    QFile file(dir + QStringLiteral("/install-autostart"));
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // A read error leaves the file in place for a later call.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    file.close();
    file.remove();
    const QString choice = QString::fromUtf8(bytes).trimmed().toLower();
    if (choice == QLatin1String("1") || choice == QLatin1String("true"))
        return true;
    if (choice == QLatin1String("0") || choice == QLatin1String("false"))
        return false;
    return std::nullopt;
}

std::optional<Cooldown> LocalStore::codeCooldown() const {
    return readCooldown(kCodeCooldown);
}

std::optional<Cooldown> LocalStore::resetCooldown() const {
    return readCooldown(kResetCooldown);
}

void LocalStore::setCodeCooldown(const QString& email, qint64 endsAtMs) {
    writeCooldown(kCodeCooldown, email, endsAtMs);
}

void LocalStore::setResetCooldown(const QString& email, qint64 endsAtMs) {
    writeCooldown(kResetCooldown, email, endsAtMs);
}

void LocalStore::clearCodeCooldown() {
    m_shared->prefs.remove(kCodeCooldown);
}

void LocalStore::clearResetCooldown() {
    m_shared->prefs.remove(kResetCooldown);
}

// A missing key gives nothing; a present value that is not a string throws StoreError.
std::optional<QString> LocalStore::readString(const QString& key) const {
    const QJsonValue v = m_shared->prefs.value(key);
    if (v.isUndefined())
        return std::nullopt;
    if (!v.isString())
        throw StoreError(QStringLiteral("%1 is not a string").arg(key));
    return v.toString();
}

// A missing key reads as false; a present value that is not a boolean throws StoreError.
bool LocalStore::readFlag(const QString& key) const {
    const QJsonValue v = m_shared->prefs.value(key);
    if (v.isUndefined())
        return false;
    if (!v.isBool())
        throw StoreError(QStringLiteral("%1 is not a boolean").arg(key));
    return v.toBool();
}

std::optional<Cooldown> LocalStore::readCooldown(const QString& key) const {
    const auto value = readString(key);
    if (!value)
        return std::nullopt;
    const qsizetype split = value->lastIndexOf(kCooldownSeparator);
    if (split < 0)
        return std::nullopt;
    bool ok = false;
    const qint64 end = value->mid(split + 1).toLongLong(&ok);
    return Cooldown{value->left(split), ok ? end : 0};
}

void LocalStore::writeCooldown(const QString& key, const QString& email, qint64 endsAtMs) {
    m_shared->prefs.set(key, email + kCooldownSeparator + QString::number(endsAtMs));
}

} // namespace plodwise
