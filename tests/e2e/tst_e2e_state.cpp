// The application state against the real plodwise-server, started as a child process.
#include "api_fixture.h"
#include "logic/dates.h"
#include "server_process.h"
#include "state/app_state.h"
#include "state_fixture.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using namespace plodwise;

namespace {

// Holds the server's SQLite database locked for writing, as a database that fails over does:
// every change the server tries waits out its busy time-out and is answered with a server
// error.
class DatabaseLock {
public:
    explicit DatabaseLock(const QString& path) {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(path);
        m_locked = m_db.open() && QSqlQuery(m_db).exec(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    ~DatabaseLock() { release(); }
    bool isLocked() const { return m_locked; }
    void release() {
        if (m_locked)
            QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
        m_locked = false;
        if (m_db.isOpen()) {
            m_db.close();
            m_db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
        }
    }

private:
    const QString m_name = QStringLiteral("test-lock");
    QSqlDatabase m_db;
    bool m_locked = false;
};

const Task& firstOf(const AppState& app) {
    const QList<Task>* list = const_cast<AppState&>(app).tasks().holder().peek().valueOrNull();
    if (!list || list->isEmpty())
        qFatal("no task in the list");
    return list->front();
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

// A guest going on from a fresh local store in `dir`, with the list loaded and one task added.
StatePtr guestWithTask(const ServerProcess& server, const QTemporaryDir& dir, const QString& text,
                       int target) {
    useStoreIn(dir);
    LocalStore::open().setGuestChosen(true);
    auto app = stateAt(server.baseUrl());
    testing::await(app->tasks().holder().future());
    testing::await(app->tasks().create(todayTask(text, target)));
    return app;
}

} // namespace

class EndToEndStateTest : public QObject {
    Q_OBJECT

private slots:
    void guestCreatesAndChecksOff() {
        ServerProcess server;
        QVERIFY(server.start());
        QTemporaryDir dir;
        useStoreIn(dir);
        LocalStore::open().setGuestChosen(true);
        auto app = stateAt(server.baseUrl());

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
        auto app = guestWithTask(server, dir, "Water", 2);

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
        useStoreIn(dirA);
        auto a = stateAt(server.baseUrl());
        testing::await(a->authApi().sendVerificationCode(email, "en"));
        const QString code = server.lastMailedCode();
        QCOMPARE(code.size(), 6);
        const AuthResult registered =
            testing::await(a->authApi().registerAccount(email, password, code));
        testing::await(LocalStore::open().setToken(registered.token));
        testing::await(a->tasks().holder().future());
        testing::await(a->whenIdle());
        QVERIFY(a->tasks().lastVersion());

        useStoreIn(dirB);
        auto b = stateAt(server.baseUrl());
        const AuthResult signedIn = testing::await(b->authApi().login(email, password));
        testing::await(LocalStore::open().setToken(signedIn.token));
        testing::await(b->tasks().holder().future());
        testing::await(b->whenIdle());
        QVERIFY(b->tasks().lastVersion());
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
    }

    // Started while the server is down, the list fails to load; once the server is up, Retry
    // builds the failed session again and shows the list.
    void startedOfflineRecoversOnRetry() {
        ServerProcess server;
        QTemporaryDir dir;
        useStoreIn(dir);
        LocalStore::open().setGuestChosen(true);
        auto app = stateAt(server.baseUrl());
        QVERIFY_THROWS_EXCEPTION(ApiException, testing::await(app->tasks().holder().future()));
        QVERIFY(app->session().peek().hasError());

        QVERIFY(server.start());
        testing::await(app->tasks().retry());
        QVERIFY(app->tasks().holder().peek().hasData());
        QVERIFY(testing::await(app->session().future())->user.isGuest);
        testing::await(app->tasks().create(todayTask("Back online", 1)));
        QCOMPARE(only(*app->tasks().holder().peek().valueOrNull())->text,
                 QStringLiteral("Back online"));
    }

    // A server whose database fails answers a check-off with a server error: the check-off
    // stays on screen and in the queue, a replay then keeps it, and once the database is back
    // the replay delivers it.
    void checkOffSurvivesAFailingDatabase() {
        ServerProcess server;
        QVERIFY(server.start());
        QTemporaryDir dir;
        auto app = guestWithTask(server, dir, "Stretch", 3);

        DatabaseLock lock(server.databasePath());
        QVERIFY(lock.isLocked());
        testing::await(app->tasks().setChecked(firstOf(*app), 1), 30000);
        QCOMPARE(firstOf(*app)->checkedCount, 1);
        QCOMPARE(LocalStore::open().loadSyncQueue(),
                 QList<QJsonObject>{SyncOp::check(firstOf(*app)->id, 1).toJson()});
        testing::await(app->syncQueue().drain(), 30000);
        QCOMPARE(LocalStore::open().loadSyncQueue().size(), 1);

        lock.release();
        testing::await(app->syncQueue().drain());
        QVERIFY(LocalStore::open().loadSyncQueue().isEmpty());
        QCOMPARE(firstOf(*app)->checkedCount, 1); // the server's list after the replay
    }

    // The server goes down the moment the first replayed check-off has been answered, and
    // comes back: nothing is lost and the rest arrive in order.
    void serverStoppedMidDrainLosesNothing() {
        ServerProcess server;
        QVERIFY(server.start());
        QTemporaryDir dir;
        auto app = guestWithTask(server, dir, "Water", 3);

        testing::await(app->whenIdle());
        server.stop();
        for (int count = 1; count <= 3; ++count)
            testing::await(app->tasks().setChecked(firstOf(*app), count));
        const QList<QJsonObject> queued = LocalStore::open().loadSyncQueue();
        QCOMPARE(queued.size(), 3);

        QVERIFY(server.start());
        testing::await(app->whenIdle());
        // Runs inside the first answer, before the replay can send the second entry.
        const auto stopOnce = QObject::connect(
            &RequestTally::instance(), &RequestTally::requestEnded, [&server] { server.stop(); });
        auto drain = app->syncQueue().drain();
        testing::await(std::move(drain));
        QObject::disconnect(stopOnce);
        QCOMPARE(LocalStore::open().loadSyncQueue(), queued.mid(1));

        QVERIFY(server.start());
        testing::await(app->syncQueue().drain());
        QVERIFY(LocalStore::open().loadSyncQueue().isEmpty());
        // 1, 2, then 3: in any other order the server would hold less than 3.
        QCOMPARE(firstOf(*app)->checkedCount, 3);
        QVERIFY(firstOf(*app)->completedDate);
    }
};

QTEST_GUILESS_MAIN(EndToEndStateTest)
#include "tst_e2e_state.moc"
