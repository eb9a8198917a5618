// The secret store through the desktop's real secret service: gnome-keyring on a private D-Bus
// session bus of this test, and the fall-back to the preferences file when no service answers.
#include "await.h"
#include "platform/secret_store.h"
#include "storage/local_store.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace plodwise;
using namespace std::chrono_literals;

namespace {

const QString kSecretsName = QStringLiteral("org.freedesktop.secrets");

// A bus that starts nothing on demand: only the keyring this test runs answers on it.
QByteArray busConfig(const QString& socket) {
    return QStringLiteral(
               "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\""
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">"
               "<busconfig><type>session</type><listen>unix:path=%1</listen>"
               "<auth>EXTERNAL</auth><policy context=\"default\">"
               "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
               "<allow own=\"*\"/></policy></busconfig>")
        .arg(socket)
        .toUtf8();
}

} // namespace

class SecretStoreTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    QProcess m_bus;
    QProcess m_keyring;

    QString prefsPath() const { return m_home.filePath("config/preferences.json"); }

    // A new process's view of the store, with the real secret store behind it.
    void restart(std::chrono::milliseconds timeout = 3s) {
        LocalStore::configure(
            {{prefsPath(), QString()}, std::make_shared<KeychainSecretStore>(timeout)});
    }

    QJsonObject prefsOnDisk() const {
        QFile f(prefsPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    bool keyringAnswers() const {
        return QDBusConnection::sessionBus().interface()->isServiceRegistered(kSecretsName);
    }

private slots:
    void initTestCase() {
        const QString dbus = QStandardPaths::findExecutable("dbus-daemon");
        const QString keyring = QStandardPaths::findExecutable("gnome-keyring-daemon");
        if (dbus.isEmpty() || keyring.isEmpty())
            QSKIP("needs dbus-daemon and gnome-keyring-daemon (scripts/bootstrap installs them)");

        // Everything the bus, the keyring and this process keep goes to the temporary home.
        QDir().mkpath(m_home.filePath("run"));
        QFile::setPermissions(m_home.filePath("run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_DATA_HOME", m_home.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath("config").toUtf8());
        qputenv("XDG_RUNTIME_DIR", m_home.filePath("run").toUtf8());

        QFile config(m_home.filePath("bus.conf"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(busConfig(m_home.filePath("run/bus")));
        config.close();
        m_bus.start(dbus, {"--nofork", "--print-address=1", "--config-file=" + config.fileName()});
        QVERIFY(m_bus.waitForReadyRead(10000));
        const QByteArray address = m_bus.readLine().trimmed();
        QVERIFY(!address.isEmpty());
        qputenv("DBUS_SESSION_BUS_ADDRESS", address); // before this process first uses D-Bus

        m_keyring.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_keyring.start(keyring, {"--foreground", "--components=secrets", "--unlock"});
        QVERIFY(m_keyring.waitForStarted());
        m_keyring.write("test-password"); // unlocks (and on first use makes) the login keyring
        m_keyring.closeWriteChannel();
        QVERIFY(QTest::qWaitFor([&] { return keyringAnswers(); }, 10000));
    }

    void cleanupTestCase() {
        for (QProcess* p : {&m_keyring, &m_bus}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            ::kill(static_cast<pid_t>(p->processId()), SIGCONT);
            p->terminate();
            if (!p->waitForFinished(5000))
                p->kill();
            p->waitForFinished(5000);
        }
    }

    void valuesRoundTripThroughTheSecretService() {
        KeychainSecretStore store;
        QCOMPARE(testing::await(store.read("plodwise_test")).available, true);
        QVERIFY(!testing::await(store.read("plodwise_test")).value);
        QVERIFY(testing::await(store.write("plodwise_test", "s3cret")));
        const SecretStore::Read read = testing::await(store.read("plodwise_test"));
        QVERIFY(read.available);
        QCOMPARE(read.value, QStringLiteral("s3cret"));
        QVERIFY(testing::await(store.remove("plodwise_test")));
        QVERIFY(!testing::await(store.read("plodwise_test")).value);
    }

    // The token lives in the keyring, never in the preferences file, and the next start
    // reads it from there.
    void tokenIsKeptInTheKeyring() {
        restart();
        testing::await(LocalStore::open().setToken("token-1"));
        QVERIFY(!prefsOnDisk().contains("plodwise_token"));
        restart();
        QCOMPARE(testing::await(LocalStore::open().getToken()), QStringLiteral("token-1"));
        testing::await(LocalStore::open().clearToken());
        restart();
        QCOMPARE(testing::await(LocalStore::open().getToken()), std::optional<QString>());
    }

    // A secret service that does not answer in time counts as none: the token goes to the
    // owner-only preferences file.
    void unansweredSecretServiceFallsBackToPreferences() {
        QVERIFY(keyringAnswers());
        const pid_t keyring = static_cast<pid_t>(m_keyring.processId());
        QCOMPARE(::kill(keyring, SIGSTOP), 0);
        restart(300ms);
        testing::await(LocalStore::open().setToken("token-2"));
        QCOMPARE(prefsOnDisk().value("plodwise_token").toString(), QStringLiteral("token-2"));
        QCOMPARE(testing::await(LocalStore::open().getToken()), QStringLiteral("token-2"));
        QCOMPARE(::kill(keyring, SIGCONT), 0);
    }

    // With no secret service on the bus at all the answer comes at once, and the token is
    // kept in the preferences file.
    void missingSecretServiceFallsBackToPreferences() {
        m_keyring.terminate();
        QVERIFY(m_keyring.waitForFinished(10000));
        QVERIFY(QTest::qWaitFor([&] { return !keyringAnswers(); }, 10000));
        QFile::remove(prefsPath());
        restart();
        QCOMPARE(testing::await(KeychainSecretStore().read("plodwise_token")).available, false);
        testing::await(LocalStore::open().setToken("token-3"));
        QCOMPARE(prefsOnDisk().value("plodwise_token").toString(), QStringLiteral("token-3"));
        restart();
        QCOMPARE(testing::await(LocalStore::open().getToken()), QStringLiteral("token-3"));
    }
};

QTEST_GUILESS_MAIN(SecretStoreTest)
#include "tst_secret_store.moc"
