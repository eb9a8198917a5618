/*
 * Tests two wait calculations from the wake-time logic. reminderWake picks the wait until the
 * earliest task reminder, using a short wait for reminders already due and capping far-off ones at
 * a maximum. nextDayWake waits until one millisecond past the next local midnight in the clock's
 * zone, capped by a limit. Reminder cases are offsets from a fixed instant, and midnight cases are
 * wall times in named zones, including days with a skipped or repeated hour.
 */
#include "logic/wake_times.h"

#include <QJsonObject>
#include <QTest>
#include <QTimeZone>

using namespace plodwise;
using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

namespace {

// Every reminder in the table is an offset from this fixed instant, in milliseconds since the
// epoch. Results therefore never depend on the real clock.
constexpr qint64 kNow = 1'741'597'200'000; // 2025-03-10 09:00 UTC

// Without a reminder time, the reminderAt key is left out entirely, so the parsed task has no
// reminder.
Task withReminder(qint64 id, std::optional<qint64> at) {
    QJsonObject json{{"id", id},
                     {"text", QStringLiteral("Task %1").arg(id)},
                     {"checkedCount", 0},
                     {"targetCount", 1},
                     {"dueDate", "2025-03-10"}};
    if (at)
        json.insert("reminderAt", *at);
    return Task::fromJson(json);
}

using Wait = std::optional<milliseconds>;

} // namespace

Q_DECLARE_METATYPE(Wait)

class WakeTimesTest : public QObject {
    Q_OBJECT

private slots:
    // The pair {5 s, 4 min} passed below acts as the wait for reminders already due and the
    // longest wait allowed. A reminder two hours off yields 4 min. Any due or overdue reminder
    // yields 5 s, even next to a later one. A list with no reminders yields no wait at all.
    void reminderWakeIsTheEarliestReminder_data() {
        QTest::addColumn<QList<Task>>("tasks");
        QTest::addColumn<Wait>("wait");
        const qint64 s = 1000;
        QTest::newRow("no list") << QList<Task>{} << Wait();
        QTest::newRow("no reminders")
            << QList<Task>{withReminder(1, {}), withReminder(2, {})} << Wait();
        QTest::newRow("in 90 s") << QList<Task>{withReminder(1, {}), withReminder(2, kNow + 90 * s)}
                                 << Wait(seconds(90));
        QTest::newRow("earliest of two, in any order")
            << QList<Task>{withReminder(1, kNow + 600 * s), withReminder(2, kNow + 61 * s)}
            << Wait(seconds(61));
        QTest::newRow("far off: the longest wait")
            << QList<Task>{withReminder(1, kNow + 2 * 3600 * s)} << Wait(minutes(4));
        QTest::newRow("due this instant") << QList<Task>{withReminder(1, kNow)} << Wait(seconds(5));
        QTest::newRow("one due, one later")
            << QList<Task>{withReminder(1, kNow + 60 * s), withReminder(2, kNow - 30 * s)}
            << Wait(seconds(5));
        // One millisecond ahead gives one millisecond. The 5 s value applies only to reminders
        // already due, not as a minimum for future ones.
        QTest::newRow("in 1 ms") << QList<Task>{withReminder(1, kNow + 1)} << Wait(milliseconds(1));
    }
    void reminderWakeIsTheEarliestReminder() {
        QFETCH(QList<Task>, tasks);
        QFETCH(Wait, wait);
        QCOMPARE(reminderWake(tasks, kNow, {seconds(5), minutes(4)}), wait);
    }

    // The wait reaches just past the next local midnight, whatever the zone's clocks do that
    // day.
    void nextDayWakeReachesMidnight_data() {
        // Each expected wait is the time to the next local midnight plus 1 ms. For example, 09:00
        // gives 15 h + 1 ms. Exactly at midnight, the target is the following one, 24 h + 1 ms
        // away. At 00:30 on a day that loses an hour, it is 22.5 h + 1 ms.
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QDateTime>("now"); // local wall time of the zone
        QTest::addColumn<qint64>("waitMs");
        const qint64 h = 3'600'000;
        const QTimeZone berlin("Europe/Berlin");
        const QTimeZone santiago("America/Santiago");
        QTest::newRow("morning") << "Europe/Berlin" << QDateTime({2025, 3, 10}, {9, 0}, berlin)
                                 << 15 * h + 1;
        QTest::newRow("half a second before")
            << "Europe/Berlin" << QDateTime({2025, 3, 10}, {23, 59, 59, 500}, berlin)
            << qint64(501);
        QTest::newRow("at midnight: the next one")
            << "Europe/Berlin" << QDateTime({2025, 3, 10}, {0, 0}, berlin) << 24 * h + 1;
        QTest::newRow("23-hour day")
            << "Europe/Berlin" << QDateTime({2025, 3, 30}, {0, 30}, berlin) << 22 * h + h / 2 + 1;
        QTest::newRow("25-hour day")
            << "Europe/Berlin" << QDateTime({2025, 10, 26}, {0, 0}, berlin) << 25 * h + 1;
        // Santiago's clocks skip from 24:00 to 01:00: the new date begins at 01:00, an hour on.
        QTest::newRow("skipped midnight")
            << "America/Santiago" << QDateTime({2025, 9, 6}, {23, 0}, santiago) << h + 1;
    }
    void nextDayWakeReachesMidnight() {
        QFETCH(QString, zone);
        QFETCH(QDateTime, now);
        QFETCH(qint64, waitMs);
        // The manual clock pins both the instant and the zone, so local midnight is worked out in
        // that zone rather than the machine's.
        const ManualClock clock(now, QTimeZone(zone.toLatin1()));
        QCOMPARE(nextDayWake(clock, hours(48)).count(), waitMs);
        // Bounded, and never a wait of nothing.
        QCOMPARE(nextDayWake(clock, hours(1)),
                 std::min(milliseconds(waitMs), milliseconds(hours(1))));
        QVERIFY(nextDayWake(clock, hours(1)).count() > 0);
    }
};

// The tests need no widgets, so a core application is enough.
QTEST_GUILESS_MAIN(WakeTimesTest)
#include "tst_wake_times.moc"
