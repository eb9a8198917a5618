#include "auth/account_actions.h"
#include "state/next_signal.h"
#include "state_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace plodwise;
using Reply = FakeHttpServer::Reply;
using std::chrono::milliseconds;

namespace {

// A set-up that ends when the test says so.
class LateSetUp : public QObject {
    Q_OBJECT

signals:
    void done();
};

QCoro::Task<void> endsWith(LateSetUp* setUp) {
    co_await NextSignal<LateSetUp>(setUp, &LateSetUp::done);
}

PeriodicJobs::Periods reloadPeriods(milliseconds first, milliseconds max) {
    PeriodicJobs::Periods periods;
    periods.reloadFirst = first;
    periods.reloadMax = max;
    return periods;
}

} // namespace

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

    // The tick is armed for the list's next reminder, not run at intervals: an idle program
    // is not woken while nothing is due.
    void theTickWaitsForTheNextReminder() {
        StateFixture f;
        QJsonObject soon = StateFixture::task(1);
        soon.insert("reminderAt", berlinAt(2025, 3, 10, 9, 1, 30).toMSecsSinceEpoch());
        QJsonObject later = StateFixture::task(2);
        later.insert("reminderAt", berlinAt(2025, 3, 10, 18, 0).toMSecsSinceEpoch());
        f.signedInWith({later, soon});
        f.app->jobs().start();
        QVERIFY(f.app->jobs().tickRunning());
        QCOMPARE(f.app->jobs().tickWait(), std::chrono::seconds(90));

        // Hours off: armed for the longest wait only.
        f.app->tasks().holder().setData({Task::fromJson(later)});
        QCOMPARE(f.app->jobs().tickWait(), std::chrono::minutes(4));

        // Due already (held back, say): looked at again at the tick's period.
        f.clock.setNow(berlinAt(2025, 3, 10, 18, 0));
        f.app->tasks().holder().setData({Task::fromJson(later)});
        QCOMPARE(f.app->jobs().tickWait(), std::chrono::seconds(5));
    }

    // At the change of date the screen is told once; a capped wake on the same day says nothing.
    void theDayTimerSaysWhenTheDateChanges() {
        PeriodicJobs::Periods periods;
        periods.dayLongestWait = milliseconds(20);
        StateFixture f({}, periods);
        f.signedInWith({StateFixture::task(1)});
        QSignalSpy changed(&f.app->jobs(), &PeriodicJobs::dayChanged);
        f.app->jobs().start();
        QVERIFY(f.app->jobs().dayTimerRunning());
        QCOMPARE(f.app->jobs().dayWait(), milliseconds(20));
        testing::waitPast(milliseconds(60));
        QCOMPARE(changed.size(), 0);

        f.clock.setNow(berlinAt(2025, 3, 11, 0, 0, 1));
        QVERIFY(changed.wait());
        testing::waitPast(milliseconds(60));
        QCOMPARE(changed.size(), 1);
        f.app->jobs().stop();
        QVERIFY(!f.app->jobs().dayTimerRunning());
    }

    void theDayTimerWaitsForMidnight() {
        PeriodicJobs::Periods periods;
        periods.dayLongestWait = std::chrono::hours(48);
        StateFixture f({}, periods);
        f.signedInWith({StateFixture::task(1)});
        f.app->jobs().start();
        QCOMPARE(f.app->jobs().dayWait(), std::chrono::hours(15) + milliseconds(1));
    }

    // Started while the server cannot answer, the list loads by itself once it can: each
    // failed load waits twice as long as the one before it, up to the cap.
    void aFailedLoadIsTriedAgainWithGrowingWaitsUntilTheListShows() {
        StateFixture f({}, reloadPeriods(milliseconds(20), milliseconds(80)));
        f.setToken("user-1");
        // Statuses that say "not now" (a dropped connection is asked again by Qt itself).
        for (const int status : {503, 502, 503, 504})
            f.server.enqueueFor("GET /api/auth/me", Reply::empty(status));
        f.server.setFor("GET /api/tasks", Reply::json(200, QJsonArray{StateFixture::task(1)}));
        f.app->jobs().start();
        // The wait set up after each failed load (connected after the jobs, so it sees theirs).
        QList<qint64> waits;
        QObject::connect(&f.app->tasks().holder(), &HolderSignals::changed, &f.app->jobs(), [&] {
            const auto& value = f.app->tasks().holder().peek();
            if (!value.isLoading() && value.hasError())
                waits.append(f.app->jobs().reloadPending() ? f.app->jobs().reloadWait().count()
                                                           : -1);
        });
        f.app->tasks().holder().value(); // the screen asks for the list
        QVERIFY(QTest::qWaitFor([&] { return f.app->tasks().holder().peek().hasData(); }));
        QCOMPARE(waits, (QList<qint64>{20, 40, 80, 80}));
        QCOMPARE(f.server.countOf("GET /api/auth/me"), 5);
        QCOMPARE(f.list().size(), 1);
        QVERIFY(!f.app->jobs().reloadPending());
    }

    // Reloading stops when the user signs out, and never starts for a refused token, which
    // does not pass by itself.
    void reloadingStopsAtSignOutAndSkipsARefusedToken() {
        StateFixture f({}, reloadPeriods(milliseconds(20), milliseconds(20)));
        f.setToken("user-1");
        f.server.setFor("GET /api/auth/me", Reply::empty(503));
        f.app->jobs().start();
        testing::await(f.app->tasks().holder().settled());
        QVERIFY(f.app->jobs().reloadPending());
        testing::await(accountSignOut(*f.app));
        testing::await(f.app->tasks().holder().settled());
        QVERIFY(f.app->tasks().holder().peek().hasData()); // the empty list of no account
        QVERIFY(!f.app->jobs().reloadPending());
        const qsizetype asked = f.server.countOf("GET /api/auth/me");
        testing::waitPast(milliseconds(60));
        QCOMPARE(f.server.countOf("GET /api/auth/me"), asked);

        f.server.setFor("GET /api/auth/me", Reply::empty(401));
        f.setToken("revoked");
        reloadAccount(*f.app);
        testing::await(f.app->tasks().holder().settled());
        QVERIFY(f.app->tasks().holder().peek().hasError());
        QVERIFY(!f.app->jobs().reloadPending());
    }

    // No reminder rings before the notification service is set up: a reminder that comes due
    // meanwhile rings when the set-up ends.
    void remindersWaitForTheNotifierSetUp() {
        StateFixture f;
        QJsonObject due = StateFixture::task(1);
        due.insert("reminderAt", berlinAt(2025, 3, 10, 8, 59).toMSecsSinceEpoch());
        f.signedInWith({due});
        LateSetUp setUp;
        f.app->jobs().holdRemindersUntil(endsWith(&setUp), std::chrono::minutes(1));
        f.app->jobs().start();
        f.app->jobs().tick();
        QVERIFY(f.app->reminders().ringing().isEmpty());
        QCOMPARE(f.notifier.chimes, 0);

        QSignalSpy released(&f.app->jobs(), &PeriodicJobs::remindersReleased);
        emit setUp.done();
        QVERIFY(released.wait());
        QVERIFY(!f.app->jobs().remindersHeld());
        QCOMPARE(f.app->reminders().ringing(), QSet<qint64>{1});
        QCOMPARE(f.notifier.chimes, 1);
        f.app->reminders().stopRinging(1);
    }

    // A set-up that hangs holds the reminders only until the bound.
    void aHangingNotifierSetUpHoldsRemindersOnlyUntilTheBound() {
        StateFixture f;
        QJsonObject due = StateFixture::task(1);
        due.insert("reminderAt", berlinAt(2025, 3, 10, 8, 59).toMSecsSinceEpoch());
        f.signedInWith({due});
        LateSetUp setUp;
        QSignalSpy released(&f.app->jobs(), &PeriodicJobs::remindersReleased);
        f.app->jobs().holdRemindersUntil(endsWith(&setUp), milliseconds(50));
        f.app->jobs().start();
        QVERIFY(f.app->jobs().remindersHeld());
        QVERIFY(released.wait());
        QCOMPARE(f.app->reminders().ringing(), QSet<qint64>{1});
        f.app->reminders().stopRinging(1);

        // Its late end changes nothing.
        emit setUp.done();
        testing::waitPast(milliseconds(0));
        QCOMPARE(released.size(), 1);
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
