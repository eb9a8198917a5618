/*
 * Drives the app's reminders, built by StateFixture, through checkDue, stopRinging and the
 * notifier's Done and Snooze choices, against a fake HTTP server and a recording notifier. Each
 * test signs in with tasks built by reminding and scripts the PUT or PATCH replies it expects. It
 * then calls checkDue with a task list and checks the due tasks returned, the ringing set, the
 * chimes and the toasts. Settling a rung reminder is a PUT of its task: a one-off gets reminderAt
 * 0, and a daily one gets the next day's time. Writes are asynchronous, so tests wait on server
 * counts, whenIdle or the in-flight count before reading what was sent.
 */
#include "state_fixture.h"

#include <QTest>

using namespace plodwise;
using Reply = FakeHttpServer::Reply;

namespace {

// Milliseconds since the epoch for a Berlin wall-clock time, on the fixture's day by default;
// passing day 11 gives the next day, which is where settled daily reminders are expected to land.
qint64 at(int h, int m, int s = 0, int day = 10) {
    return berlinAt(2025, 3, day, h, m, s).toMSecsSinceEpoch();
}

// A fixture task with reminderAt set; with daily it becomes a daily repeat and loses its dueDate,
// so settling moves its reminder to the next day instead of clearing it.
QJsonObject reminding(qint64 id, qint64 reminderAt, bool daily = false) {
    QJsonObject t = StateFixture::task(id);
    t.insert("reminderAt", reminderAt);
    if (daily) {
        t.insert("type", "repeat");
        t.insert("repeat", QJsonObject{{"kind", "daily"}});
        t.remove("dueDate");
    }
    return t;
}

} // namespace

// The fixture's clock reads 09:00 on Monday 2025-03-10 in Berlin; rings last 100 ms.
class RemindersTest : public QObject {
    Q_OBJECT

private slots:
    // A reminder one minute past is due: it rings with one chime and one toast carrying the task's
    // title and the reminder's time. Once the ring has ended, it settles by a PUT with reminderAt
    // 0 and leaves the ringing set.
    void oneOffReminderRingsThenIsCleared() {
        StateFixture f;
        const QList<Task> tasks = f.signedInWith({reminding(1, at(8, 59))});
        f.server.setFor("PUT /api/tasks/1", Reply::json(200, StateFixture::task(1)));
        const QList<Task> due = f.app->reminders().checkDue(tasks);
        QCOMPARE(due.size(), 1);
        QCOMPARE(f.app->reminders().ringing(), QSet<qint64>{1});
        QCOMPARE(f.notifier.chimes, 1);
        QCOMPARE(f.notifier.toasts.size(), 1);
        QCOMPARE(f.notifier.toasts.front().first, QStringLiteral("Task 1"));
        QCOMPARE(f.notifier.toasts.front().second, QString::fromUtf8("Reminder \u00B7 08:59"));

        QVERIFY(f.app->reminders().checkDue(tasks).isEmpty()); // ringing: not again
        // The settling PUT is sent when the ring ends, not during checkDue, so the test waits for
        // it before checking the ringing set.
        QVERIFY(QTest::qWaitFor([&] { return f.server.countOf("PUT /api/tasks/1") == 1; }));
        QVERIFY(f.app->reminders().ringing().isEmpty());
        QCOMPARE(f.server.lastOf("PUT /api/tasks/1").json().toObject().value("reminderAt").toInt(),
                 0);
    }

    void dailyReminderMovesToTomorrow() {
        StateFixture f;
        // Three seconds past an 08:00 daily reminder it is still due, and settling moves it to
        // 08:00 on the next day.
        f.clock.setNow(berlinAt(2025, 3, 10, 8, 0, 3));
        const QList<Task> tasks = f.signedInWith({reminding(1, at(8, 0), true)});
        f.server.setFor("PUT /api/tasks/1", Reply::json(200, StateFixture::task(1)));
        QCOMPARE(f.app->reminders().checkDue(tasks).size(), 1);
        QVERIFY(QTest::qWaitFor([&] { return f.server.countOf("PUT /api/tasks/1") == 1; }));
        QCOMPARE(
            f.server.lastOf("PUT /api/tasks/1").json().toObject().value("reminderAt").toInteger(),
            at(8, 0, 0, 11));
    }

    // Six minutes past, both reminders count as stale: no ring and no chime. Each is still
    // settled, the one-off cleared to 0 and the daily one moved to the same time on the next day.
    void staleReminderSettlesSilently() {
        StateFixture f;
        const QList<Task> tasks =
            f.signedInWith({reminding(1, at(8, 54)), reminding(2, at(8, 54), true)});
        f.server.setFor("PUT /api/tasks/1", Reply::json(200, StateFixture::task(1)));
        f.server.setFor("PUT /api/tasks/2", Reply::json(200, StateFixture::task(2)));
        QVERIFY(f.app->reminders().checkDue(tasks).isEmpty());
        QCOMPARE(f.notifier.chimes, 0);
        QVERIFY(f.app->reminders().ringing().isEmpty());
        QVERIFY(QTest::qWaitFor([&] {
            return f.server.countOf("PUT /api/tasks/1") == 1 &&
                   f.server.countOf("PUT /api/tasks/2") == 1;
        }));
        QCOMPARE(f.server.lastOf("PUT /api/tasks/1").json().toObject().value("reminderAt").toInt(),
                 0);
        QCOMPARE(
            f.server.lastOf("PUT /api/tasks/2").json().toObject().value("reminderAt").toInteger(),
            at(8, 54, 0, 11));
    }

    void twoDueTogetherShareOneChimeAndNotification() {
        StateFixture f;
        // Task 3 has no reminder and is skipped. A reminder at exactly the clock's 09:00 counts as
        // due, so two ring together under one chime and one summary toast, and the due list keeps
        // the order of the task list.
        const QList<Task> tasks = f.signedInWith(
            {reminding(1, at(8, 58)), StateFixture::task(3), reminding(2, at(9, 0))});
        const QList<Task> due = f.app->reminders().checkDue(tasks);
        QCOMPARE(due.size(), 2);
        QCOMPARE(due[0]->id, 1);
        QCOMPARE(f.notifier.chimes, 1);
        QCOMPARE(f.notifier.toasts,
                 (QList<QPair<QString, QString>>{{"2 reminders due", "Task 1, Task 2"}}));
        // toastTasks records which task ids the single toast acts on, here both rung reminders.
        QCOMPARE(f.notifier.toastTasks, (QList<QList<qint64>>{{1, 2}}));
        QVERIFY(QTest::qWaitFor([&] {
            return f.server.countOf("PUT /api/tasks/1") == 1 &&
                   f.server.countOf("PUT /api/tasks/2") == 1;
        }));
    }

    // One second after now is not yet due, so nothing rings or chimes.
    void futureRemindersWait() {
        StateFixture f;
        const QList<Task> tasks = f.signedInWith({reminding(1, at(9, 0, 1))});
        QVERIFY(f.app->reminders().checkDue(tasks).isEmpty());
        QCOMPARE(f.notifier.chimes, 0);
    }

    // stopRinging settles at once with a PUT. A second call finds nothing ringing and sends
    // nothing, and the ring's timer running out later adds no PUT, so the count stays 1.
    void silencingSettlesAtOnce() {
        StateFixture f;
        const QList<Task> tasks = f.signedInWith({reminding(1, at(8, 59))});
        f.server.setFor("PUT /api/tasks/1", Reply::json(200, StateFixture::task(1)));
        f.app->reminders().checkDue(tasks);
        f.app->reminders().stopRinging(1);
        QVERIFY(f.app->reminders().ringing().isEmpty());
        f.app->reminders().stopRinging(1); // not ringing any more: nothing
        // Past the end of the ring: its timer must not settle it again.
        testing::waitPast(StateFixture::kRingDuration);
        testing::await(f.app->whenIdle());
        QCOMPARE(f.server.countOf("PUT /api/tasks/1"), 1);
    }

    // "Done" on the notification adds one check through the list's check-off and ends the
    // ringing (settling the reminder); a task already complete gets no further check.
    void doneFromTheNotificationChecksOffAndSettles() {
        StateFixture f;
        // Task 2 starts with checkedCount 1; Done sends a check only for task 1, whose check
        // carries checkedCount 1, yet both reminders are settled by a PUT.
        QJsonObject full = reminding(2, at(8, 59));
        full.insert("checkedCount", 1);
        const QList<Task> tasks = f.signedInWith({reminding(1, at(8, 59)), full});
        f.server.setFor("PATCH /api/tasks/1/check", Reply::json(200, StateFixture::task(1)));
        f.server.setFor("PUT /api/tasks/1", Reply::json(200, StateFixture::task(1)));
        f.server.setFor("PUT /api/tasks/2", Reply::json(200, StateFixture::task(2)));
        QCOMPARE(f.app->reminders().checkDue(tasks).size(), 2);
        f.notifier.choose(ReminderAction::done, {1, 2});
        QVERIFY(f.app->reminders().ringing().isEmpty());
        testing::await(f.app->whenIdle());
        QCOMPARE(f.server.countOf("PATCH /api/tasks/1/check"), 1);
        QCOMPARE(f.server.lastOf("PATCH /api/tasks/1/check").json()["checkedCount"].toInt(), 1);
        QCOMPARE(f.server.countOf("PATCH /api/tasks/2/check"), 0);
        QCOMPARE(f.server.lastOf("PUT /api/tasks/1").json()["reminderAt"].toInteger(), 0);
        QCOMPARE(f.server.countOf("PUT /api/tasks/2"), 1);
    }

    // "Snooze" puts the reminder ten minutes after now, also once the ringing has ended, and
    // the ring's own settling does not overwrite it.
    void snoozeFromTheNotificationRingsAgainInTenMinutes() {
        StateFixture f;
        const QList<Task> tasks = f.signedInWith({reminding(1, at(8, 59), true)});
        f.server.setFor("PUT /api/tasks/1", Reply::json(200, StateFixture::task(1)));
        QCOMPARE(f.app->reminders().checkDue(tasks).size(), 1);
        // Snooze ends the ringing and rewrites the daily reminder to 09:10, ten minutes after the
        // 09:00 clock. The ring's timer ending later sends no second PUT.
        f.notifier.choose(ReminderAction::snooze, {1});
        QVERIFY(f.app->reminders().ringing().isEmpty());
        testing::waitPast(StateFixture::kRingDuration);
        testing::await(f.app->whenIdle());
        QCOMPARE(f.server.countOf("PUT /api/tasks/1"), 1);
        QCOMPARE(f.server.lastOf("PUT /api/tasks/1").json()["reminderAt"].toInteger(), at(9, 10));

        f.notifier.choose(ReminderAction::snooze, {1}); // not ringing any more
        testing::await(f.app->whenIdle());
        // A snooze chosen after the ringing has ended still rewrites the reminder, making a second
        // PUT.
        QCOMPARE(f.server.countOf("PUT /api/tasks/1"), 2);
    }

    // A snooze moves only the occurrence at hand: the rewrite keeps the time of day the
    // reminder was set for, and once the snoozed reminder has rung, the next one is back at
    // that time. A task that keeps no time of day (its server does not) goes on from the
    // snoozed time, as before.
    void snoozedDailyReminderComesBackAtItsTime_data() {
        QTest::addColumn<QString>("chosen"); // "": none kept
        QTest::addColumn<qint64>("next");
        QTest::newRow("time kept") << "08:59" << at(8, 59, 0, 11);
        QTest::newRow("no time kept") << "" << at(9, 10, 0, 11);
    }
    void snoozedDailyReminderComesBackAtItsTime() {
        QFETCH(QString, chosen);
        QFETCH(qint64, next);
        // QJsonObject::value reads a missing key as Undefined, so with no time kept both PUTs are
        // expected to carry no reminderTime at all.
        const QJsonValue kept = chosen.isEmpty() ? QJsonValue(QJsonValue::Undefined) : chosen;
        StateFixture f;
        QJsonObject task = reminding(1, at(8, 59), true);
        if (!chosen.isEmpty())
            task.insert("reminderTime", chosen);
        const QList<Task> tasks = f.signedInWith({task});
        // The server answers the snooze with reminderAt 09:10, so f.list() holds the snoozed
        // reminder for the later check.
        QJsonObject snoozed = task;
        snoozed.insert("reminderAt", at(9, 10));
        f.server.setFor("PUT /api/tasks/1", Reply::json(200, snoozed));
        QCOMPARE(f.app->reminders().checkDue(tasks).size(), 1);
        f.notifier.choose(ReminderAction::snooze, {1});
        testing::await(f.app->whenIdle());
        const QJsonObject sent = f.server.lastOf("PUT /api/tasks/1").json().toObject();
        QCOMPARE(sent["reminderAt"].toInteger(), at(9, 10));
        QCOMPARE(sent.value("reminderTime"), kept);

        // Two seconds past the snoozed 09:10 it rings again; silencing it settles it to the next
        // day, at the kept 08:59 if reminderTime was set, else at the snoozed 09:10.
        f.clock.setNow(berlinAt(2025, 3, 10, 9, 10, 2));
        QCOMPARE(f.app->reminders().checkDue(f.list()).size(), 1);
        f.app->reminders().stopRinging(1);
        testing::await(f.app->whenIdle());
        QCOMPARE(f.server.countOf("PUT /api/tasks/1"), 2);
        const QJsonObject settled = f.server.lastOf("PUT /api/tasks/1").json().toObject();
        QCOMPARE(settled["reminderAt"].toInteger(), next);
        QCOMPARE(settled.value("reminderTime"), kept);
    }

    // A tick while the rewrite of a rung reminder is on its way does not ring it again; once a
    // rewrite has failed, a later tick rings it again (and so retries the rewrite).
    void aReminderBeingRewrittenDoesNotRingAgain_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("ringsAfterwards");
        QTest::newRow("accepted") << 200 << 0;
        QTest::newRow("server error") << 503 << 1;
    }
    void aReminderBeingRewrittenDoesNotRingAgain() {
        QFETCH(int, status);
        QFETCH(int, ringsAfterwards);
        StateFixture f;
        const QList<Task> tasks = f.signedInWith({reminding(1, at(8, 59))});
        // The reply comes 300 ms late, so the PUT sent by stopRinging is still in flight during
        // the next two checks.
        f.server.setFor("PUT /api/tasks/1",
                        Reply::late(300, status, QJsonDocument(StateFixture::task(1)).toJson()));
        QCOMPARE(f.app->reminders().checkDue(tasks).size(), 1);
        f.app->reminders().stopRinging(1);
        // Neither the tasks first passed in nor the app's current list rings the reminder again
        // while its rewrite is on its way.
        QVERIFY(f.app->reminders().checkDue(tasks).isEmpty());
        QVERIFY(f.app->reminders().checkDue(f.list()).isEmpty());
        QVERIFY(QTest::qWaitFor([] { return ApiClient::inFlight() == 0; }));
        QTest::qWait(0); // the rewrite's end runs from the event loop
        // After the 200 reply nothing rings. After the 503 the reminder rings once more, which is
        // also its retry, adding a second chime.
        QCOMPARE(f.app->reminders().checkDue(f.list()).size(), ringsAfterwards);
        QCOMPARE(f.notifier.chimes, 1 + ringsAfterwards);
        if (ringsAfterwards)
            f.app->reminders().stopRinging(1);
    }

    // With the window focused the chime still sounds, but no system toast is shown.
    void focusedWindowGetsNoSystemNotification() {
        StateFixture f;
        f.focused = true;
        const QList<Task> tasks = f.signedInWith({reminding(1, at(8, 59))});
        QCOMPARE(f.app->reminders().checkDue(tasks).size(), 1);
        QCOMPARE(f.notifier.chimes, 1);
        QVERIFY(f.notifier.toasts.isEmpty());
        f.app->reminders().stopRinging(1);
    }

    // The notifier and the window that answers the focus question are made after the state
    // and handed to it then; a focus question that fails counts as "not focused".
    void notifierAndFocusQueryHandedOverLater_data() {
        QTest::addColumn<int>("focus"); // 0 not focused, 1 focused, 2 the question fails
        QTest::addColumn<bool>("notified");
        QTest::newRow("not focused") << 0 << true;
        QTest::newRow("focused") << 1 << false;
        QTest::newRow("question fails") << 2 << true;
    }
    void notifierAndFocusQueryHandedOverLater() {
        QFETCH(int, focus);
        QFETCH(bool, notified);
        StateFixture f;
        // The state starts with no notifier and an empty focus query and must get through sign-in
        // with both unset.
        f.app->setNotifier(nullptr);
        f.app->setWindowFocusQuery({});
        const QList<Task> tasks = f.signedInWith({reminding(1, at(8, 59))});
        RecordingNotifier later;
        f.app->setNotifier(&later);
        // In case 2 the query throws, and the throw must count as not focused, so a toast is still
        // shown.
        f.app->setWindowFocusQuery([focus] {
            if (focus == 2)
                throw std::runtime_error("no window");
            return focus == 1;
        });
        QCOMPARE(f.app->reminders().checkDue(tasks).size(), 1);
        QCOMPARE(later.chimes, 1);
        QCOMPARE(later.toasts.size(), notified ? 1 : 0);
        // The fixture's own notifier was replaced before the check, so it gets no chime.
        QCOMPARE(f.notifier.chimes, 0);
        f.app->reminders().stopRinging(1);
    }
};

// Runs the tests under a QCoreApplication with no GUI, which gives the waits their event loop.
QTEST_GUILESS_MAIN(RemindersTest)
#include "tst_reminders.moc"
