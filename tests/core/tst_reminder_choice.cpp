/*
 * Tests the helpers behind choosing a reminder time: initialReminderTime, reminderTimeAllowed,
 * reminderToSet and reminderRewrite. Each test slot reads its rows with QFETCH from the matching
 * _data table. Tasks come from task(), which starts from a one-off task due on 2025-03-10 and
 * overlays extra JSON members before Task::fromJson. testzone::clockAt pins "now" for each row.
 * Rows that depend on one zone's clock changes are added only when testzone::is names that zone,
 * and an invalid expected QDateTime means the function must return no value.
 */
#include "logic/reminder_choice.h"
#include "test_zone.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace plodwise;
using testzone::at;
using testzone::utc;

namespace {

// Monday 2025-03-10 is "today".
Task task(const QJsonObject& extra) {
    // The base members; a row that overrides only dueDate still has targetCount 1 and checkedCount
    // 0.
    QJsonObject json{{"id", 1},          {"text", "Stretch"},       {"type", "once"},
                     {"targetCount", 1}, {"dueDate", "2025-03-10"}, {"checkedCount", 0}};
    // QJsonObject::insert replaces an existing key, so extra always wins; a Null value is stored
    // as JSON null rather than removing dueDate.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        json.insert(it.key(), it.value());
    return Task::fromJson(json);
}

Task daily() {
    return task({{"type", "repeat"}, {"repeat", QJsonObject{{"kind", "daily"}}}});
}

} // namespace

class ReminderChoiceTest : public QObject {
    Q_OBJECT

private slots:
    void startsAtTheReminderOrShortlyAfterNow_data() {
        QTest::addColumn<Task>("task");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("shown");
        // 14:03 plus five minutes gives 14:08; at 23:57 the same step would reach 00:02 of the
        // next day, and the expected reading stays at 23:59 instead.
        QTest::newRow("no reminder") << task({}) << at(2025, 3, 10, 14, 3) << "14:08";
        QTest::newRow("late evening") << task({}) << at(2025, 3, 10, 23, 57) << "23:59";
        // Once the task has a reminderAt, its time of day is shown whatever now is.
        QTest::newRow("has one") << task({{"reminderAt",
                                           at(2025, 3, 10, 7, 30).toMSecsSinceEpoch()}})
                                 << at(2025, 3, 10, 14, 3) << "07:30";
        // Snoozed to 07:40: the time of day the reminder belongs to is still 07:30.
        QTest::newRow("snoozed") << task(
                                        {{"reminderAt", at(2025, 3, 10, 7, 40).toMSecsSinceEpoch()},
                                         {"reminderTime", "07:30"}})
                                 << at(2025, 3, 10, 14, 3) << "07:30";
    }
    void startsAtTheReminderOrShortlyAfterNow() {
        QFETCH(Task, task);
        QFETCH(QDateTime, now);
        QFETCH(QString, shown);
        QCOMPARE(initialReminderTime(task, testzone::clockAt(now)), shown);
    }

    // The hours the time field offers with minute 08.
    void offeredHours_data() {
        QTest::addColumn<Task>("task");
        QTest::addColumn<int>("firstHour");
        // Now is 14:03, so 14:08 is still ahead for a task due today and hours 14 to 23 are
        // allowed; 13:08 has already passed.
        QTest::newRow("due today at 14:03") << task({}) << 14;
        // A due date in the past gives the same hours as today.
        QTest::newRow("due in the past: today") << task({{"dueDate", "2025-03-01"}}) << 14;
        // A future due day makes all 24 hours valid.
        QTest::newRow("due next Monday") << task({{"dueDate", "2025-03-17"}}) << 0;
        // A null or unreadable due date also falls back to today's limits.
        QTest::newRow("no due date") << task({{"dueDate", QJsonValue::Null}}) << 14;
        QTest::newRow("unreadable due date") << task({{"dueDate", "soon"}}) << 14;
        // A repeating task may take any hour, because a passed time moves to a later occurrence,
        // as the daily row of setStoresTheNextFiring shows.
        QTest::newRow("repeating") << daily() << 0;
    }
    void offeredHours() {
        QFETCH(Task, task);
        QFETCH(int, firstHour);
        const ManualClock clock = testzone::clockAt(at(2025, 3, 10, 14, 3));
        // Checks every hour of the day, and the failure message names the hour that differed.
        for (int hour = 0; hour < 24; ++hour)
            QVERIFY2(reminderTimeAllowed(task, hour, 8, clock) == (hour >= firstHour),
                     qPrintable(QString::number(hour)));
    }

    void setStoresTheNextFiring_data() {
        QTest::addColumn<Task>("task");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("hhmm");
        QTest::addColumn<QDateTime>("stored"); // invalid: the past-time message instead
        const QDateTime afternoon = at(2025, 3, 10, 14, 3);
        // 14:08 is after 14:03, so it is stored on the due day itself.
        QTest::newRow("today") << task({}) << afternoon << "14:08" << at(2025, 3, 10, 14, 8);
        // 14:00 is already past on the due day, so nothing is stored.
        QTest::newRow("today, passed") << task({}) << afternoon << "14:00" << QDateTime();
        QTest::newRow("next Monday")
            << task({{"dueDate", "2025-03-17"}}) << afternoon << "06:15" << at(2025, 3, 17, 6, 15);
        QTest::newRow("just before midnight")
            << task({}) << at(2025, 3, 10, 23, 57) << "23:59" << at(2025, 3, 10, 23, 59);
        // For a daily rule, a time earlier than now moves to the next day instead of being
        // refused.
        QTest::newRow("daily, earlier than now: tomorrow")
            << daily() << at(2025, 3, 10, 9, 0) << "07:00" << at(2025, 3, 11, 7, 0);
        // A weekly rule with no weekdays has no occurrence, so nothing is stored.
        QTest::newRow("weekly without weekdays")
            << task({{"type", "repeat"}, {"repeat", QJsonObject{{"kind", "weekly"}}}}) << afternoon
            << "09:00" << QDateTime();
        // Weekday 3 is Wednesday here, so from Monday the 10th the first firing is the 12th.
        QTest::newRow("weekly on Wednesdays")
            << task({{"type", "repeat"},
                     {"repeat", QJsonObject{{"kind", "weekly"}, {"weekdays", QJsonArray{3}}}}})
            << afternoon << "09:00" << at(2025, 3, 12, 9, 0);
        // Type "repeat" with no rule behaves like daily: 15:00 is still ahead today.
        QTest::newRow("repeating without a rule: daily")
            << task({{"type", "repeat"}}) << afternoon << "15:00" << at(2025, 3, 10, 15, 0);
        // Set on a day whose clocks skip the chosen reading: the next day is at that reading.
        if (testzone::is("Europe/Berlin"))
            QTest::newRow("daily 02:30 set on the skipped day")
                << daily() << at(2025, 3, 30, 12, 0) << "02:30" << utc(2025, 3, 31, 0, 30);
        if (testzone::is("America/Santiago"))
            QTest::newRow("daily midnight set on the day without one")
                << daily() << at(2027, 9, 5, 12, 0) << "00:00" << utc(2027, 9, 6, 3, 0);
    }
    void setStoresTheNextFiring() {
        QFETCH(Task, task);
        QFETCH(QDateTime, now);
        QFETCH(QString, hhmm);
        QFETCH(QDateTime, stored);
        // reminderToSet yields milliseconds since the epoch, or nothing when the time cannot be
        // used.
        const auto at = reminderToSet(task, hhmm, testzone::clockAt(now));
        if (!stored.isValid()) {
            QVERIFY(!at);
            return;
        }
        QVERIFY(at);
        QCOMPARE(*at, stored.toMSecsSinceEpoch());
    }

    // Moving the occurrence (the next one, a snooze) keeps the chosen time of day; setting a
    // time replaces it; clearing drops both (0 on the wire). Everything else is the task's full
    // rewrite: the server's own members (id, checkedCount) are not sent.
    void rewriteSetsOrClearsOnlyTheReminder_data() {
        QTest::addColumn<qint64>("ms");    // -1: no reminder
        QTest::addColumn<QString>("hhmm"); // "-": the rewrite without a time of day
        QTest::addColumn<QByteArray>("body");
        // With no time of day given, reminderAt takes the new value and the stored reminderTime
        // 07:30 is kept.
        QTest::newRow("moved") << qint64(5678) << "-"
                               << QByteArray(R"({"text":"Stretch","description":"slowly",
                                  "type":"once","dueDate":"2025-03-10","targetCount":1,
                                  "reminderAt":5678,"reminderTime":"07:30"})");
        // "6:15" is written back as "06:15".
        QTest::newRow("set to 6:15")
            << qint64(5678) << "6:15" << QByteArray(R"({"text":"Stretch","description":"slowly",
                                        "type":"once","dueDate":"2025-03-10","targetCount":1,
                                        "reminderAt":5678,"reminderTime":"06:15"})");
        // An unreadable time such as "6:75" drops reminderTime but still sends the new reminderAt.
        QTest::newRow("set to no time of day")
            << qint64(5678) << "6:75"
            << QByteArray(R"({"text":"Stretch","description":"slowly","type":"once",
               "dueDate":"2025-03-10","targetCount":1,"reminderAt":5678})");
        const QByteArray cleared = R"({"text":"Stretch","description":"slowly","type":"once",
                                      "dueDate":"2025-03-10","targetCount":1,"reminderAt":0})";
        // Clearing sends reminderAt 0 and no reminderTime, even when a time is passed, as the next
        // row shows.
        QTest::newRow("cleared") << qint64(-1) << "-" << cleared;
        QTest::newRow("cleared with a time") << qint64(-1) << "06:15" << cleared;
    }
    void rewriteSetsOrClearsOnlyTheReminder() {
        QFETCH(qint64, ms);
        // The -1 marker in the table becomes an empty optional, which means clear.
        const auto at = ms < 0 ? std::nullopt : std::optional<qint64>(ms);
        QFETCH(QString, hhmm);
        QFETCH(QByteArray, body);
        const Task t =
            task({{"reminderAt", 1234}, {"reminderTime", "07:30"}, {"description", "slowly"}});
        // QJsonDocument::fromJson yields a null document for malformed text, whose object() is
        // empty; the next check stops a mistyped body from turning into a comparison against
        // nothing.
        const QJsonObject expected = QJsonDocument::fromJson(body).object();
        QVERIFY(!expected.isEmpty());
        // QJsonObject equality compares keys and values regardless of the order written in the
        // body text.
        QCOMPARE(hhmm == "-" ? reminderRewrite(t, at) : reminderRewrite(t, at, hhmm), expected);
    }
};

QTEST_MAIN(ReminderChoiceTest)
#include "tst_reminder_choice.moc"
