/*
 * Tests the pure helpers behind the date and time pickers and the streak calendar. These are the
 * 42-cell month grid that starts on Sunday, parsing of time text, the hours and minutes a
 * validator allows, the initial scroll of the time list, panel placement inside the window, day
 * flags and month navigation. The streak tests build a StreakMonth from StreakData and a Berlin
 * time, then pass that time again to the methods for looks and streak counts.
 */
#include "berlin.h"
#include "logic/month_grid.h"
#include "logic/picker_rules.h"
#include "logic/streak_month.h"

#include <QTest>

using namespace plodwise;
using namespace plodwise::picker;

Q_DECLARE_METATYPE(std::optional<QDate>)
Q_DECLARE_METATYPE(HourMinute)

namespace {

QDate d(int y, int m, int day) {
    return QDate(y, m, day);
}

// Accepts only times later than 14:20.
bool laterThan1420(int hour, int minute) {
    return hour > 14 || (hour == 14 && minute > 20);
}

// Both ends are included, so range(15, 23) holds nine hours.
QList<int> range(int from, int to) {
    QList<int> out;
    for (int v = from; v <= to; ++v)
        out.append(v);
    return out;
}

// Without a creation date the account date is empty, so only the start date bounds the streak
// calendar.
StreakData streakOf(const QString& start, std::set<QString> dates,
                    std::optional<QString> created = std::nullopt) {
    StreakData s;
    s.startDate = start;
    s.completedDates = std::move(dates);
    s.accountCreatedDate = std::move(created);
    return s;
}

} // namespace

class MonthGridTest : public QObject {
    Q_OBJECT

private slots:
    // The date panel shows all 42 cells; the streak calendar the leading blanks and the month.
    void monthGrid_data() {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<int>("leading");
        QTest::addColumn<int>("days");
        QTest::addColumn<QDate>("firstCell");
        QTest::addColumn<QDate>("lastCell");
        // 1 March 2025 is a Saturday, index 6 counting Sunday as 0, so the grid opens six days
        // earlier on 23 February. Day 31 sits in cell 36, which leaves five April cells ending on
        // the 5th.
        QTest::newRow("March 2025 starts on a Saturday")
            << d(2025, 3, 17) << 6 << 31 << d(2025, 2, 23) << d(2025, 4, 5);
        QTest::newRow("June 2025 starts on a Sunday")
            << d(2025, 6, 30) << 0 << 30 << d(2025, 6, 1) << d(2025, 7, 12);
        QTest::newRow("February of a leap year")
            << d(2024, 2, 29) << 4 << 29 << d(2024, 1, 28) << d(2024, 3, 9);
        // February 2026 starts on a Sunday, so there are no leading cells. Its 28 days leave 14
        // trailing cells, up to 14 March.
        QTest::newRow("February of a common year")
            << d(2026, 2, 1) << 0 << 28 << d(2026, 2, 1) << d(2026, 3, 14);
        QTest::newRow("December rolls into January")
            << d(2025, 12, 31) << 1 << 31 << d(2025, 11, 30) << d(2026, 1, 10);
    }
    void monthGrid() {
        QFETCH(QDate, day);
        QFETCH(int, leading);
        QFETCH(int, days);
        QFETCH(QDate, firstCell);
        QFETCH(QDate, lastCell);
        const MonthGrid g = plodwise::monthGrid(day);
        QCOMPARE(g.first, QDate(day.year(), day.month(), 1));
        QCOMPARE(g.leading, leading);
        QCOMPARE(g.days, days);
        QCOMPARE(g.cells.size(), 42);
        QCOMPARE(g.cells.first().date, firstCell);
        QCOMPARE(g.cells.last().date, lastCell);
        // Every cell must be the day after the one before, and only cells from leading to leading
        // + days − 1 may be in the month.
        for (int i = 0; i < 42; ++i) {
            const MonthCell& c = g.cells[i];
            QCOMPARE(c.inMonth, i >= leading && i < leading + days);
            QCOMPARE(c.date, firstCell.addDays(i)); // consecutive days
            if (c.inMonth)
                QCOMPARE(c.date.day(), i - leading + 1);
        }
        QCOMPARE(weekdayIndex(g.first), leading);
    }

    void weekdaySamplesRunSundayToSaturday() {
        for (int w = 0; w < 7; ++w) {
            QCOMPARE(weekdayIndex(weekdaySample(w)), w);
            // 7 January 2024 is a Sunday, so the samples run from the 7th to the 13th.
            QCOMPARE(weekdaySample(w), d(2024, 1, 7 + w));
        }
    }

    void readTime_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<HourMinute>("shown");
        QTest::newRow("two digits") << "14:05" << HourMinute{14, 5};
        QTest::newRow("7:5") << "7:5" << HourMinute{7, 5};
        // Text that yields no hour falls back to 09:00. A bare number such as "17" is taken as the
        // hour with minute 0.
        QTest::newRow("no colon, no number") << "abc" << HourMinute{9, 0};
        QTest::newRow("no colon, a number") << "17" << HourMinute{17, 0};
        QTest::newRow("empty") << "" << HourMinute{9, 0};
        QTest::newRow("minute missing") << "8:" << HourMinute{8, 0};
        // Values are clamped into 0–23 and 0–59 rather than rejected.
        QTest::newRow("out of range") << "25:75" << HourMinute{23, 59};
        QTest::newRow("negative") << "-3:-1" << HourMinute{0, 0};
        QTest::newRow("second colon") << "10:30:00" << HourMinute{10, 0};
    }
    void readTime() {
        QFETCH(QString, value);
        QFETCH(HourMinute, shown);
        QCOMPARE(picker::readTime(value), shown);
    }

    void offeredValuesFollowTheValidator() {
        // The second argument is the other component. With minute 10 the first hour allowed is 15,
        // because 14:10 is not later than 14:20. With minute 30 hour 14 is allowed as well.
        QCOMPARE(offeredHours(laterThan1420, 10), range(15, 23));
        // With hour 14 the minutes 21 to 59 are the ones later than 14:20.
        QCOMPARE(offeredMinutes(laterThan1420, 14), range(21, 59));
        QCOMPARE(offeredHours(laterThan1420, 30), range(14, 23));
        // Nothing acceptable: everything is offered.
        const TimeValidator never = [](int, int) {
            return false;
        };
        QCOMPARE(offeredHours(never, 0), range(0, 23));
        QCOMPARE(offeredMinutes(never, 0), range(0, 59));
    }

    void initialScrollCentresTheValue_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("offset");
        QTest::newRow("near the top stays at 0") << 2 << 24 << 0;
        // The expected offsets follow index × 36 − 102, held between 0 and count × 36 − 240 + 8.
        // Index 9 gives 222. Index 2 gives −30, which becomes 0. Index 23 of 24 gives 726, which
        // is capped at 632.
        QTest::newRow("middle") << 9 << 24 << 9 * 36 - 102;
        QTest::newRow("last hour is clamped") << 23 << 24 << 24 * 36 - 240 + 8;
        // Five rows give a cap of 180 − 240 + 8 = −52, so the offset stays at 0.
        QTest::newRow("short list never scrolls") << 4 << 5 << 0;
        QTest::newRow("value not offered") << -1 << 60 << 0;
    }
    void initialScrollCentresTheValue() {
        QFETCH(int, index);
        QFETCH(int, count);
        QFETCH(int, offset);
        QCOMPARE(initialTimeScroll(index, count), offset);
    }

    void datePanelPlacement_data() {
        QTest::addColumn<QRect>("field");
        QTest::addColumn<QRect>("panel");
        const QSize window(1000, 800);
        // The panel is 300 × 344 and sits 4 px below the field: 100 + 40 + 4 = 144.
        QTest::newRow("room below") << QRect(100, 100, 200, 40) << QRect(100, 144, 300, 344);
        QTest::newRow("near the bottom opens above")
            << QRect(100, 600, 200, 40) << QRect(100, 600 - 344 - 4, 300, 344);
        QTest::newRow("near the right edge ends 8 px from it")
            << QRect(850, 100, 120, 40) << QRect(1000 - 300 - 8, 144, 300, 344);
        QTest::newRow("no room either way is clamped to the top")
            << QRect(100, 300, 200, 200) << QRect(100, 8, 300, 344);
    }
    void datePanelPlacement() {
        QFETCH(QRect, field);
        QFETCH(QRect, panel);
        QCOMPARE(datePanelRect(field, QSize(1000, 800)).topLeft(), panel.topLeft());
        QCOMPARE(datePanelRect(field, QSize(1000, 800)).size(), panel.size());
    }

    void timePanelPlacement() {
        const QSize window(1000, 800);
        // Below the chip, centred on it.
        QCOMPARE(timePanelRect(QRect(200, 100, 30, 30), window), QRect(179, 134, 72, 240));
        // Near the bottom: above it.
        QCOMPARE(timePanelRect(QRect(200, 700, 30, 30), window), QRect(179, 456, 72, 240));
        // Near the left and right edges: kept 8 px inside.
        QCOMPARE(timePanelRect(QRect(0, 100, 30, 30), window).left(), 8);
        QCOMPARE(timePanelRect(QRect(980, 100, 20, 30), window).left(), 1000 - 72 - 8);
    }

    void dayStates() {
        const QDate min = d(2025, 3, 12);
        const QDate today = d(2025, 3, 10);
        // By the data, the first flag is set for dates before min, the second for the date that
        // equals the value, and the third for today.
        QCOMPARE(dayState(d(2025, 3, 11), min, std::nullopt, today),
                 (DayState{true, false, false}));
        QCOMPARE(dayState(d(2025, 3, 10), min, std::nullopt, today), (DayState{true, false, true}));
        QCOMPARE(dayState(min, min, min, today), (DayState{false, true, false}));
        QCOMPARE(dayState(d(2025, 4, 1), min, min, today), (DayState{false, false, false}));
    }

    void datePanelNavigation() {
        const QDate min = d(2025, 3, 12);
        // Without a value the panel opens on min's month, where it cannot go back.
        QCOMPARE(initialDateView(std::nullopt, min), d(2025, 3, 1));
        QCOMPARE(initialDateView(d(2025, 5, 20), min), d(2025, 5, 1));
        // The view cannot go back when it already shows min's month.
        QVERIFY(!canShowPreviousMonth(d(2025, 3, 1), min));
        QVERIFY(canShowPreviousMonth(d(2025, 4, 1), min));
        // Moving the month rolls the year in both directions.
        QCOMPARE(firstOfMonth(d(2025, 12, 31), 1), d(2026, 1, 1));
        QCOMPARE(firstOfMonth(d(2025, 1, 31), -1), d(2024, 12, 1));
    }

    // Opened on 20 March 2025, the account created on 10 January: back twice, then no more.
    void streakNavigationIsBoundedByStartAndNow() {
        // The creation date, 10 January, comes before the start date, 1 February. Navigation still
        // reaches January, so the earlier bound applies here.
        StreakMonth m(streakOf("2025-02-01", {}, QStringLiteral("2025-01-10")),
                      berlinAt(2025, 3, 20));
        QCOMPARE(m.view(), d(2025, 3, 1));
        QVERIFY(!m.hasNext());
        // At either bound next and previous return false and the view stays where it is.
        QVERIFY(!m.next());
        QVERIFY(m.previous());
        QCOMPARE(m.view(), d(2025, 2, 1));
        QVERIFY(m.hasNext());
        QVERIFY(m.previous());
        QCOMPARE(m.view(), d(2025, 1, 1));
        QVERIFY(!m.hasPrevious());
        QVERIFY(!m.previous());
        QVERIFY(m.next());
        QCOMPARE(m.view(), d(2025, 2, 1));
    }

    void streakStartingThisMonthHasNoNavigation() {
        const StreakMonth m(streakOf("2025-03-02", {}), berlinAt(2025, 3, 20));
        QVERIFY(!m.hasPrevious());
        QVERIFY(!m.hasNext());
        // A start that does not parse counts from now.
        const StreakMonth bad(streakOf("soon", {}), berlinAt(2025, 3, 20));
        QVERIFY(!bad.hasPrevious());
    }

    void streakNavigationRollsOverTheYear() {
        // This streak has no creation date, so November, the start month, is the first month
        // reachable.
        StreakMonth m(streakOf("2024-11-15", {}), berlinAt(2025, 1, 5));
        QVERIFY(m.previous());
        QCOMPARE(m.view(), d(2024, 12, 1));
        QVERIFY(m.previous());
        QCOMPARE(m.view(), d(2024, 11, 1));
        QVERIFY(!m.hasPrevious());
    }

    // A fixture month: created on the 4th, completed days with breaks, today (the 20th) open.
    void streakDayLooks() {
        using L = StreakDayLook;
        const std::set<QString> done{"2025-03-02", "2025-03-05", "2025-03-06",
                                     "2025-03-07", "2025-03-09", "2025-03-19"};
        const StreakMonth m(streakOf("2025-03-01", done, QStringLiteral("2025-03-04")),
                            berlinAt(2025, 3, 20, 9));
        // There is one look per day of the month shown, and day n sits at index n − 1.
        const QList<L> looks = m.looks(berlinAt(2025, 3, 20, 9));
        QCOMPARE(looks.size(), 31);
        const auto at = [&](int day) {
            return looks[day - 1];
        };
        QCOMPARE(at(1), L::muted);     // before the account existed
        QCOMPARE(at(2), L::completed); // completed wins even before the start
        QCOMPARE(at(3), L::muted);     // a break day, but before the start: muted
        QCOMPARE(at(4), L::breakDay);  // the first day, between completed days
        QCOMPARE(at(5), L::completed);
        QCOMPARE(at(8), L::breakDay);
        QCOMPARE(at(10), L::breakDay);
        QCOMPARE(at(19), L::completed);
        QCOMPARE(at(20), L::today);
        QCOMPARE(at(21), L::muted); // future
        QCOMPARE(at(31), L::muted);
        // The total counts the six completed dates. The best run is 5 to 7 March, three days.
        QCOMPARE(m.totalDays(), 6);
        // Today open, yesterday done: the current streak counts through yesterday.
        QCOMPARE(m.currentStreak(berlinAt(2025, 3, 20, 9)), 1);
        QCOMPARE(m.bestStreak(berlinAt(2025, 3, 20, 9)), 3);

        // Once today is completed it has the gold ring, and a day before the first completed
        // one after the start is plain.
        const StreakMonth later(
            streakOf("2025-03-01", {"2025-03-19", "2025-03-20"}, QStringLiteral("2025-03-03")),
            berlinAt(2025, 3, 20, 9));
        // At 21:00 today is completed, while the StreakMonth itself was built at 09:00. Looks and
        // streaks use the time passed to each call.
        const QList<L> l2 = later.looks(berlinAt(2025, 3, 20, 21));
        QCOMPARE(l2[20 - 1], L::completedToday);
        // The first completed day after the start is the 19th, so the 10th is plain rather than a
        // break day.
        QCOMPARE(l2[10 - 1], L::plain);
        // The 19th and the completed 20th make a current streak of 2.
        QCOMPARE(later.currentStreak(berlinAt(2025, 3, 20, 21)), 2);
    }
};

QTEST_MAIN(MonthGridTest)
#include "tst_month_grid.moc"
