// Which store the token goes to, asked of a fake secret service on this test's private session
// bus (run under dbus-run-session): a keyring that would make the desktop ask for a password is
// not touched for a guest's token, and nothing that could bring up a prompt reaches it.
#include "await.h"
#include "platform/secret_store.h"
#include "storage/local_store.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace plodwise;
using namespace std::chrono_literals;

namespace {

const QString kSecrets = QStringLiteral("org.freedesktop.secrets");
const QString kSecretsPath = QStringLiteral("/org/freedesktop/secrets");
const QString kCollection = QStringLiteral("/org/freedesktop/secrets/collection/login");

// Answers only what tells the state of the default collection, and records every call that
// reaches it. Everything else (sessions, searches, items, Unlock, CreateCollection) is refused:
// a real service would answer those with a prompt.
class FakeSecretService : public QDBusVirtualObject {
public:
    enum class Collection { none, locked, unlocked };

    Collection collection = Collection::none;
    QStringList calls; // "Interface.Member"

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString member = message.member();
        calls.append(message.interface().section('.', -1) + '.' + member);
        QDBusMessage reply;
        if (member == QLatin1String("ReadAlias") && message.path() == kSecretsPath) {
            const QString path = collection == Collection::none ? QStringLiteral("/") : kCollection;
            reply = message.createReply(QVariant::fromValue(QDBusObjectPath(path)));
        } else if (member == QLatin1String("Get") && message.path() == kCollection &&
                   message.arguments().value(1).toString() == QLatin1String("Locked") &&
                   collection != Collection::none) {
            reply = message.createReply(
                QVariant::fromValue(QDBusVariant(collection == Collection::locked)));
        } else {
            reply =
                message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.NotSupported"),
                                         QStringLiteral("not offered by this fake"));
        }
        connection.send(reply);
        return true;
    }

    // Calls other than the two questions about the default collection.
    QStringList usingCalls() const {
        QStringList rest = calls;
        rest.removeAll(QStringLiteral("Service.ReadAlias"));
        rest.removeAll(QStringLiteral("Properties.Get"));
        return rest;
    }
};

} // namespace

class SecretPromptTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    FakeSecretService m_service;

    QString prefsPath() const { return m_dir->filePath("config/preferences.json"); }

    QJsonObject prefsOnDisk() const {
        QFile f(prefsPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    // A new start of the program, with the real secret store behind the local store.
    void restart() {
        LocalStore::configure(
            {{prefsPath(), QString()}, std::make_shared<KeychainSecretStore>(2s)});
    }

private slots:
    void initTestCase() {
        // Fails rather than skips: a green run must mean the fake was asked.
        QVERIFY2(QDBusConnection::sessionBus().isConnected(),
                 "no session bus: run this test under dbus-run-session");
        // A connection of its own, so the store's calls go through the bus like any other.
        QDBusConnection service =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-secrets");
        QVERIFY(service.isConnected());
        QVERIFY(service.registerVirtualObject(kSecretsPath, &m_service, QDBusConnection::SubPath));
        QVERIFY2(service.registerService(kSecrets), "org.freedesktop.secrets is taken");
    }

    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_service.calls.clear();
        restart();
    }

    // A guest's token on a machine whose keyring is locked, or has no default collection yet
    // (a fresh machine, where the first value would ask for a new keyring's password): the
    // token goes to the owner-only file, and nothing that could prompt reaches the service,
    // neither at start nor when the token is kept.
    void aKeyringThatWouldPromptIsNotUsedForAGuest_data() {
        QTest::addColumn<FakeSecretService::Collection>("collection");
        QTest::newRow("no default collection") << FakeSecretService::Collection::none;
        QTest::newRow("locked") << FakeSecretService::Collection::locked;
    }
    void aKeyringThatWouldPromptIsNotUsedForAGuest() {
        QFETCH(FakeSecretService::Collection, collection);
        m_service.collection = collection;

        QCOMPARE(testing::await(KeychainSecretStore(2s).access()), SecretStore::Access::prompts);
        QCOMPARE(testing::await(LocalStore::open().getToken()), std::optional<QString>());
        testing::await(LocalStore::open().setToken("guest-1"));
        QCOMPARE(prefsOnDisk().value("plodwise_token").toString(), QStringLiteral("guest-1"));
        restart();
        QCOMPARE(testing::await(LocalStore::open().getToken()), QStringLiteral("guest-1"));
        testing::await(LocalStore::open().clearToken());

        QVERIFY(!m_service.calls.isEmpty()); // it was asked
        QVERIFY2(m_service.usingCalls().isEmpty(), qPrintable(m_service.calls.join(' ')));
        QVERIFY(!m_service.calls.contains("Service.Unlock"));
        QVERIFY(!m_service.calls.contains("Service.CreateCollection"));
    }

    // An open keyring is used for the guest's token too, and an account's sign-in may use
    // one that would ask (the dialog says why first). This fake refuses to keep anything, so
    // the token still lands in the file.
    void anOpenKeyringOrAnAccountSignInUsesIt_data() {
        QTest::addColumn<FakeSecretService::Collection>("collection");
        QTest::addColumn<LocalStore::SecretPrompt>("prompt");
        QTest::newRow("open, guest")
            << FakeSecretService::Collection::unlocked << LocalStore::SecretPrompt::never;
        QTest::newRow("locked, account sign-in")
            << FakeSecretService::Collection::locked << LocalStore::SecretPrompt::allowed;
    }
    void anOpenKeyringOrAnAccountSignInUsesIt() {
        QFETCH(FakeSecretService::Collection, collection);
        QFETCH(LocalStore::SecretPrompt, prompt);
        m_service.collection = collection;
        testing::await(LocalStore::open().setToken("token-1", prompt));
        QVERIFY2(!m_service.usingCalls().isEmpty(), qPrintable(m_service.calls.join(' ')));
        QCOMPARE(prefsOnDisk().value("plodwise_token").toString(), QStringLiteral("token-1"));
    }
};

QTEST_GUILESS_MAIN(SecretPromptTest)
#include "tst_secret_prompt.moc"
