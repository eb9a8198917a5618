/*
 * Checks summarizeDay, which turns a task list, an optional streak record and the current time
 * into counts, a progress text, a motivation id, a streak tile value and the ordered sections to
 * show, and also checks celebratesDayComplete. Every case builds its tasks with once, dated
 * relative to the fixed Monday kNow, so which section a task lands in depends only on its due
 * date, check counts and completion date. Each test then reads fields of the returned DaySummary
 * or its shown list.
 */
#include "berlin.h"
#include "logic/day_summary.h"

#include "task_ids.h"

#include <QTest>

using namespace plodwise;

namespace {

// A Monday.
const QDateTime kNow = berlinAt(2025, 3, 10, 9, 0);

// Builds one task due on the given date. completedDate is set to that same date only once checked
// reaches target, so once(4, "2025-03-10", 1, 1) counts as done but once(2, "2025-03-10", 1, 3)
// stays to do with one of three checks made.
Task once(qint64 id, const QString& due, qint64 checked = 0, qint64 target = 1) {
    TaskFields f;
    f.id = id;
    f.dueDate = due;
    f.checkedCount = checked;
    f.targetCount = target;
    if (checked >= target)
        f.completedDate = due;
    return Task(std::move(f));
}

// Something in every section: overdue 1, to do 2, done 1, tomorrow 1, upcoming 1.
QList<Task> everySection() {
    // Against kNow (2025-03-10): task 1 is two days past due, tasks 2 and 3 are due today and
    // unfinished, task 4 was finished today, task 5 is due the next day and task 6 four days
    // later.
    return {once(1, "2025-03-08"),       once(2, "2025-03-10", 1, 3), once(3, "2025-03-10"),
            once(4, "2025-03-10", 1, 1), once(5, "2025-03-11"),       once(6, "2025-03-14")};
}

// Fills only the start date and completed dates of StreakData and leaves every other field at its
// default.
StreakData streak(const QString& start, std::set<QString> dates) {
    StreakData s;
    s.startDate = start;
    s.completedDates = std::move(dates);
    return s;
}

// Reduces the shown sections to their kinds, in order, so a whole section order can be checked
// with one QCOMPARE.
QList<SectionKind> kinds(const QList<ShownSection>& shown) {
    QList<SectionKind> out;
    for (const ShownSection& s : shown)
        out.append(s.kind);
    return out;
}

} // namespace

class DaySummaryTest : public QObject {
    Q_OBJECT

private slots:
    // No tasks and no streak yet: nothing to count, the to-do placeholder, a dash on the tile.
    void emptyDayWithoutStreak() {
        const DaySummary d = summarizeDay({}, nullptr, kNow);
        QCOMPARE(d.total, 0);
        QCOMPARE(d.pct, 0);
        QVERIFY(!d.dayComplete);
        QCOMPARE(d.progress, (KeyedText{"hero.progressNone", {}}));
        QCOMPARE(d.motivation.id, QStringLiteral("noneYet"));
        QCOMPARE(d.streakValue, QString::fromUtf8("\u2014"));
        QVERIFY(!d.streakAlive);
        // With nothing in any other section, only the to-do section is shown, and it is flagged to
        // show its empty placeholder.
        QCOMPARE(kinds(d.shown), QList<SectionKind>{SectionKind::today});
        QVERIFY(d.shown.front().showEmpty);
        QVERIFY(d.shown.front().tasks.isEmpty());
    }

    void figuresOfABusyDay() {
        const StreakData s = streak("2025-03-07", {"2025-03-07", "2025-03-08", "2025-03-09"});
        const DaySummary d = summarizeDay(everySection(), &s, kNow);
        QCOMPARE(d.overdue, 1);
        QCOMPARE(d.todo, 2);
        QCOMPARE(d.done, 1);
        // The total is overdue 1 + to do 2 + done 1 = 4, so pct is 1 * 100 / 4 = 25.
        QCOMPARE(d.total, 4); // tomorrow and upcoming do not count
        QCOMPARE(d.pct, 25);
        QVERIFY(!d.dayComplete);
        QCOMPARE(d.progress.key, QStringLiteral("hero.progressCount"));
        QCOMPARE(d.progress.params.value("done").toInt(), 1);
        QCOMPARE(d.progress.params.value("total").toInt(), 4);
        // Three completed dates over a span from 2025-03-07 to 2025-03-10 inclusive, which is four
        // days, give the tile text "3/4" checked below.
        QCOMPARE(d.completedDays, 3);
        QCOMPARE(d.spanDays, 4);
        QCOMPARE(d.motivation.id, QStringLiteral("firstDone"));
        QCOMPARE(d.streakValue, QStringLiteral("3/4"));
        QVERIFY(!d.streakAlive); // today is not completed yet
        // Only the unfinished tasks due today, 2 and 3, are in the to-do list, in their input
        // order; the finished task 4 is not.
        QCOMPARE(ids(d.sections.today), (QList<qint64>{2, 3}));
    }

    // Every day since the start completed, today's last task done: the streak line and flame.
    void completeDayOnALiveStreak() {
        const StreakData s = streak(
            "2025-03-06", {"2025-03-06", "2025-03-07", "2025-03-08", "2025-03-09", "2025-03-10"});
        const DaySummary d = summarizeDay({once(1, "2025-03-10", 1, 1)}, &s, kNow);
        QVERIFY(d.dayComplete);
        QCOMPARE(d.pct, 100);
        QCOMPARE(d.motivation.id, QStringLiteral("streakAlive"));
        // Completed dates 03-06 through 03-10 are five days with none missing, so the message
        // counts a 5-day streak and the tile reads 5/5.
        QVERIFY(d.motivation.message.startsWith(QStringLiteral("5-day streak")));
        QCOMPARE(d.streakValue, QStringLiteral("5/5"));
        QVERIFY(d.streakAlive);
    }

    // The motivation counts a streak without a start as none; the tile counts it from today.
    void streakWithoutStartDate() {
        const StreakData s = streak("", {"2025-03-10"});
        const DaySummary d = summarizeDay({once(1, "2025-03-10", 1, 1)}, &s, kNow);
        QCOMPARE(d.completedDays, 0);
        QCOMPARE(d.spanDays, 0);
        // With the streak counted as none, a finished day falls back to the dayDone motivation.
        QCOMPARE(d.motivation.id, QStringLiteral("dayDone"));
        QCOMPARE(d.streakValue, QStringLiteral("1/1"));
    }

    void sectionsInOrderWithTheirFlags() {
        const QList<ShownSection> shown = summarizeDay(everySection(), nullptr, kNow).shown;
        QCOMPARE(kinds(shown),
                 (QList<SectionKind>{SectionKind::overdue, SectionKind::today, SectionKind::done,
                                     SectionKind::tomorrow, SectionKind::upcoming}));
        struct Flags {
            const char* title;
            bool red, overdue, upcoming, done, date, empty;
        };
        // Rows follow the section order checked just above. Only overdue has a red header; the
        // date shows for overdue and upcoming but not tomorrow; only the to-do section keeps its
        // empty placeholder.
        const Flags expected[] = {
            {"sections.overdueTitle", true, true, false, false, true, false},
            {"sections.todoTitle", false, false, false, false, false, true},
            {"sections.doneTitle", false, false, false, true, false, false},
            {"sections.tomorrowTitle", false, false, true, false, false, false},
            {"sections.upcomingTitle", false, false, true, false, true, false},
        };
        // The bound 5 matches the rows of expected; shown.at would fail if fewer sections came
        // back.
        for (int i = 0; i < 5; ++i) {
            const ShownSection& s = shown.at(i);
            const Flags& e = expected[i];
            QCOMPARE(s.titleKey, QLatin1String(e.title));
            QCOMPARE(s.redHeader, e.red);
            QCOMPARE(s.isOverdue, e.overdue);
            QCOMPARE(s.isUpcoming, e.upcoming);
            QCOMPARE(s.isDoneSection, e.done);
            QCOMPARE(s.showDate, e.date);
            QCOMPARE(s.showEmpty, e.empty);
        }
    }

    // An empty to-do list is still shown while other sections have tasks; empty others are not.
    void emptyToDoStaysOthersGo() {
        const QList<ShownSection> shown =
            summarizeDay({once(1, "2025-03-10", 1, 1), once(2, "2025-03-12")}, nullptr, kNow).shown;
        QCOMPARE(kinds(shown), (QList<SectionKind>{SectionKind::today, SectionKind::done,
                                                   SectionKind::upcoming}));
        QVERIFY(shown.front().tasks.isEmpty());
    }

    // An empty was means there was no earlier list to compare with. Only a change from false to
    // true celebrates, so opening on an already complete day does not.
    void celebration_data() {
        QTest::addColumn<std::optional<bool>>("was");
        QTest::addColumn<bool>("now");
        QTest::addColumn<bool>("celebrates");
        QTest::newRow("first list, complete") << std::optional<bool>() << true << false;
        QTest::newRow("becomes complete") << std::optional<bool>(false) << true << true;
        QTest::newRow("stays complete") << std::optional<bool>(true) << true << false;
        QTest::newRow("stays open") << std::optional<bool>(false) << false << false;
        QTest::newRow("reopened") << std::optional<bool>(true) << false << false;
    }
    void celebration() {
        QFETCH(std::optional<bool>, was);
        QFETCH(bool, now);
        QFETCH(bool, celebrates);
        QCOMPARE(celebratesDayComplete(was, now), celebrates);
    }
};

// Runs the slots with a QCoreApplication; the moc include is needed because the Q_OBJECT class is
// declared in this source file.
QTEST_GUILESS_MAIN(DaySummaryTest)
#include "tst_day_summary.moc"
