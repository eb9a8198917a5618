/*
 * Tests the reminder arithmetic. computeReminderAt places an "H:MM" or "HH:MM" reading on a day,
 * nextRepeatReminderAt and nextReminderOf pick the next firing of a repeat rule, and
 * defaultReminderHHMM, formatReminderHHMM and composeReminderMessage cover the remaining helpers.
 * Most rows run against testzone::clockAt, and the Berlin and Santiago rows, which cross skipped
 * or repeated hours, are added only in those zones. nextReminderReturnsToTheChosenTime instead
 * builds a ManualClock from a named QTimeZone for each row, so its rows run whatever the test zone
 * is. Results are milliseconds since the epoch, checked as milliseconds or after converting back
 * through the clock.
 */
#include "logic/dates.h"
#include "logic/reminder_logic.h"
#include "test_zone.h"

#include <QJsonArray>
#include <QTest>

using namespace plodwise;
using testzone::at;
using testzone::utc;

namespace {

qint64 ms(const QDateTime& t) {
    return t.toMSecsSinceEpoch();
}

// An instant written out with its offset, "2025-03-31T02:30:00+02:00"; invalid for "".
QDateTime instant(const char* iso) {
    // Qt::ISODate keeps the offset that is written out, so the string fixes one instant.
    const QDateTime t = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    // Only the empty string may produce an invalid QDateTime, meaning "none"; any other unreadable
    // text aborts, so a typo cannot quietly become a row that expects nothing.
    if (*iso && !t.isValid())
        qFatal("not an instant: %s", iso);
    return t;
}

} // namespace

class ReminderLogicTest : public QObject {
    Q_OBJECT

private slots:
    void computeReminderAt_data() {
        QTest::addColumn<QDateTime>("day");
        QTest::addColumn<QString>("hhmm");
        QTest::addColumn<QDateTime>("expected"); // invalid: no instant
        // Only the date of day is used; every expected instant lies on 2025-03-10 at the parsed
        // time, not at 15:45.
        const QDateTime day = at(2025, 3, 10, 15, 45);
        // The hour may have one or two digits, while the minute needs exactly two, as the rows
        // below show.
        QTest::newRow("one hour digit") << day << "9:05" << at(2025, 3, 10, 9, 5);
        QTest::newRow("two hour digits") << day << "09:05" << at(2025, 3, 10, 9, 5);
        QTest::newRow("midnight") << day << "00:00" << at(2025, 3, 10, 0, 0);
        QTest::newRow("last minute") << day << "23:59" << at(2025, 3, 10, 23, 59);
        QTest::newRow("one minute digit") << day << "9:5" << QDateTime();
        QTest::newRow("seconds") << day << "09:05:00" << QDateTime();
        // Surrounding whitespace is not trimmed; the whole string must match.
        QTest::newRow("leading space") << day << " 09:05" << QDateTime();
        QTest::newRow("trailing break") << day << "09:05\n" << QDateTime();
        // Hours run from 0 to 23 and minutes from 0 to 59.
        QTest::newRow("hour 24") << day << "24:00" << QDateTime();
        QTest::newRow("minute 60") << day << "12:60" << QDateTime();
        QTest::newRow("three hour digits") << day << "009:05" << QDateTime();
        QTest::newRow("no hour") << day << ":05" << QDateTime();
        QTest::newRow("two hour digits, one minute digit") << day << "09:5" << QDateTime();
        QTest::newRow("empty") << day << "" << QDateTime();
        // Only ASCII digits are accepted.
        QTest::newRow("other digits") << day << "\u0660\u0669:\u0660\u0665" << QDateTime();
        if (testzone::is("Europe/Berlin")) {
            const QDateTime spring = at(2025, 3, 30);
            const QDateTime autumn = at(2025, 10, 26);
            // 09:00 summer time at UTC+2 is 07:00 UTC; on the winter day at UTC+1 it is 08:00 UTC.
            QTest::newRow("summer time day") << spring << "09:00" << utc(2025, 3, 30, 7);
            QTest::newRow("winter time again") << autumn << "09:00" << utc(2025, 10, 26, 8);
            // The clocks jump from 02:00 to 03:00, and later go back from 03:00 to 02:00.
            QTest::newRow("skipped") << spring << "02:30" << utc(2025, 3, 30, 1, 30);
            // 02:30 happens twice; the result, 00:30 UTC, is the first pass at UTC+2.
            QTest::newRow("repeated") << autumn << "02:30" << utc(2025, 10, 26, 0, 30);
        }
        if (testzone::is("America/Santiago")) {
            // The clocks jump from 00:00 to 01:00 on Sunday 2027-09-05: 00:14 is 01:14 of
            // that Sunday, not the Monday.
            const QDateTime sunday = at(2027, 9, 5);
            QTest::newRow("skipped after midnight")
                << sunday << "00:14" << QDateTime::fromMSecsSinceEpoch(1820117640000, Qt::UTC);
            // Santiago's summer offset is UTC-3, so 04:00 UTC is 01:00, the first reading of that
            // Sunday.
            QTest::newRow("midnight that never shows") << sunday << "00:00" << utc(2027, 9, 5, 4);
            // On 2027-04-04 they go back from 00:00 to 23:00 of the Saturday.
            QTest::newRow("repeated late evening")
                << at(2027, 4, 3) << "23:30" << utc(2027, 4, 4, 2, 30);
        }
    }
    void computeReminderAt() {
        QFETCH(QDateTime, day);
        QFETCH(QString, hhmm);
        QFETCH(QDateTime, expected);
        // Qualified because the slot has the same name as the function it tests.
        const auto reminder = plodwise::computeReminderAt(day, hhmm);
        if (!expected.isValid()) {
            QVERIFY(!reminder);
            return;
        }
        QVERIFY(reminder);
        QCOMPARE(*reminder, ms(expected));
    }

    void nextRepeatReminder_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<std::optional<int>>("monthDay");
        QTest::addColumn<std::optional<QList<int>>>("weekdays");
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("next"); // invalid: none
        using Day = std::optional<int>;
        using Days = std::optional<QList<int>>;
        const QDateTime from = at(2024, 11, 2, 7, 30); // only its time of day matters
        // 07:29:50 is ten seconds before the firing and already counts as gone, so tomorrow's is
        // returned.
        QTest::newRow("inside the margin") << "daily" << Day() << Days() << from
                                           << at(2025, 3, 10, 7, 29, 50) << at(2025, 3, 11, 7, 30);
        // A full minute before, today's firing is still the next one.
        QTest::newRow("before the margin") << "daily" << Day() << Days() << from
                                           << at(2025, 3, 10, 7, 29, 0) << at(2025, 3, 10, 7, 30);
        // A firing that rang ten seconds ago is not returned again.
        QTest::newRow("ringing now") << "daily" << Day() << Days() << from
                                     << at(2025, 3, 10, 7, 30, 10) << at(2025, 3, 11, 7, 30);
        // Wednesday 12 March after the time: the coming Monday.
        QTest::newRow("weekly") << "weekly" << Day() << Days(QList<int>{1, 3}) << from
                                << at(2025, 3, 12, 9, 0) << at(2025, 3, 17, 7, 30);
        // Day 31 in February falls on the last day, the 28th.
        QTest::newRow("monthly short month") << "monthly" << Day(31) << Days() << from
                                             << at(2025, 2, 1, 6, 0) << at(2025, 2, 28, 7, 30);
        // After the February firing, March keeps day 31 rather than the 28th.
        QTest::newRow("monthly after the time") << "monthly" << Day(31) << Days() << from
                                                << at(2025, 2, 28, 8, 0) << at(2025, 3, 31, 7, 30);
        // Without a monthDay the first of the month is used: 10 March is past the 1st, so 1 April.
        QTest::newRow("monthly absent day")
            << "monthly" << Day() << Days() << from << at(2025, 3, 10) << at(2025, 4, 1, 7, 30);
        // A weekly rule with no days, or an empty list, and an unknown kind all give nothing.
        QTest::newRow("weekly without days")
            << "weekly" << Day() << Days() << from << at(2025, 3, 10) << QDateTime();
        QTest::newRow("weekly empty days")
            << "weekly" << Day() << Days(QList<int>{}) << from << at(2025, 3, 10) << QDateTime();
        QTest::newRow("unknown kind")
            << "yearly" << Day() << Days() << from << at(2025, 3, 10) << QDateTime();
        if (testzone::is("Europe/Berlin")) {
            // A winter reminder keeps its wall-clock time in summer, and the other way round.
            QTest::newRow("across spring forward")
                << "daily" << Day() << Days() << at(2025, 1, 10, 9, 0) << at(2025, 3, 29, 10)
                << at(2025, 3, 30, 9, 0);
            // A July 09:00 stays at 09:00 on the winter-time day.
            QTest::newRow("across fall back") << "daily" << Day() << Days() << at(2025, 7, 1, 9, 0)
                                              << at(2025, 10, 25, 10) << at(2025, 10, 26, 9, 0);
            // 00:30 UTC is the first pass of the repeated 02:30.
            QTest::newRow("repeated reading") << "daily" << Day() << Days() << at(2025, 7, 1, 2, 30)
                                              << at(2025, 10, 25, 10) << utc(2025, 10, 26, 0, 30);
        }
        if (testzone::is("America/Santiago")) {
            // Sunday 2022-09-11 and Sunday 2027-09-05 begin at 01:00.
            QTest::newRow("monthly onto a day without midnight")
                << "monthly" << Day(11) << Days() << at(2022, 9, 1, 9, 0) << at(2022, 9, 9, 10)
                << at(2022, 9, 11, 9, 0);
            // 04:14 UTC is 01:14 at UTC-3: 00:14 does not exist that Sunday, so the reading moves
            // forward by the skipped hour.
            QTest::newRow("monthly at a skipped reading")
                << "monthly" << Day(11) << Days() << at(2022, 8, 1, 0, 14) << at(2022, 9, 9, 10)
                << utc(2022, 9, 11, 4, 14);
            // Weekday 0 is Sunday.
            QTest::newRow("Sundays at a skipped reading")
                << "weekly" << Day() << Days(QList<int>{0}) << at(2027, 8, 1, 0, 14)
                << at(2027, 9, 1) << utc(2027, 9, 5, 4, 14);
            // From Saturday 23:00, the daily 00:14 lands on the Sunday that skips it, at 01:14
            // local time.
            QTest::newRow("daily into the jump")
                << "daily" << Day() << Days() << at(2027, 8, 1, 0, 14) << at(2027, 9, 4, 23, 0)
                << utc(2027, 9, 5, 4, 14);
            // A 09:00 reading on the day that begins at 01:00 is unaffected.
            QTest::newRow("daily across the jump")
                << "daily" << Day() << Days() << at(2027, 8, 1, 9, 0) << at(2027, 9, 4, 10)
                << at(2027, 9, 5, 9, 0);
            // 02:30 UTC is 23:30 at UTC-3, the first pass of the repeated evening.
            QTest::newRow("repeated reading")
                << "daily" << Day() << Days() << at(2027, 3, 1, 23, 30) << at(2027, 4, 3, 12)
                << utc(2027, 4, 4, 2, 30);
        }
    }
    void nextRepeatReminder() {
        QFETCH(QString, kind);
        QFETCH(std::optional<int>, monthDay);
        QFETCH(std::optional<QList<int>>, weekdays);
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, next);
        const ManualClock clock = testzone::clockAt(now);
        const auto reminder = nextRepeatReminderAt(kind, monthDay, ms(from), weekdays, clock);
        if (!next.isValid()) {
            QVERIFY(!reminder);
            return;
        }
        QVERIFY(reminder);
        // The result is compared as a local reading through the same clock that supplied now.
        QCOMPARE(clock.toLocal(*reminder), next);
    }

    // A repeating reminder rings at the time of day it was set for; the reminder at hand (a
    // snoozed one, or one the clocks moved past a skipped reading) says nothing about the
    // next. Each row names its zone; the expected instants are written out with their offset.
    void nextReminderReturnsToTheChosenTime_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QJsonObject>("rule"); // no rule: a one-off task
        QTest::addColumn<QString>("chosen");   // "": the server keeps no time of day
        QTest::addColumn<QDateTime>("reminderAt");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("next"); // invalid: none
        const QJsonObject daily{{"kind", "daily"}};
        const QJsonObject sundays{{"kind", "weekly"}, {"weekdays", QJsonArray{0}}};
        const QJsonObject ninth{{"kind", "monthly"}, {"monthDay", 9}};
        // Every time string goes through instant(), so an empty next becomes the invalid QDateTime
        // that means no reminder.
        const auto row = [](const char* name, const char* zone, const QJsonObject& rule,
                            const char* chosen, const char* reminderAt, const char* now,
                            const char* next) {
            QTest::newRow(name) << QByteArray(zone) << rule << QString::fromLatin1(chosen)
                                << instant(reminderAt) << instant(now) << instant(next);
        };
        // Europe/Berlin skips 02:00 → 03:00 on 2025-03-30 and repeats 02:00 … 03:00 on
        // 2025-10-26.
        const char* berlin = "Europe/Berlin";
        // In each row now is a few seconds after reminderAt, so the reminder has just rung and the
        // next one is asked for; the skipped 02:30 becomes 03:30 at +02:00.
        row("Berlin 02:30 onto the skipped day", berlin, daily, "02:30",
            "2025-03-29T02:30:00+01:00", "2025-03-29T02:30:10+01:00", "2025-03-30T03:30:00+02:00");
        // The reminder at hand is 03:30, but the chosen 02:30 is what carries over to the next
        // day.
        row("Berlin 02:30 the day after the skip", berlin, daily, "02:30",
            "2025-03-30T03:30:00+02:00", "2025-03-30T03:30:10+02:00", "2025-03-31T02:30:00+02:00");
        // On the repeated hour the first pass, at +02:00, is the one used.
        row("Berlin 02:30 onto the repeated hour", berlin, daily, "02:30",
            "2025-10-25T02:30:00+02:00", "2025-10-25T02:30:10+02:00", "2025-10-26T02:30:00+02:00");
        // Having rung in the first pass, it does not ring again an hour later, so the next is the
        // following day at +01:00.
        row("Berlin 02:30 not again in the repeated hour", berlin, daily, "02:30",
            "2025-10-26T02:30:00+02:00", "2025-10-26T02:30:10+02:00", "2025-10-27T02:30:00+01:00");
        row("Berlin midnight over the skip", berlin, daily, "00:00", "2025-03-30T00:00:00+01:00",
            "2025-03-30T00:00:10+01:00", "2025-03-31T00:00:00+02:00");
        // A reminder snoozed to 09:10 returns to 09:00 the next day.
        row("Berlin snoozed", berlin, daily, "09:00", "2025-03-10T09:10:00+01:00",
            "2025-03-10T09:10:05+01:00", "2025-03-11T09:00:00+01:00");
        // Snoozed past midnight into the 11th, the next firing is 23:55 of that same 11th, not the
        // 12th.
        row("Berlin snoozed past midnight", berlin, daily, "23:55", "2025-03-11T00:05:00+01:00",
            "2025-03-11T00:05:05+01:00", "2025-03-11T23:55:00+01:00");
        // The chosen 01:55 exists on the 31st even though the snooze landed after the skipped
        // hour.
        row("Berlin snoozed into the skipped hour", berlin, daily, "01:55",
            "2025-03-30T03:05:00+02:00", "2025-03-30T03:05:05+02:00", "2025-03-31T01:55:00+02:00");
        // America/New_York skips 02:00 → 03:00 on 2025-03-09 and repeats 01:00 … 02:00 on
        // 2025-11-02.
        const char* newYork = "America/New_York";
        row("New York 02:30 onto the skipped day", newYork, daily, "02:30",
            "2025-03-08T02:30:00-05:00", "2025-03-08T02:30:10-05:00", "2025-03-09T03:30:00-04:00");
        row("New York 02:30 the day after the skip", newYork, daily, "02:30",
            "2025-03-09T03:30:00-04:00", "2025-03-09T03:30:10-04:00", "2025-03-10T02:30:00-04:00");
        // The next Sunday after the skip goes back to 02:30.
        row("New York Sundays at 02:30 after the skip", newYork, sundays, "02:30",
            "2025-03-09T03:30:00-04:00", "2025-03-09T03:30:10-04:00", "2025-03-16T02:30:00-04:00");
        row("New York 01:30 onto the repeated hour", newYork, daily, "01:30",
            "2025-11-01T01:30:00-04:00", "2025-11-01T01:30:10-04:00", "2025-11-02T01:30:00-04:00");
        row("New York 01:30 not again in the repeated hour", newYork, daily, "01:30",
            "2025-11-02T01:30:00-04:00", "2025-11-02T01:30:10-04:00", "2025-11-03T01:30:00-05:00");
        // America/Havana skips 00:00 → 01:00 on 2025-03-09 (that date has no midnight) and
        // repeats 00:00 … 01:00 on 2025-11-02.
        const char* havana = "America/Havana";
        // Havana's skip removes midnight itself, so the firing moves to 01:00 at -04:00.
        row("Havana midnight onto the day without one", havana, daily, "00:00",
            "2025-03-08T00:00:00-05:00", "2025-03-08T00:00:10-05:00", "2025-03-09T01:00:00-04:00");
        row("Havana midnight the day after", havana, daily, "00:00", "2025-03-09T01:00:00-04:00",
            "2025-03-09T01:00:10-04:00", "2025-03-10T00:00:00-04:00");
        row("Havana 00:30 onto the skipped day", havana, daily, "00:30",
            "2025-03-08T00:30:00-05:00", "2025-03-08T00:30:10-05:00", "2025-03-09T01:30:00-04:00");
        row("Havana 00:30 the day after", havana, daily, "00:30", "2025-03-09T01:30:00-04:00",
            "2025-03-09T01:30:10-04:00", "2025-03-10T00:30:00-04:00");
        // A monthly rule after the skip returns to 00:00 on the ninth of the next month.
        row("Havana monthly at midnight after the skip", havana, ninth, "00:00",
            "2025-03-09T01:00:00-04:00", "2025-03-09T01:00:10-04:00", "2025-04-09T00:00:00-04:00");
        row("Havana snoozed on the day without midnight", havana, daily, "00:00",
            "2025-03-09T01:10:00-04:00", "2025-03-09T01:10:05-04:00", "2025-03-10T00:00:00-04:00");
        row("Havana midnight onto the repeated hour", havana, daily, "00:00",
            "2025-11-01T00:00:00-04:00", "2025-11-01T00:00:10-04:00", "2025-11-02T00:00:00-04:00");
        row("Havana midnight not again in the repeated hour", havana, daily, "00:00",
            "2025-11-02T00:00:00-04:00", "2025-11-02T00:00:10-04:00", "2025-11-03T00:00:00-05:00");
        // A task that keeps no time of day (its server does not): the time of its reminder.
        row("no time kept: the skipped day's reading", berlin, daily, "",
            "2025-03-30T03:30:00+02:00", "2025-03-30T03:30:10+02:00", "2025-03-31T03:30:00+02:00");
        row("no time kept: the snoozed time", berlin, daily, "", "2025-03-10T09:10:00+01:00",
            "2025-03-10T09:10:05+01:00", "2025-03-11T09:10:00+01:00");
        // An unreadable chosen time is handled like no chosen time, so the snoozed 09:10 carries
        // over.
        row("unreadable time: the snoozed time", berlin, daily, "9 am", "2025-03-10T09:10:00+01:00",
            "2025-03-10T09:10:05+01:00", "2025-03-11T09:10:00+01:00");
        // "9:00" with one hour digit is read like "09:00".
        row("one hour digit", berlin, daily, "9:00", "2025-03-10T09:10:00+01:00",
            "2025-03-10T09:10:05+01:00", "2025-03-11T09:00:00+01:00");
        // A task without a repeat rule has no next reminder.
        row("one-off task", berlin, QJsonObject(), "09:00", "2025-03-10T09:10:00+01:00",
            "2025-03-10T09:10:05+01:00", "");
    }
    void nextReminderReturnsToTheChosenTime() {
        QFETCH(QByteArray, zone);
        QFETCH(QJsonObject, rule);
        QFETCH(QString, chosen);
        QFETCH(QDateTime, reminderAt);
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, next);
        // Built directly from TaskFields; type and repeat are set only for rows with a rule, so
        // the empty rule row stays a one-off task.
        TaskFields f;
        f.id = 1;
        if (!rule.isEmpty()) {
            f.type = QStringLiteral("repeat");
            f.repeat = TaskRepeat::fromJson(rule);
        }
        f.reminderAt = ms(reminderAt);
        // An empty chosen string leaves reminderTime unset rather than storing "".
        if (!chosen.isEmpty())
            f.reminderTime = chosen;
        const QTimeZone tz(zone);
        // Fails the row when the system has no data for the named zone.
        QVERIFY(tz.isValid());
        const ManualClock clock(now, tz);
        const auto reminder = nextReminderOf(Task(f), clock);
        if (!next.isValid()) {
            QVERIFY(!reminder);
            return;
        }
        QVERIFY(reminder);
        // QDateTime equality compares instants, so the check is on the instant and the written
        // offset records the expected reading.
        QCOMPARE(QDateTime::fromMSecsSinceEpoch(*reminder, tz), next);
    }

    // Whatever the zone does to its clocks, a reminder of a weekly or monthly rule rings on a
    // day of the rule, and a daily one today or tomorrow: checked from noon of every day of a
    // year.
    void repeatingRemindersLandOnTheirDay() {
        using Days = std::optional<QList<int>>;
        // These times of day include midnight, 00:14 and 02:30, which the zones' clock changes
        // skip or repeat, and 23:30, which Santiago repeats.
        for (const QTime time : {QTime(0, 0), QTime(0, 14), QTime(2, 30), QTime(23, 30)}) {
            const QDateTime from = at(2027, 1, 15, time.hour(), time.minute());
            // Runs until addDays leaves 2027, covering each day of that year.
            for (QDate today(2027, 1, 1); today.year() == 2027; today = today.addDays(1)) {
                const ManualClock clock =
                    testzone::clockAt(at(today.year(), today.month(), today.day()));
                const auto sunday =
                    nextRepeatReminderAt("weekly", {}, ms(from), Days(QList<int>{0}), clock);
                const auto eleventh = nextRepeatReminderAt("monthly", 11, ms(from), {}, clock);
                const auto daily = nextRepeatReminderAt("daily", {}, ms(from), {}, clock);
                // Every kind must produce a firing on every day.
                QVERIFY(sunday && eleventh && daily);
                const QByteArray where = (time.toString() + " from " + dateIso(today)).toUtf8();
                const QDate sundayDate = clock.toLocal(*sunday).date();
                // The weekly firing must fall on a Sunday at most seven days ahead, the monthly
                // one on an 11th, and the daily one today or tomorrow.
                QVERIFY2(sundayDate.dayOfWeek() == Qt::Sunday && today.daysTo(sundayDate) <= 7,
                         where);
                QVERIFY2(clock.toLocal(*eleventh).date().day() == 11, where);
                QVERIFY2(today.daysTo(clock.toLocal(*daily).date()) <= 1, where);
            }
        }
    }

    void defaultReminderIsFiveMinutesAhead_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("hhmm");
        QTest::newRow("afternoon") << at(2025, 3, 10, 14, 3) << "14:08";
        // Seconds are dropped: 09:58:30 plus five minutes gives 10:03.
        QTest::newRow("across the hour") << at(2025, 3, 10, 9, 58, 30) << "10:03";
        QTest::newRow("still today") << at(2025, 3, 10, 23, 54) << "23:59";
        // 23:57 plus five minutes would be 00:02 tomorrow, so the result stays at 23:59 today.
        QTest::newRow("already tomorrow") << at(2025, 3, 10, 23, 57) << "23:59";
        QTest::newRow("year end") << at(2025, 12, 31, 23, 58) << "23:59";
        if (testzone::is("America/Santiago")) {
            // In Santiago, 23:50 plus five minutes is 23:55, still before the jump.
            QTest::newRow("before a jump at midnight") << at(2027, 9, 4, 23, 50) << "23:55";
            // Five minutes after 23:57 lies in the next day, so the result stays at 23:59.
            QTest::newRow("five minutes later is the next day")
                << at(2027, 9, 4, 23, 57) << "23:59";
        }
    }
    void defaultReminderIsFiveMinutesAhead() {
        QFETCH(QDateTime, now);
        QFETCH(QString, hhmm);
        QCOMPARE(defaultReminderHHMM(testzone::clockAt(now)), hhmm);
    }

    void formatReminderHHMM_data() {
        QTest::addColumn<QDateTime>("instant");
        QTest::addColumn<QString>("hhmm");
        // No instant formats as an empty string.
        QTest::newRow("absent") << QDateTime() << "";
        QTest::newRow("evening") << at(2025, 3, 10, 18, 30) << "18:30";
        QTest::newRow("just after midnight") << at(2025, 7, 1, 0, 5) << "00:05";
        if (testzone::is("Europe/Berlin")) {
            QTest::newRow("repeated, first pass") << utc(2025, 10, 26, 0, 30) << "02:30";
            // Both passes of the repeated hour read 02:30.
            QTest::newRow("repeated, second pass") << utc(2025, 10, 26, 1, 30) << "02:30";
        }
        if (testzone::is("America/Santiago"))
            QTest::newRow("after the jump") << utc(2027, 9, 5, 4, 14) << "01:14";
    }
    void formatReminderHHMM() {
        QFETCH(QDateTime, instant);
        QFETCH(QString, hhmm);
        // The clock supplies the zone used to format the instants.
        const ManualClock clock = testzone::clockAt(at(2025, 3, 10));
        const auto reminder = instant.isValid() ? std::optional(ms(instant)) : std::nullopt;
        QCOMPARE(plodwise::formatReminderHHMM(reminder, clock), hhmm);
    }

    void composeReminderMessage_data() {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        // With no items, the title is "Reminder" and the body is empty.
        QTest::newRow("none") << QStringList() << "Reminder"
                              << "";
        // A single item puts its text in the title and its time after "Reminder ·" in the body.
        QTest::newRow("one") << QStringList{"Call mum"} << "Call mum"
                             << "Reminder \u00B7 18:30";
        // Several items put their count in the title and their texts, joined by ", ", in the body.
        QTest::newRow("three") << QStringList{"A", "B", "C"} << "3 reminders due"
                               << "A, B, C";
    }
    void composeReminderMessage() {
        QFETCH(QStringList, texts);
        QFETCH(QString, title);
        QFETCH(QString, body);
        const ManualClock clock = testzone::clockAt(at(2025, 3, 10));
        QList<ReminderItem> items;
        for (const QString& text : texts)
            items.append({ms(at(2025, 3, 10, 18, 30)), text});
        // The braces are wrapped in parentheses so their comma does not split the macro arguments.
        QCOMPARE(plodwise::composeReminderMessage(items, clock), (ReminderMessage{title, body}));
    }

    void composeOneWithoutInstant() {
        const ManualClock clock = testzone::clockAt(at(2025, 3, 10));
        // With no instant, the body keeps the separator followed by an empty time, the same empty
        // string formatReminderHHMM returns for an absent reminder.
        QCOMPARE(plodwise::composeReminderMessage({{std::nullopt, "Tea"}}, clock).body,
                 QString::fromUtf8("Reminder \u00B7 "));
    }
};

QTEST_GUILESS_MAIN(ReminderLogicTest)
#include "tst_reminder_logic.moc"
