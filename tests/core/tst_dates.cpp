/*
 * Tests the calendar helpers in logic/dates.h: two, dateIso, parseIsoDate, daysBetween,
 * daysInMonth and atLocal. Rows that depend on the zone are added only when testzone::is reports
 * that the process runs in that zone, so Berlin, Tokyo or Santiago each add their own transitions
 * to the common rows. testzone::at builds instants from local readings and utc from UTC readings,
 * so expectations hold in whatever zone the test runs.
 */
#include "logic/dates.h"
#include "test_zone.h"

#include <QTest>

using namespace plodwise;
using testzone::at;
using testzone::utc;

namespace {

// One day in milliseconds, used to convert a moment a day either side of each expected instant.
constexpr qint64 kDayMs = 24 * 3600 * 1000;

} // namespace

class DatesTest : public QObject {
    Q_OBJECT

private slots:
    // Pads only below 10 and never truncates: 123 stays "123".
    void twoPadsToTwoDigits_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "00";
        QTest::newRow("7") << 7 << "07";
        QTest::newRow("12") << 12 << "12";
        QTest::newRow("123") << 123 << "123";
    }
    void twoPadsToTwoDigits() {
        QFETCH(int, n);
        QFETCH(QString, text);
        QCOMPARE(two(n), text);
    }

    void dateIsoIsTheLocalCalendarDay_data() {
        QTest::addColumn<QDateTime>("instant");
        QTest::addColumn<QString>("date");
        QTest::newRow("last second") << at(2025, 3, 7, 23, 59, 59) << "2025-03-07";
        QTest::newRow("first second") << at(2025, 3, 8, 0, 0) << "2025-03-08";
        // Berlin is UTC+1 in March, so 23:30 UTC on the 6th is 00:30 on the 7th. Tokyo is UTC+9,
        // so 15:00 UTC is midnight on the 7th.
        if (testzone::is("Europe/Berlin"))
            QTest::newRow("UTC still on the day before") << utc(2025, 3, 6, 23, 30) << "2025-03-07";
        if (testzone::is("Asia/Tokyo"))
            QTest::newRow("UTC still on the day before") << utc(2025, 3, 6, 15, 0) << "2025-03-07";
        // Before the jump Santiago is UTC−4, so 03:59:59 UTC is 23:59:59 on the 4th, and 04:00 UTC
        // is 01:00 at UTC−3. In April, 02:30 UTC at UTC−3 and 03:30 UTC at UTC−4 both read 23:30
        // on the 3rd.
        if (testzone::is("America/Santiago")) {
            // Clocks jump from 00:00 to 01:00 on 2027-09-05 and from 00:00 back to 23:00 of
            // the day before on 2027-04-04.
            QTest::newRow("just before a day without midnight")
                << utc(2027, 9, 5, 3, 59, 59) << "2027-09-04";
            QTest::newRow("first instant of a day without midnight")
                << utc(2027, 9, 5, 4, 0) << "2027-09-05";
            QTest::newRow("repeated hour, first pass") << utc(2027, 4, 4, 2, 30) << "2027-04-03";
            QTest::newRow("repeated hour, second pass") << utc(2027, 4, 4, 3, 30) << "2027-04-03";
            QTest::newRow("after the repeated hour") << utc(2027, 4, 4, 4, 0) << "2027-04-04";
        }
    }
    void dateIsoIsTheLocalCalendarDay() {
        QFETCH(QDateTime, instant);
        QFETCH(QString, date);
        QCOMPARE(dateIso(testzone::local(instant)), date);
    }

    // The year is not zero-padded to four digits.
    void dateIsoWritesTheYearPlainly() {
        QCOMPARE(dateIso(QDate(987, 1, 2)), QStringLiteral("987-01-02"));
    }

    // The result is the written calendar date, never moved by the offset: "12:30+02:00" still
    // gives 24 July. Accepted forms are "T" or a space, hour with optional minutes and seconds, a
    // fraction with a dot or comma and at least one digit, and "Z" or ±hh with optional [:]mm.
    // Out-of-range fields, one-digit fields, a lower-case t, trailing whitespace and non-ASCII
    // digits are all rejected.
    void parseIsoDateTakesRealDatesAndTimes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date"); // invalid: not a date
        const QDate d(2022, 7, 24);
        QTest::newRow("date") << "2022-07-24" << d;
        QTest::newRow("last minute") << "2022-07-24T23:59" << d;
        QTest::newRow("space and seconds") << "2022-07-24 00:00:59" << d;
        QTest::newRow("fraction and UTC") << "2022-07-24T12:30:15.250Z" << d;
        QTest::newRow("offset") << "2022-07-24T12:30+02:00" << d;
        QTest::newRow("hour 24") << "2022-07-24T24:30" << QDate();
        QTest::newRow("hour 24 sharp") << "2022-07-24T24:00" << QDate();
        QTest::newRow("minute 60") << "2022-07-24T23:60" << QDate();
        QTest::newRow("second 60") << "2022-07-24T23:59:60" << QDate();
        QTest::newRow("hour 99") << "2022-07-24T99:00" << QDate();
        QTest::newRow("no such day") << "2025-02-30" << QDate();
        QTest::newRow("one-digit month") << "2025-3-07" << QDate();
        QTest::newRow("trailing break") << "2025-01-01\n" << QDate();
        QTest::newRow("words") << "soon" << QDate();
        QTest::newRow("hour only") << "2022-07-24T12" << d;
        QTest::newRow("hour and UTC") << "2022-07-24 12Z" << d;
        QTest::newRow("offset without colon") << "2022-07-24T12:30+0200" << d;
        QTest::newRow("offset hours only") << "2022-07-24T12:30-05" << d;
        QTest::newRow("decimal comma") << "2022-07-24T12:30:15,5" << d;
        QTest::newRow("fraction without digits") << "2022-07-24T12:30:15." << QDate();
        QTest::newRow("offset cut short") << "2022-07-24T12:30+02:" << QDate();
        QTest::newRow("offset of three digits") << "2022-07-24T12:30+021" << QDate();
        QTest::newRow("separator without time") << "2022-07-24T" << QDate();
        QTest::newRow("one minute digit") << "2022-07-24T12:3" << QDate();
        QTest::newRow("lower-case t") << "2022-07-24t12:30" << QDate();
        QTest::newRow("trailing space") << "2022-07-24T12:30Z " << QDate();
        // The first digit is a full-width two, which must not count as an ASCII digit.
        QTest::newRow("wide digits") << QString::fromUtf8("\uFF12022-07-24") << QDate();
        QTest::newRow("short") << "2022-07-2" << QDate();
        QTest::newRow("slashes") << "2022/07/24" << QDate();
    }
    void parseIsoDateTakesRealDatesAndTimes() {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QCOMPARE(parseIsoDate(text).value_or(QDate()), date);
    }

    // The count is b minus a in calendar days, with times ignored. Unparsable or impossible input
    // on either side gives 0 rather than an error.
    void daysBetweenCountsCalendarDays_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("days");
        QTest::newRow("forward") << "2025-01-01"
                                 << "2025-01-31" << 30;
        QTest::newRow("backward") << "2025-01-31"
                                  << "2025-01-01" << -30;
        QTest::newRow("same") << "2025-01-01"
                              << "2025-01-01" << 0;
        QTest::newRow("with time") << "2025-01-01T23:00:00"
                                   << "2025-01-02" << 1;
        QTest::newRow("leap year") << "2024-02-28"
                                   << "2024-03-01" << 2;
        // Days of 23 and 25 hours, in Berlin and in Santiago (where midnight is skipped or
        // repeated), are still one day each.
        QTest::newRow("into summer time") << "2025-03-30"
                                          << "2025-03-31" << 1;
        QTest::newRow("across summer time") << "2025-03-29"
                                            << "2025-03-31" << 2;
        QTest::newRow("out of summer time") << "2025-10-26"
                                            << "2025-10-27" << 1;
        // The Santiago rows count one day each even though the local midnight is skipped or
        // repeated.
        QTest::newRow("onto a day without midnight") << "2027-09-04"
                                                     << "2027-09-05" << 1;
        QTest::newRow("from a day without midnight") << "2027-09-05"
                                                     << "2027-09-06" << 1;
        QTest::newRow("over a repeated midnight") << "2027-04-03"
                                                  << "2027-04-05" << 2;
        QTest::newRow("unparsable a") << "soon"
                                      << "2025-01-01" << 0;
        QTest::newRow("unparsable b") << "2025-01-01"
                                      << "" << 0;
        // Hour 24 is rejected by parseIsoDate, so the whole count falls back to 0.
        QTest::newRow("impossible time") << "2022-07-24T24:30"
                                         << "2022-07-26" << 0;
    }
    void daysBetweenCountsCalendarDays() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, days);
        QCOMPARE(daysBetween(a, b), days);
    }

    void daysInMonth_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("days");
        QTest::newRow("leap February") << 2024 << 2 << 29;
        QTest::newRow("February") << 2025 << 2 << 28;
        // 1900 is divisible by 100 but not by 400, so its February has 28 days.
        QTest::newRow("century February") << 1900 << 2 << 28;
        QTest::newRow("April") << 2025 << 4 << 30;
        QTest::newRow("December") << 2025 << 12 << 31;
    }
    void daysInMonth() {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, days);
        // Qualified with plodwise::, because the slot's own name hides the free function.
        QCOMPARE(plodwise::daysInMonth(year, month), days);
    }

    // A skipped reading lands as far past the jump as it lies past the change, on its own date;
    // a repeated reading is its first pass.
    void atLocalResolvesEveryReading_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QDateTime>("instant");
        QTest::newRow("ordinary") << QDate(2025, 3, 10) << QTime(9, 5) << at(2025, 3, 10, 9, 5);
        QTest::newRow("midnight") << QDate(2025, 3, 10) << QTime(0, 0) << at(2025, 3, 10, 0, 0);
        QTest::newRow("last minute")
            << QDate(2025, 12, 31) << QTime(23, 59) << at(2025, 12, 31, 23, 59);
        if (testzone::is("Europe/Berlin")) {
            const QDate spring(2025, 3, 30);
            const QDate autumn(2025, 10, 26);
            // Berlin is UTC+2 in summer, so 09:00 is 07:00 UTC, and UTC+1 in winter, so 09:00 is
            // 08:00 UTC.
            QTest::newRow("summer time day") << spring << QTime(9, 0) << utc(2025, 3, 30, 7);
            QTest::newRow("winter time again") << autumn << QTime(9, 0) << utc(2025, 10, 26, 8);
            // 02:00 and 02:30 do not exist on 30 March. They resolve to 03:00 and 03:30 summer
            // time, which are 01:00 and 01:30 UTC.
            QTest::newRow("first skipped minute") << spring << QTime(2, 0) << utc(2025, 3, 30, 1);
            QTest::newRow("skipped") << spring << QTime(2, 30) << utc(2025, 3, 30, 1, 30);
            // 02:00 and 02:30 occur twice on 26 October. The summer-time pass (UTC+2) is taken,
            // giving 00:00 and 00:30 UTC.
            QTest::newRow("first repeated minute") << autumn << QTime(2, 0) << utc(2025, 10, 26, 0);
            QTest::newRow("repeated") << autumn << QTime(2, 30) << utc(2025, 10, 26, 0, 30);
            QTest::newRow("after the repeat") << autumn << QTime(3, 0) << utc(2025, 10, 26, 2);
        }
        if (testzone::is("America/Santiago")) {
            const QDate noMidnight(2027, 9, 5);
            // Midnight on 5 September is skipped, so it lands on the jump itself: 01:00 at UTC−3,
            // which is 04:00 UTC.
            QTest::newRow("midnight that never shows")
                << noMidnight << QTime(0, 0) << utc(2027, 9, 5, 4, 0);
            QTest::newRow("skipped after midnight")
                << noMidnight << QTime(0, 14)
                << QDateTime::fromMSecsSinceEpoch(1820117640000, Qt::UTC);
            // 01:00, the first reading after the jump, lands on the same instant as the skipped
            // midnight.
            QTest::newRow("first reading after the jump")
                << noMidnight << QTime(1, 0) << utc(2027, 9, 5, 4, 0);
            // 23:30 on 3 April occurs twice. The first pass is at UTC−3, giving 02:30 UTC.
            QTest::newRow("repeated late evening")
                << QDate(2027, 4, 3) << QTime(23, 30) << utc(2027, 4, 4, 2, 30);
            // Midnight after the repeat is read at UTC−4, giving 04:00 UTC.
            QTest::newRow("midnight after the repeat")
                << QDate(2027, 4, 4) << QTime(0, 0) << utc(2027, 4, 4, 4, 0);
        }
    }
    void atLocalResolvesEveryReading() {
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        QFETCH(QDateTime, instant);
        // The ManualClock set to the expected instant provides, through now(), the zone atLocal
        // resolves in.
        const ManualClock clock = testzone::clockAt(instant);
        const QDateTime zone = clock.now();
        // The answer may not depend on what the process converted before, so convert a moment
        // on each side of the change there and back first.
        for (const qint64 aside : {-kDayMs, kDayMs}) {
            const qint64 there = instant.toMSecsSinceEpoch() + aside;
            // Round-trips a moment a day away before each resolution, so any state left behind by
            // that conversion would show up as a wrong answer.
            QCOMPARE(clock.toLocal(there).toMSecsSinceEpoch(), there);
            const QDateTime resolved = atLocal(zone, date, time);
            QCOMPARE(resolved, instant);
            QCOMPARE(resolved.date(), date);
        }
    }
};

QTEST_GUILESS_MAIN(DatesTest)
#include "tst_dates.moc"
