// Reminders through the application state against the real plodwise-server, on a clock that
// stands still in Berlin until the test moves it.
#include "logic/task_draft.h"
#include "server_process.h"
#include "state_fixture.h"

#include <QTest>

using namespace plodwise;

class EndToEndRemindersTest : public QObject {
    Q_OBJECT

private slots:
    // A daily 09:00 reminder, snoozed as it rings: the server holds ten minutes later for
    // today and still 09:00 as its time of day; once that has rung, it holds tomorrow 09:00.
    void snoozedDailyReminderComesBackAtItsTime() {
        ServerProcess server;
        QVERIFY(server.start());
        const GuestStore store;
        ManualClock clock(berlinAt(2025, 3, 10, 8, 0), berlin());
        RecordingNotifier notifier;
        const StatePtr app = stateAt(server.baseUrl(), &clock, &notifier);
        testing::await(app->tasks().holder().future());

        // Made as the editor makes it.
        TaskDraft draft;
        draft.title = QStringLiteral("Stretch");
        draft.type = QStringLiteral("repeat");
        draft.reminderOn = true;
        draft.reminderTime = QStringLiteral("09:00");
        const DraftRequest request = buildCreateRequest(draft, clock);
        QVERIFY(request.ok());
        testing::await(app->tasks().create(request.body));
        const auto onServer = [&app] {
            const ServicesPtr services = testing::await(app->session().future());
            const QList<Task> tasks = testing::await(services->tasks.list());
            if (tasks.size() != 1)
                qFatal("expected one task on the server");
            return tasks.front();
        };
        const auto current = [&app] {
            return *app->tasks().holder().peek().valueOrNull();
        };
        QCOMPARE(onServer()->reminderAt, berlinAt(2025, 3, 10, 9, 0).toMSecsSinceEpoch());

        clock.setNow(berlinAt(2025, 3, 10, 9, 0, 2));
        QCOMPARE(app->reminders().checkDue(current()).size(), 1);
        notifier.choose(ReminderAction::snooze, {onServer()->id});
        testing::await(app->whenIdle(), 30000);
        Task task = onServer();
        QCOMPARE(task->reminderAt, berlinAt(2025, 3, 10, 9, 10, 2).toMSecsSinceEpoch());
        QCOMPARE(task->reminderTime, QStringLiteral("09:00"));

        clock.setNow(berlinAt(2025, 3, 10, 9, 10, 4));
        QCOMPARE(app->reminders().checkDue(current()).size(), 1);
        app->reminders().stopRinging(task->id);
        testing::await(app->whenIdle(), 30000);
        task = onServer();
        QCOMPARE(task->reminderAt, berlinAt(2025, 3, 11, 9, 0).toMSecsSinceEpoch());
        QCOMPARE(task->reminderTime, QStringLiteral("09:00"));
        QCOMPARE(notifier.chimes, 2);
    }
};

QTEST_GUILESS_MAIN(EndToEndRemindersTest)
#include "tst_e2e_reminders.moc"
