// The application state against the real plodwise-server, started as a child process.
#include "api_fixture.h"
#include "logic/dates.h"
#include "state/app_state.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace plodwise;

namespace {

// plodwise-server on a fixed free port with a database in a temp folder; can be stopped and
// started again on the same data.
class ServerProcess {
public:
    ServerProcess() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
    }
    ~ServerProcess() { stop(); }

    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(m_port)); }

    // The code of the latest mail in the outbox.
    QString lastMailedCode() const {
        QDir outbox(m_dir.filePath("outbox"));
        const QFileInfoList mails = outbox.entryInfoList(QDir::Files, QDir::Time);
        if (mails.isEmpty())
            return {};
        QFile mail(mails.front().filePath());
        if (!mail.open(QIODevice::ReadOnly))
            return {};
        // The code as a person reads it, in the text below the headers.
        const QByteArray raw = mail.readAll();
        static const QRegularExpression code("(?<![0-9])([0-9]{6})(?![0-9])");
        return code.match(QString::fromUtf8(raw.mid(raw.indexOf("\r\n\r\n") + 4))).captured(1);
    }

    bool start() {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(PLODWISE_SERVER,
                        {"--listen", QStringLiteral("127.0.0.1:%1").arg(m_port), "--database",
                         m_dir.filePath("plodwise.sqlite3"), "--outbox", m_dir.filePath("outbox"),
                         "--time-zone", "Europe/Berlin"});
        if (!m_process.waitForStarted())
            return false;
        return QTest::qWaitFor(
            [&] {
                QTcpSocket probe;
                probe.connectToHost(QHostAddress::LocalHost, m_port);
                return probe.waitForConnected(100);
            },
            20000);
    }

    void stop() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }

private:
    QTemporaryDir m_dir;
    quint16 m_port = 0;
    QProcess m_process;
};

std::unique_ptr<AppState> stateFor(const ServerProcess& server) {
    AppState::Config config;
    config.settings = ApiFixture::settingsFor(server.baseUrl());
    return std::make_unique<AppState>(config);
}

void useStoreIn(const QTemporaryDir& dir, std::shared_ptr<FakeSecretStore> secrets) {
    LocalStore::configure({{dir.filePath("preferences.json"), dir.filePath("Plodwise")}, secrets});
}

Task only(const QList<Task>& tasks) {
    if (tasks.size() != 1)
        qFatal("expected one task, got %lld", static_cast<long long>(tasks.size()));
    return tasks.front();
}

QJsonObject todayTask(const QString& text, int target) {
    return {{"text", text},
            {"type", "once"},
            {"targetCount", target},
            {"dueDate", dateIso(QDateTime::currentDateTime())}};
}

} // namespace

class EndToEndStateTest : public QObject {
    Q_OBJECT

private slots:
    void guestCreatesAndChecksOff() {
        ServerProcess server;
        QVERIFY(server.start());
        QTemporaryDir dir;
        useStoreIn(dir, std::make_shared<FakeSecretStore>());
        LocalStore::open().setGuestChosen(true);
        auto app = stateFor(server);

        QVERIFY(testing::await(app->tasks().holder().future()).isEmpty());
        QVERIFY(testing::await(app->session().future())->user.isGuest);
        testing::await(app->tasks().create(todayTask("Walk", 1)));
        const Task walk = only(*app->tasks().holder().peek().valueOrNull());
        QCOMPARE(walk->text, QStringLiteral("Walk"));

        testing::await(app->tasks().setChecked(walk, 1));
        const Task checked = only(*app->tasks().holder().peek().valueOrNull());
        QCOMPARE(checked->checkedCount, 1);
        // The server's answer replaced the optimistic copy.
        QCOMPARE(checked->completedDate, dateIso(QDateTime::currentDateTime()));
        QVERIFY(checked->completedAt);
    }

    void checkOffsMadeOfflineArriveInOrder() {
        ServerProcess server;
        QVERIFY(server.start());
        QTemporaryDir dir;
        useStoreIn(dir, std::make_shared<FakeSecretStore>());
        LocalStore::open().setGuestChosen(true);
        auto app = stateFor(server);
        testing::await(app->tasks().holder().future());
        testing::await(app->tasks().create(todayTask("Water", 2)));

        server.stop();
        testing::await(
            app->tasks().setChecked(only(*app->tasks().holder().peek().valueOrNull()), 1));
        testing::await(
            app->tasks().setChecked(only(*app->tasks().holder().peek().valueOrNull()), 2));
        QCOMPARE(LocalStore::open().loadSyncQueue().size(), 2);
        QCOMPARE(only(*app->tasks().holder().peek().valueOrNull())->checkedCount, 2);

        QVERIFY(server.start());
        testing::await(app->syncQueue().drain());
        QCOMPARE(app->syncQueue().count(), 0);
        QVERIFY(LocalStore::open().loadSyncQueue().isEmpty());
        QFile prefs(dir.filePath("preferences.json"));
        QVERIFY(prefs.open(QIODevice::ReadOnly));
        QVERIFY(!prefs.readAll().contains("plodwise_sync_queue")); // the key is gone
        // 1 then 2: had they arrived the other way round the server would hold 1.
        const Task after = only(*app->tasks().holder().peek().valueOrNull());
        QCOMPARE(after->checkedCount, 2);
        QVERIFY(after->completedDate);
    }

    void twoDevicesSeeEachOthersChanges() {

        ServerProcess server;
        QVERIFY(server.start());
        QTemporaryDir dirA;
        QTemporaryDir dirB;

        // Device A registers with an e-mailed code; device B signs in to the same account.
        // Each keeps its own store, so each has its own device id.
        const QString email = QStringLiteral("pat@example.com");
        const QString password = QStringLiteral("plodding42");
        useStoreIn(dirA, std::make_shared<FakeSecretStore>());
        auto a = stateFor(server);
        testing::await(a->authApi().sendVerificationCode(email, "en"));
        const QString code = server.lastMailedCode();
        QCOMPARE(code.size(), 6);
        const AuthResult registered =
            testing::await(a->authApi().registerAccount(email, password, code));
        testing::await(LocalStore::open().setToken(registered.token));
        testing::await(a->tasks().holder().future());
        QVERIFY(QTest::qWaitFor([&] { return a->tasks().lastVersion().has_value(); }, 5000));

        useStoreIn(dirB, std::make_shared<FakeSecretStore>());
        auto b = stateFor(server);
        const AuthResult signedIn = testing::await(b->authApi().login(email, password));
        testing::await(LocalStore::open().setToken(signedIn.token));
        testing::await(b->tasks().holder().future());
        QVERIFY(QTest::qWaitFor([&] { return b->tasks().lastVersion().has_value(); }, 5000));
        const QList<DeviceItem> devices =
            testing::await(testing::await(b->session().future())->devices.list());
        QCOMPARE(devices.size(), 2);

        testing::await(b->tasks().create(todayTask("Shared", 1)));
        testing::await(a->tasks().pollVersion());
        const Task seen = only(*a->tasks().holder().peek().valueOrNull());
        QCOMPARE(seen->text, QStringLiteral("Shared"));

        testing::await(a->tasks().setChecked(seen, 1));
        testing::await(b->tasks().pollVersion());
        QCOMPARE(only(*b->tasks().holder().peek().valueOrNull())->checkedCount, 1);
        QTest::qWait(100); // background version anchoring
    }
};

QTEST_GUILESS_MAIN(EndToEndStateTest)
#include "tst_e2e_state.moc"
