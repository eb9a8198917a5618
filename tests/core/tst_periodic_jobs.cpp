#include "state_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace plodwise;
using Reply = FakeHttpServer::Reply;
using std::chrono::milliseconds;

class PeriodicJobsTest : public QObject {
    Q_OBJECT

private slots:
    // Operations left from an earlier run are replayed once the jobs start, not before; the
    // replay timer stops once the queue is empty.
    void startReplaysTheStoredQueue() {
        StateFixture f;
        f.signedInWith({StateFixture::task(1)});
        LocalStore::open().saveSyncQueue({SyncOp::check(1, 1).toJson()});
        f.server.setFor("PATCH /api/tasks/1/check", Reply::json(200, StateFixture::task(1, 1)));
        testing::await(f.app->whenIdle());
        QCOMPARE(f.server.countOf("PATCH /api/tasks/1/check"), 0);
        QVERIFY(!f.app->jobs().drainRunning());

        f.app->jobs().start();
        QVERIFY(f.server.waitForRequests(f.server.requests().size() + 1));
        testing::await(f.app->whenIdle());
        QCOMPARE(f.server.countOf("PATCH /api/tasks/1/check"), 1);
        QVERIFY(LocalStore::open().loadSyncQueue().isEmpty());
        QVERIFY(!f.app->jobs().drainRunning());
    }

    // A replay the server could not take is tried again at the next period.
    void replayRepeatsWhileTheQueueHoldsOperations() {
        StateFixture f({}, {std::chrono::seconds(5), milliseconds(50)});
        f.signedInWith({StateFixture::task(1)});
        LocalStore::open().saveSyncQueue({SyncOp::check(1, 1).toJson()});
        f.server.enqueueFor("PATCH /api/tasks/1/check", Reply::empty(503));
        f.server.setFor("PATCH /api/tasks/1/check", Reply::json(200, StateFixture::task(1, 1)));
        f.app->jobs().start();
        QVERIFY(QTest::qWaitFor([&] { return f.server.countOf("PATCH /api/tasks/1/check") == 2; }));
        testing::await(f.app->whenIdle());
        QVERIFY(LocalStore::open().loadSyncQueue().isEmpty());
        QVERIFY(!f.app->jobs().drainRunning());
    }

    // The tick runs only while the list holds a reminder, and reports what rings.
    void tickRunsWhileTheListHoldsAReminder() {
        StateFixture f({}, {milliseconds(20), std::chrono::seconds(30)});
        f.signedInWith({StateFixture::task(1)});
        f.app->jobs().start();
        QVERIFY(!f.app->jobs().tickRunning());

        QJsonObject due = StateFixture::task(2);
        due.insert("reminderAt", berlinAt(2025, 3, 10, 8, 59).toMSecsSinceEpoch());
        QSignalSpy reported(&f.app->jobs(), &PeriodicJobs::remindersDue);
        f.app->tasks().holder().setData({f.taskWithId(1), Task::fromJson(due)});
        QVERIFY(f.app->jobs().tickRunning());
        QVERIFY(reported.wait());
        QCOMPARE(reported.front().at(0).toString(), QStringLiteral("Task 2"));

        // A list without reminders stops it again.
        f.app->tasks().holder().setData({f.taskWithId(1)});
        QVERIFY(!f.app->jobs().tickRunning());
        f.app->reminders().stopRinging(2);
    }

    void stopEndsEveryTimer() {
        StateFixture f;
        QJsonObject due = StateFixture::task(1);
        due.insert("reminderAt", berlinAt(2025, 3, 10, 12, 0).toMSecsSinceEpoch());
        f.signedInWith({due});
        f.app->jobs().start();
        QVERIFY(f.app->jobs().tickRunning());
        QVERIFY(f.app->jobs().drainRunning()); // until a replay has found the queue empty
        f.app->jobs().stop();
        QVERIFY(!f.app->jobs().tickRunning());
        QVERIFY(!f.app->jobs().drainRunning());
        f.app->tasks().holder().setData(f.list()); // a new list does not start it again
        QVERIFY(!f.app->jobs().tickRunning());
    }
};

QTEST_GUILESS_MAIN(PeriodicJobsTest)
#include "tst_periodic_jobs.moc"
