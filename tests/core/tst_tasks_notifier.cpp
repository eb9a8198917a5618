/*
 * Tests the task list held by the app state against a fake HTTP server. It covers check-off
 * clamping, local updates made before the answer, offline queueing, the choice between queueing
 * and undoing by status, reordering, creating, removing, postponing, reminder settling, version
 * polling, and how the list load relates to the session and streak loads. Each test builds a
 * StateFixture, signs in with seeded task JSON and scripts replies keyed by "METHOD path". It then
 * awaits a tasks() call and checks the visible list, the requests the server recorded, and the
 * sync queue persisted in LocalStore. Sign-in already loads the list once, so a "GET /api/tasks"
 * count of 2 means a reload happened.
 */
#include "state_fixture.h"

#include "task_ids.h"

#include <QTest>

using namespace plodwise;
using Reply = FakeHttpServer::Reply;

namespace {} // namespace

class TasksNotifierTest : public QObject {
    Q_OBJECT

private slots:
    // The server gets the count the row shows, never one it would refuse.
    void checkOffShowsAndSendsTheClampedCount_data() {
        // The task is seeded at 1 of 3, so the asked count is clamped into 0..3 before it is shown
        // or sent.
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("shown");
        QTest::newRow("above target") << 5 << 3;
        QTest::newRow("negative") << -2 << 0;
        QTest::newRow("within") << 2 << 2;
    }
    void checkOffShowsAndSendsTheClampedCount() {
        QFETCH(int, asked);
        QFETCH(int, shown);
        StateFixture f;
        f.signedInWith({StateFixture::task(1, 1, 3)});
        // Reply::late takes a delay and then a status; the delay keeps the answer pending while
        // the local value is checked.
        f.server.setFor(
            "PATCH /api/tasks/1/check",
            Reply::late(200, 200, QJsonDocument(StateFixture::task(1, shown, 3)).toJson()));
        // The call is not awaited yet, so the next line sees the clamped count applied locally
        // before the server answers.
        auto check = f.app->tasks().setChecked(f.taskWithId(1), asked);
        QCOMPARE(f.taskWithId(1)->checkedCount, shown); // before any answer
        testing::await(std::move(check));
        const auto& sent = f.server.lastOf("PATCH /api/tasks/1/check");
        QCOMPARE(sent.json().toObject().value("checkedCount").toInt(), shown);
        QCOMPARE(f.taskWithId(1)->checkedCount, shown);
        // One list request means only the sign-in load ran, so the accepted check-off caused no
        // reload.
        QCOMPARE(f.server.countOf("GET /api/tasks"), 1); // not undone
    }

    // Task 3 answers at once, task 2 after 150 and task 1 after 300, reversing the order sent.
    // Each answer must update only its own task, and the list order must stay 1, 2, 3.
    void answersArrivingOutOfOrderEachReplaceTheirOwnTask() {
        StateFixture f;
        f.signedInWith({StateFixture::task(1), StateFixture::task(2), StateFixture::task(3)});
        // The server answers the first check-off last.
        f.server.setFor("PATCH /api/tasks/1/check",
                        Reply::late(300, 200, QJsonDocument(StateFixture::task(1, 1)).toJson()));
        f.server.setFor("PATCH /api/tasks/2/check",
                        Reply::late(150, 200, QJsonDocument(StateFixture::task(2, 1)).toJson()));
        f.server.setFor("PATCH /api/tasks/3/check", Reply::json(200, StateFixture::task(3, 1)));
        auto a = f.app->tasks().setChecked(f.taskWithId(1), 1);
        auto b = f.app->tasks().setChecked(f.taskWithId(2), 1);
        auto c = f.app->tasks().setChecked(f.taskWithId(3), 1);
        testing::await(std::move(a));
        testing::await(std::move(b));
        testing::await(std::move(c));
        for (qint64 id : {1, 2, 3})
            QCOMPARE(f.taskWithId(id)->checkedCount, 1);
        QCOMPARE(ids(f.list()), QList<qint64>({1, 2, 3}));
    }

    void checkOffWhileOfflineStaysAndIsQueued() {
        StateFixture f;
        f.signedInWith({StateFixture::task(1, 0, 2)});
        // A dropped reply means no answer at all. Asking 7 against a target of 2 keeps the clamped
        // 2 locally and queues one check op carrying 2, both persisted and in the in-memory queue.
        f.server.setFor("PATCH /api/tasks/1/check", Reply::dropped());
        testing::await(f.app->tasks().setChecked(f.taskWithId(1), 7));
        QCOMPARE(f.taskWithId(1)->checkedCount, 2);
        const QList<QJsonObject> queue = LocalStore::open().loadSyncQueue();
        QCOMPARE(queue.size(), 1);
        QCOMPARE(queue.front(), SyncOp::check(1, 2).toJson()); // the clamped count
        QCOMPARE(f.app->syncQueue().count(), 1);
        QCOMPARE(f.server.countOf("GET /api/tasks"), 1); // no reload
    }

    // Only a definite refusal undoes a check-off; a server in trouble, a time-out, a rate
    // limit or a refused token keep it queued for a later drain.
    void checkOffAnswerDecidesQueueOrUndo_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("queued");
        // These statuses keep the local count and queue the op, with no reload.
        for (int status : {500, 502, 503, 408, 429, 401})
            QTest::addRow("%d", status) << status << true;
        // These statuses discard the op and reload the list, which undoes the local change.
        for (int status : {400, 403, 404, 409})
            QTest::addRow("%d", status) << status << false;
    }
    void checkOffAnswerDecidesQueueOrUndo() {
        QFETCH(int, status);
        QFETCH(bool, queued);
        StateFixture f;
        f.signedInWith({StateFixture::task(1, 0, 2)});
        f.server.setFor("PATCH /api/tasks/1/check", Reply{status, R"({"message":"no"})"});
        testing::await(f.app->tasks().setChecked(f.taskWithId(1), 1));
        const QList<QJsonObject> queue = LocalStore::open().loadSyncQueue();
        if (queued) {
            QCOMPARE(queue, QList<QJsonObject>{SyncOp::check(1, 1).toJson()});
            QCOMPARE(f.taskWithId(1)->checkedCount, 1);
            QCOMPARE(f.server.countOf("GET /api/tasks"), 1);
        } else {
            QVERIFY(queue.isEmpty());
            // The reloaded list is the seeded one, where task 1 is at 0 again.
            QCOMPARE(f.taskWithId(1)->checkedCount, 0); // the server's list again
            QCOMPARE(f.server.countOf("GET /api/tasks"), 2);
        }
    }

    void refusedCheckOffReloads() {
        StateFixture f;
        f.signedInWith({StateFixture::task(1)});
        f.server.setFor("PATCH /api/tasks/1/check", Reply{404, R"({"message":"gone"})"});
        // The reload returns an empty list, so the refused task vanishes and nothing is queued.
        f.server.setFor("GET /api/tasks", Reply{200, "[]"});
        testing::await(f.app->tasks().setChecked(f.taskWithId(1), 1));
        QVERIFY(f.list().isEmpty());
        QCOMPARE(f.server.countOf("GET /api/tasks"), 2);
        QVERIFY(LocalStore::open().loadSyncQueue().isEmpty());
    }

    // Unknown id 99 is dropped, and the named ids come first in the given order, followed by the
    // rest in their previous order: 3, 1, then 2, 4. The same full order is sent to the server.
    void reorderSkipsUnknownIdsAndKeepsTheRest() {
        StateFixture f;
        f.signedInWith({StateFixture::task(1), StateFixture::task(2), StateFixture::task(3),
                        StateFixture::task(4)});
        f.server.setFor("PUT /api/tasks/order", Reply::empty(204));
        testing::await(f.app->tasks().reorder({3, 99, 1}));
        QCOMPARE(ids(f.list()), QList<qint64>({3, 1, 2, 4}));
        QCOMPARE(f.server.lastOf("PUT /api/tasks/order").json().toObject().value("ids"),
                 QJsonValue(QJsonArray{3, 1, 2, 4}));
    }

    void failedReorderReloads() {
        StateFixture f;
        f.signedInWith({StateFixture::task(1), StateFixture::task(2)});
        // Unlike a check-off, a failed reorder is not queued: it reloads, and the list returns to
        // the server's order 1, 2.
        f.server.setFor("PUT /api/tasks/order", Reply::empty(500));
        testing::await(f.app->tasks().reorder({2, 1}));
        QCOMPARE(ids(f.list()), QList<qint64>({1, 2}));
        QCOMPARE(f.server.countOf("GET /api/tasks"), 2);
    }

    void createPutsTheNewTaskFirst() {
        StateFixture f;
        f.signedInWith({StateFixture::task(1)});
        // The task in the create answer is inserted before the existing ones.
        f.server.setFor("POST /api/tasks", Reply::json(201, StateFixture::task(9)));
        testing::await(f.app->tasks().create(QJsonObject{{"text", "New"}, {"targetCount", 1}}));
        QCOMPARE(ids(f.list()), QList<qint64>({9, 1}));
    }

    void failedChangesReachTheCallerAndLeaveTheList() {
        StateFixture f;
        f.signedInWith({StateFixture::task(1)});
        f.server.setFor("DELETE /api/tasks/1", Reply::empty(404));
        f.server.setFor("POST /api/tasks/1/postpone", Reply{409, "{}"});
        // A 404 remove and a 409 postpone throw ApiException to the awaiting caller and leave the
        // list untouched; once remove succeeds with 204, the task is gone locally.
        QVERIFY_THROWS_EXCEPTION(ApiException, testing::await(f.app->tasks().remove(1)));
        QVERIFY_THROWS_EXCEPTION(ApiException, testing::await(f.app->tasks().postpone(1)));
        QCOMPARE(ids(f.list()), QList<qint64>({1}));
        f.server.setFor("DELETE /api/tasks/1", Reply::empty(204));
        testing::await(f.app->tasks().remove(1));
        QVERIFY(f.list().isEmpty());
    }

    void answeredChangesReplaceTheTaskInPlace() {
        StateFixture f;
        f.signedInWith({StateFixture::task(1), StateFixture::task(2)});
        QJsonObject moved = StateFixture::task(1);
        moved.insert("dueDate", "2025-03-11");
        // The postpone answer replaces task 1 at its own position with the new due date.
        f.server.setFor("POST /api/tasks/1/postpone", Reply::json(200, moved));
        testing::await(f.app->tasks().postpone(1));
        QCOMPARE(ids(f.list()), QList<qint64>({1, 2}));
        QCOMPARE(f.taskWithId(1)->dueDate, QStringLiteral("2025-03-11"));
    }

    void settleReminderRewritesTheTask() {
        StateFixture f;
        QJsonObject t = StateFixture::task(1);
        t.insert("reminderAt", qint64(1741600800000));
        f.signedInWith({t});
        f.server.setFor("PUT /api/tasks/1", Reply::json(200, StateFixture::task(1)));
        // Passing no time sends the whole task, with its text, and a reminderAt of 0, and clears
        // the local reminder.
        testing::await(f.app->tasks().settleReminder(1, std::nullopt));
        const QJsonObject body = f.server.lastOf("PUT /api/tasks/1").json().toObject();
        QCOMPARE(body.value("reminderAt").toInteger(), 0);
        QCOMPARE(body.value("text").toString(), QStringLiteral("Task 1"));
        QVERIFY(!f.taskWithId(1)->reminderAt);

        // An id not in the list sends no request.
        testing::await(f.app->tasks().settleReminder(42, 5)); // not in the list: nothing sent
        QCOMPARE(f.server.countOf("PUT /api/tasks/42"), 0);
        f.server.setFor("PUT /api/tasks/1", Reply::empty(500));
        // A 500 answer does not throw, but the request still goes out, carrying the new time of 5.
        testing::await(f.app->tasks().settleReminder(1, 5)); // failure swallowed
        QCOMPARE(f.server.countOf("PUT /api/tasks/1"), 2);
        QCOMPARE(f.server.lastOf("PUT /api/tasks/1").json().toObject().value("reminderAt").toInt(),
                 5);
    }

    void pollReloadsOnlyWhenTheVersionMoved() {
        StateFixture f;
        f.signedInWith({StateFixture::task(1)});
        // whenIdle waits for the background version fetch, which sets lastVersion to 1. The streak
        // is then awaited so that a later loading state can only mean it was invalidated.
        testing::await(f.app->whenIdle()); // the version is anchored in the background
        QCOMPARE(f.app->tasks().lastVersion(), 1);
        testing::await(f.app->streak().holder().future());

        testing::await(f.app->tasks().pollVersion()); // same version: nothing
        QCOMPARE(f.server.countOf("GET /api/tasks"), 1);

        LocalStore::open().saveSyncQueue({SyncOp::check(1, 1).toJson()});
        f.server.setFor("GET /api/sync/version", Reply{200, R"({"version":2})"});
        const auto versionChecks = f.server.countOf("GET /api/sync/version");
        // While the sync queue holds an op, polling sends not even the version request.
        testing::await(f.app->tasks().pollVersion()); // queue not empty: nothing at all
        QCOMPARE(f.server.countOf("GET /api/sync/version"), versionChecks);

        LocalStore::open().saveSyncQueue({});
        // With the queue empty and version 2 newer than 1, polling reloads the list, records 2 and
        // invalidates the streak.
        testing::await(f.app->tasks().pollVersion());
        QCOMPARE(f.server.countOf("GET /api/tasks"), 2);
        QCOMPARE(f.app->tasks().lastVersion(), 2);
        QVERIFY(f.app->streak().holder().peek().isLoading()); // invalidated
    }

    void pollsDoNotOverlap() {
        StateFixture f;
        f.signedInWith({});
        testing::await(f.app->whenIdle()); // the version is anchored in the background
        f.server.setFor("GET /api/sync/version", Reply::late(200, 200, R"({"version":1})"));
        const auto before = f.server.countOf("GET /api/sync/version");
        // The first poll's version answer is delayed, so the second call arrives while it is
        // pending and must share it: only one extra version request is made.
        auto first = f.app->tasks().pollVersion();
        auto second = f.app->tasks().pollVersion();
        testing::await(std::move(first));
        testing::await(std::move(second));
        QCOMPARE(f.server.countOf("GET /api/sync/version"), before + 1);
    }

    // The list needs only the token: it is asked for while the account's details are on their
    // way, so a start waits for one answer, not two in a row.
    void theListIsAskedBesideTheSession() {
        StateFixture f;
        f.setToken("user-1");
        // The session answer is delayed 400 ms; the list request must go out within 2000 ms while
        // the session is still loading, and the list load must not ask again.
        f.server.setFor("GET /api/auth/me",
                        Reply::late(400, 200, R"({"userId":1,"isGuest":false})"));
        auto loading = f.app->tasks().holder().future();
        QVERIFY(QTest::qWaitFor([&] { return f.server.countOf("GET /api/tasks") == 1; }, 2000));
        QVERIFY(f.app->session().peek().isLoading());
        testing::await(std::move(loading));
        QCOMPARE(f.server.countOf("GET /api/tasks"), 1);
    }

    // Retry and refresh load again whatever failed: the session before the list, and a streak
    // that failed on its own.
    void retryAndRefreshRebuildWhatFailed_data() {
        QTest::addColumn<bool>("viaRefresh");
        QTest::newRow("retry") << false;
        QTest::newRow("refresh") << true;
    }
    void retryAndRefreshRebuildWhatFailed() {
        QFETCH(bool, viaRefresh);
        StateFixture f;
        f.setToken("user-1");
        // The 503 answers only the first session request, so the list future fails with
        // TransportError while the retried session succeeds.
        f.server.enqueueFor("GET /api/auth/me", Reply::empty(503));
        QVERIFY_THROWS_EXCEPTION(TransportError, testing::await(f.app->tasks().holder().future()));
        testing::await(viaRefresh ? f.app->tasks().refresh() : f.app->tasks().retry());
        QVERIFY(f.app->tasks().holder().peek().hasData());
        QCOMPARE(f.server.countOf("GET /api/auth/me"), 2);
        // Asked beside each session request, since the list needs only the token.
        QCOMPARE(f.server.countOf("GET /api/tasks"), 2);

        // Now only the streak fails. The rebuild loads it again, giving the fixture's start date,
        // without asking for the session a third time.
        f.server.enqueueFor("GET /api/streak", Reply::empty(503));
        QVERIFY_THROWS_EXCEPTION(TransportError, testing::await(f.app->streak().holder().future()));
        testing::await(viaRefresh ? f.app->tasks().refresh() : f.app->tasks().retry());
        QVERIFY(testing::await(f.app->streak().holder().future()).startDate == "2025-03-01");
        QCOMPARE(f.server.countOf("GET /api/auth/me"), 2); // the session was fine
    }

    void noVersionNoPoll() {
        StateFixture f;
        f.setToken("user-1");
        // Only a token is set and no version is known yet, so polling sends no request at all.
        testing::await(f.app->tasks().pollVersion());
        QVERIFY(f.server.requests().isEmpty());
    }
};

// Runs every slot without a GUI application; the moc include serves the Q_OBJECT class declared in
// this file.
QTEST_GUILESS_MAIN(TasksNotifierTest)
#include "tst_tasks_notifier.moc"
