/*
 * Tests how categorize splits a task list into overdue, today, done, tomorrow and upcoming
 * sections for a given moment. It also covers how a repeat rule decides whether a task falls on a
 * date, and how the day's percentage and the motivation pick follow from section sizes. The
 * helpers in the anonymous namespace build Task values from TaskFields: once makes a one-off task
 * with a date and progress, repeat makes a rule-driven task, and finishedAt makes a task done
 * today with completion stamps. Most tests run categorize at the fixed Monday and compare section
 * ids in order. Data-driven tests pair a _data slot that declares columns and rows with a slot of
 * the same name that fetches them.
 */
#include "logic/dates.h"
#include "logic/task_sections.h"

#include "task_ids.h"
#include "test_zone.h"

#include <QTest>

using namespace plodwise;
using testzone::at;
using testzone::utc;

namespace {

// A Monday afternoon.
QDateTime monday() {
    // 10 March 2025 is a Monday, so weekday 1 matches it, "2025-03-09" is yesterday and
    // "2025-03-11" is tomorrow; at builds the moment in the test zone.
    return at(2025, 3, 10, 15, 0);
}

// Filled positionally as {id, due, checked, target, completedDate, created}. The defaults make an
// open task, 0 of 1, with no completion or creation date.
struct Once {
    qint64 id;
    std::optional<QString> due;
    qint64 checked = 0;
    qint64 target = 1;
    std::optional<QString> completedDate = {};
    std::optional<QString> created = {};
};

// Copies each Once field into TaskFields and leaves the type at its default, which categorize
// handles as a one-off task.
Task once(const Once& o) {
    TaskFields f;
    f.id = o.id;
    f.dueDate = o.due;
    f.checkedCount = o.checked;
    f.targetCount = o.target;
    f.completedDate = o.completedDate;
    f.createdDate = o.created;
    return Task(std::move(f));
}

// Sets the type to "repeat" and moves in the rule, which reads as {kind, weekdays, monthDay};
// progress defaults to 0 of 1, so the task is open.
Task repeat(qint64 id, TaskRepeat rule, qint64 checked = 0, qint64 target = 1) {
    TaskFields f;
    f.id = id;
    f.type = QStringLiteral("repeat");
    f.repeat = std::move(rule);
    f.checkedCount = checked;
    f.targetCount = target;
    return Task(std::move(f));
}

// Starts from the fields of a task due and completed on 2025-03-10 at 1 of 1, so it always lands
// in done, then sets the two stamps that order that section.
Task finishedAt(qint64 id, std::optional<qint64> completedAt, std::optional<qint64> updatedAt) {
    TaskFields f = *once({id, "2025-03-10", 1, 1, "2025-03-10"});
    f.completedAt = completedAt;
    f.updatedAt = updatedAt;
    return Task(std::move(f));
}

} // namespace

class TaskSectionsTest : public QObject {
    Q_OBJECT

private slots:
    // With no tasks the percentage must still come out as 0, and the day must not count as
    // complete; all-zero arguments give the "noneYet" motivation.
    void emptyListGivesEmptyDay() {
        const DaySections s = categorize({}, monday());
        QVERIFY(s.overdue.isEmpty() && s.today.isEmpty() && s.done.isEmpty());
        QVERIFY(s.tomorrow.isEmpty() && s.upcoming.isEmpty());
        QCOMPARE(s.pct(), 0);
        QVERIFY(!s.isDayComplete());
        QCOMPARE(pickMotivation(0, 0, 0, 0, 0).id, QStringLiteral("noneYet"));
    }

    // Each section keeps input order. Task 3 (finished yesterday) and task 7 (target reached but
    // no completedDate) appear in no section. Task 6 is done although due two days earlier,
    // because its completedDate is today. Task 8 has no due date, but it was created before today,
    // so it is overdue, while task 1, with neither date, stays in today.
    void oneOffTasksArePlacedByDateAndProgress() {
        const QList<Task> tasks = {
            once({1, std::nullopt}),                         // no date → today
            once({2, "2025-03-09"}),                         // yesterday, open → overdue
            once({3, "2025-03-09", 1, 1, "2025-03-09"}),     // finished yesterday → nowhere
            once({4, "2025-03-10", 2, 3}),                   // 2 of 3 → today
            once({5, "2025-03-10", 3, 3, "2025-03-10"}),     // target reached today → done
            once({6, "2025-03-08", 4, 3, "2025-03-10"}),     // over target, finished today
            once({7, "2025-03-10", 1, 1}),                   // reached, not yet confirmed
            once({8, std::nullopt, 0, 1, {}, "2025-03-01"}), // created earlier → overdue
            once({9, "2025-03-11"}),                         // tomorrow
        };
        const DaySections s = categorize(tasks, monday());
        QCOMPARE(ids(s.overdue), QList<qint64>({2, 8}));
        QCOMPARE(ids(s.today), QList<qint64>({1, 4}));
        QCOMPARE(ids(s.done), QList<qint64>({5, 6}));
        QCOMPARE(ids(s.tomorrow), QList<qint64>({9}));
        QVERIFY(s.upcoming.isEmpty());
    }

    // isSameObject requires the sections to refer to the very Task objects in the input list.
    void sectionsHoldTheGivenObjects() {
        const QList<Task> tasks = {once({1, std::nullopt})};
        const DaySections s = categorize(tasks, monday());
        QVERIFY(s.today.front().isSameObject(tasks.front()));
    }

    // Tomorrow and upcoming are ordered by ascending date, and equal dates keep input order. Tasks
    // 3 and 5 (the 11th) go to tomorrow. Upcoming is 2 and 4 (the 12th), then 1 (the 13th), then 6
    // (2026).
    void futureTasksSortByDateStably() {
        const QList<Task> tasks = {
            once({1, "2025-03-13"}), once({2, "2025-03-12"}), once({3, "2025-03-11"}),
            once({4, "2025-03-12"}), once({5, "2025-03-11"}), once({6, "2026-01-01"}),
        };
        const DaySections s = categorize(tasks, monday());
        QCOMPARE(ids(s.tomorrow), QList<qint64>({3, 5}));
        QCOMPARE(ids(s.upcoming), QList<qint64>({2, 4, 1, 6}));
    }

    // Repeats occurring today sit among one-off tasks in input order. Weekday 1 matches Monday,
    // weekday 2 does not, and task 6 at 2 of 2 moves to done instead.
    void todayKeepsServerOrderWithRepeatsInterleaved() {
        const QList<Task> tasks = {
            once({1, "2025-03-10"}),
            repeat(2, {QStringLiteral("daily"), {}, {}}),
            once({3, std::nullopt}),
            repeat(4, {QStringLiteral("weekly"), QList<int>{1}, {}}), // Mondays
            repeat(5, {QStringLiteral("weekly"), QList<int>{2}, {}}), // not today
            repeat(6, {QStringLiteral("daily"), {}, {}}, 2, 2),       // finished
        };
        const DaySections s = categorize(tasks, monday());
        QCOMPARE(ids(s.today), QList<qint64>({1, 2, 3, 4}));
        QCOMPARE(ids(s.done), QList<qint64>({6}));
    }

    // A type other than the default or "repeat" keeps the task out of every section, even with a
    // due date of today.
    void otherTypesAreLeftOut() {
        TaskFields f = *once({1, "2025-03-10"});
        f.type = QStringLiteral("tomorrow");
        const DaySections s = categorize({Task(f)}, monday());
        QVERIFY(s.overdue.isEmpty() && s.today.isEmpty() && s.done.isEmpty());
        QVERIFY(s.tomorrow.isEmpty() && s.upcoming.isEmpty());
    }

    // Done sorts by completedAt, falling back on updatedAt, with a task that has neither placed
    // first. Task 3 comes first, then 2 (200 from updatedAt), then 4 (200, tied, after 2 by input
    // order), then 1 (300, its updatedAt of 1 unused).
    void doneSortsByCompletionStamp() {
        const QList<Task> tasks = {
            finishedAt(1, 300, 1), finishedAt(2, std::nullopt, 200), // falls back on updatedAt
            finishedAt(3, std::nullopt, std::nullopt),               // no stamp sorts first
            finishedAt(4, 200, std::nullopt),                        // ties keep input order
        };
        QCOMPARE(ids(categorize(tasks, monday()).done), QList<qint64>({3, 2, 4, 1}));
    }

    // Today and tomorrow are calendar days of the zone, however long the day and wherever it
    // begins.
    void sectionsFollowTheLocalCalendarDay_data() {
        // Each row gives the current moment and the ISO dates expected for today, tomorrow and the
        // first upcoming day.
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("today");
        QTest::addColumn<QString>("tomorrow");
        QTest::addColumn<QString>("upcoming");
        QTest::newRow("ordinary") << monday() << "2025-03-10"
                                  << "2025-03-11"
                                  << "2025-03-12";
        QTest::newRow("year end") << at(2025, 12, 31, 23, 59) << "2025-12-31"
                                  << "2026-01-01"
                                  << "2026-01-02";
        // These rows are added only when the test zone matches, since they rely on that zone's
        // clock changes.
        if (testzone::is("Europe/Berlin")) {
            // The night before the 23-hour day: 24 hours later is already the day after.
            QTest::newRow("before spring forward") << at(2025, 3, 29, 23, 30) << "2025-03-29"
                                                   << "2025-03-30"
                                                   << "2025-03-31";
            // Early on the 25-hour day: 24 hours later is still the same day.
            QTest::newRow("fall back day") << at(2025, 10, 26, 0, 30) << "2025-10-26"
                                           << "2025-10-27"
                                           << "2025-10-28";
        }
        if (testzone::is("America/Santiago")) {
            QTest::newRow("before a day without midnight") << at(2027, 9, 4, 23, 30) << "2027-09-04"
                                                           << "2027-09-05"
                                                           << "2027-09-06";
            // This row is given in UTC so it hits exactly the first instant the row name
            // describes, which must already count as 5 September.
            QTest::newRow("first instant of a day without midnight")
                << utc(2027, 9, 5, 4) << "2027-09-05"
                << "2027-09-06"
                << "2027-09-07";
            QTest::newRow("early on a 25-hour day") << at(2027, 4, 3, 0, 30) << "2027-04-03"
                                                    << "2027-04-04"
                                                    << "2027-04-05";
            // The UTC moment selects the second pass through the repeated local hour, which must
            // still count as 3 April.
            QTest::newRow("repeated hour, second pass") << utc(2027, 4, 4, 3, 30) << "2027-04-03"
                                                        << "2027-04-04"
                                                        << "2027-04-05";
        }
    }
    void sectionsFollowTheLocalCalendarDay() {
        QFETCH(QDateTime, now);
        QFETCH(QString, today);
        QFETCH(QString, tomorrow);
        QFETCH(QString, upcoming);
        // Every task below is dated relative to the row's expected today, so the same expectations
        // hold for every row.
        const QDate day = QDate::fromString(today, Qt::ISODate);
        // dayOfWeek() runs 1 for Monday to 7 for Sunday, and % 7 maps Sunday to 0, the numbering
        // the weekly rule uses. Task 6 (the day before) must be overdue, and task 7 (finished
        // today) must be done.
        const QList<Task> tasks = {
            once({1, today}),
            once({2, tomorrow}),
            once({3, upcoming}),
            repeat(4, {QStringLiteral("weekly"), QList<int>{day.dayOfWeek() % 7}, {}}),
            repeat(5, {QStringLiteral("monthly"), {}, day.day()}),
            once({6, dateIso(day.addDays(-1))}),
            once({7, today, 1, 1, today}),
        };
        // testzone::local converts the row's moment into the test zone before categorizing, so UTC
        // rows are judged by local calendar day.
        const DaySections s = categorize(tasks, testzone::local(now));
        QCOMPARE(ids(s.overdue), QList<qint64>({6}));
        QCOMPARE(ids(s.today), QList<qint64>({1, 4, 5}));
        QCOMPARE(ids(s.done), QList<qint64>({7}));
        QCOMPARE(ids(s.tomorrow), QList<qint64>({2}));
        QCOMPARE(ids(s.upcoming), QList<qint64>({3}));
    }

    // Weekdays run 0 for Sunday to 6 for Saturday. A monthly day past the month's end falls on its
    // last day: 31 matches 30 April, 29 February 2024 and 28 February 2025, but not 30 March,
    // because March has a 31st. A missing monthDay means the 1st. Weekly with no weekdays, an
    // unknown kind, or a type other than "repeat" never occurs.
    void repeatOccursOn_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<std::optional<QList<int>>>("weekdays");
        QTest::addColumn<std::optional<int>>("monthDay");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<bool>("occurs");
        using Days = std::optional<QList<int>>;
        using Day = std::optional<int>;
        const QString r = QStringLiteral("repeat");
        QTest::newRow("daily") << r << "daily" << Days() << Day() << QDate(2025, 3, 10) << true;
        QTest::newRow("Sunday is 0")
            << r << "weekly" << Days(QList<int>{0}) << Day() << QDate(2025, 3, 9) << true;
        QTest::newRow("Saturday is 6")
            << r << "weekly" << Days(QList<int>{6}) << Day() << QDate(2025, 3, 8) << true;
        QTest::newRow("other weekday")
            << r << "weekly" << Days(QList<int>{0, 6}) << Day() << QDate(2025, 3, 10) << false;
        QTest::newRow("no weekdays")
            << r << "weekly" << Days() << Day() << QDate(2025, 3, 9) << false;
        QTest::newRow("31 on 30 April")
            << r << "monthly" << Days() << Day(31) << QDate(2025, 4, 30) << true;
        QTest::newRow("31 on 29 Feb 2024")
            << r << "monthly" << Days() << Day(31) << QDate(2024, 2, 29) << true;
        QTest::newRow("31 on 28 Feb 2025")
            << r << "monthly" << Days() << Day(31) << QDate(2025, 2, 28) << true;
        QTest::newRow("31 not on 30 March")
            << r << "monthly" << Days() << Day(31) << QDate(2025, 3, 30) << false;
        QTest::newRow("31 on 31 March")
            << r << "monthly" << Days() << Day(31) << QDate(2025, 3, 31) << true;
        QTest::newRow("absent day is 1st")
            << r << "monthly" << Days() << Day() << QDate(2025, 3, 1) << true;
        QTest::newRow("unknown kind")
            << r << "yearly" << Days() << Day() << QDate(2025, 3, 1) << false;
        QTest::newRow("not a repeat") << "once"
                                      << "daily" << Days() << Day() << QDate(2025, 3, 1) << false;
    }
    void repeatOccursOn() {
        QFETCH(QString, type);
        QFETCH(QString, kind);
        QFETCH(std::optional<QList<int>>, weekdays);
        QFETCH(std::optional<int>, monthDay);
        QFETCH(QDate, day);
        QFETCH(bool, occurs);
        TaskFields f;
        f.type = type;
        f.repeat = TaskRepeat{kind, weekdays, monthDay};
        // The namespace qualification is needed because, inside the class, the unqualified name
        // would find this slot instead of the library function.
        QCOMPARE(plodwise::repeatOccursOn(Task(f), day), occurs);
    }

    // A task typed "repeat" but with no rule still reports isRepeat, yet occurs on no day.
    void repeatWithoutRuleNeverOccurs() {
        TaskFields f;
        f.type = QStringLiteral("repeat");
        QVERIFY(Task(f).isRepeat());
        QVERIFY(!plodwise::repeatOccursOn(Task(f), QDate(2025, 3, 10)));
    }

    // The percentage is done over overdue plus today plus done, rounded to the nearest whole: 2 of
    // 4 gives 50, 1 of 3 gives 33, 2 of 3 gives 67, 1 of 8 (12.5) gives 13, and 2 of 7 gives 29.
    // The day is complete only when nothing is overdue or open.
    void progressOfTheDay_data() {
        QTest::addColumn<int>("overdue");
        QTest::addColumn<int>("open");
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("pct");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<QString>("motivation");
        QTest::newRow("half with overdue") << 1 << 1 << 2 << 50 << false << "halfwayThere";
        QTest::newRow("one of three") << 0 << 2 << 1 << 33 << false << "firstDone";
        QTest::newRow("two of three") << 0 << 1 << 2 << 67 << false << "halfwayThere";
        QTest::newRow("one of eight rounds up") << 0 << 7 << 1 << 13 << false << "firstDone";
        QTest::newRow("two of seven") << 0 << 5 << 2 << 29 << false << "buildingMomentum";
        QTest::newRow("four of five") << 0 << 1 << 4 << 80 << false << "soClose";
        QTest::newRow("all done") << 0 << 0 << 3 << 100 << true << "dayDone";
        QTest::newRow("only overdue") << 2 << 0 << 0 << 0 << false << "clearOverdue";
        QTest::newRow("nothing done") << 0 << 3 << 0 << 0 << false << "letsGo";
    }
    void progressOfTheDay() {
        QFETCH(int, overdue);
        QFETCH(int, open);
        QFETCH(int, done);
        QFETCH(int, pct);
        QFETCH(bool, complete);
        QFETCH(QString, motivation);
        QList<Task> tasks;
        qint64 id = 0;
        for (int i = 0; i < overdue; ++i)
            tasks.append(once({++id, "2025-03-01"}));
        for (int i = 0; i < open; ++i)
            tasks.append(once({++id, "2025-03-10"}));
        for (int i = 0; i < done; ++i)
            tasks.append(once({++id, "2025-03-10", 1, 1, "2025-03-10"}));
        // Tomorrow's tasks never count towards the day.
        tasks.append(once({++id, "2025-03-11"}));
        const DaySections s = categorize(tasks, monday());
        QCOMPARE(s.pct(), pct);
        QCOMPARE(s.isDayComplete(), complete);
        // Total is built the same way the percentage's denominator is. The streak arguments are
        // zero, so no streak message can be picked.
        const int total = int(s.overdue.size() + s.today.size() + s.done.size());
        QCOMPARE(pickMotivation(total, int(s.done.size()), int(s.overdue.size()), 0, 0).id,
                 motivation);
    }

    void motivationRules_data() {
        // The row names number the rules. Overdue work with nothing done gives clearOverdue, but
        // one done with overdue left gives firstDone. All done with 5 completed days in a 5-day
        // span gives streakAlive, whereas 5 of 6 or a 2-day run falls back to dayDone. With 5
        // tasks, 2, 3 and 4 done step through stride, half and close.
        QTest::addColumn<QList<int>>("args"); // total, done, overdue, completedDays, spanDays
        QTest::addColumn<QString>("emoji");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("tier");
        QTest::addColumn<QString>("id");
        QTest::newRow("1") << QList<int>{0, 0, 0, 0, 0} << "📝"
                           << "Add a task to get started"
                           << "start"
                           << "noneYet";
        QTest::newRow("2") << QList<int>{3, 0, 1, 0, 0} << "\u26A0\uFE0F"
                           << "Clear your overdue tasks first"
                           << "go"
                           << "clearOverdue";
        QTest::newRow("3") << QList<int>{3, 0, 0, 0, 0} << "💪"
                           << "Let's go \u2014 pick one and start"
                           << "go"
                           << "letsGo";
        QTest::newRow("4") << QList<int>{1, 1, 0, 5, 5} << "🔥"
                           << "5-day streak alive \u2014 keep it going!"
                           << "done"
                           << "streakAlive";
        QTest::newRow("5: day missed") << QList<int>{1, 1, 0, 5, 6} << "🎉"
                                       << "Day crushed! Time to relax."
                                       << "done"
                                       << "dayDone";
        QTest::newRow("5: too short") << QList<int>{1, 1, 0, 2, 2} << "🎉"
                                      << "Day crushed! Time to relax."
                                      << "done"
                                      << "dayDone";
        QTest::newRow("6") << QList<int>{3, 1, 1, 0, 0} << "🌱"
                           << "First one down \u2014 keep going!"
                           << "first"
                           << "firstDone";
        QTest::newRow("7") << QList<int>{7, 2, 0, 0, 0} << "\u26A1"
                           << "Building momentum\u2026"
                           << "build"
                           << "buildingMomentum";
        QTest::newRow("8") << QList<int>{5, 2, 0, 0, 0} << "🚀"
                           << "Hitting your stride"
                           << "stride"
                           << "hittingStride";
        QTest::newRow("9") << QList<int>{5, 3, 0, 0, 0} << "🎯"
                           << "Past halfway \u2014 you've got this"
                           << "half"
                           << "halfwayThere";
        QTest::newRow("10") << QList<int>{5, 4, 0, 0, 0} << "🔥"
                            << "So close \u2014 finish strong!"
                            << "close"
                            << "soClose";
    }
    void motivationRules() {
        QFETCH(QList<int>, args);
        QFETCH(QString, emoji);
        QFETCH(QString, message);
        QFETCH(QString, tier);
        QFETCH(QString, id);
        // args is read by position, following the column comment: total, done, overdue,
        // completedDays, spanDays.
        const Motivation m = pickMotivation(args[0], args[1], args[2], args[3], args[4]);
        // The extra parentheses keep the commas of the braced Motivation from splitting the
        // macro's arguments; all four fields are compared at once.
        QCOMPARE(m, (Motivation{emoji, message, tier, id}));
    }
};

// Runs every slot without a GUI application; the moc include is needed because the Q_OBJECT class
// is declared in this source file.
QTEST_GUILESS_MAIN(TaskSectionsTest)
#include "tst_task_sections.moc"
