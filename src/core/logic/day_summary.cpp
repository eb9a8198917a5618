/*
 * Turns the task list, an optional streak and the current time into everything the home screen
 * shows of a day. summarizeDay sorts the tasks into sections through categorize, counts them and
 * fills in the progress line, the motivation and the streak tile. It then builds the visible
 * sections with shownSections. celebratesDayComplete stands apart: the caller keeps the previous
 * dayComplete and passes it in after each change of the list.
 */
#include "logic/day_summary.h"

#include "logic/dates.h"
#include "logic/streak_stats.h"

namespace plodwise {

QList<ShownSection> shownSections(const DaySections& s) {
    QList<ShownSection> out;
    // A section is kept only when it has tasks or asks to be shown empty, so an empty overdue,
    // done, tomorrow or upcoming section is dropped.
    const auto add = [&out](ShownSection section) {
        if (!section.tasks.isEmpty() || section.showEmpty)
            out.append(std::move(section));
    };
    // The order of the add calls is the order on screen: overdue, to do, done, tomorrow, upcoming.
    ShownSection overdue{SectionKind::overdue, QStringLiteral("sections.overdueTitle"), s.overdue};
    overdue.redHeader = overdue.isOverdue = overdue.showDate = true;
    add(std::move(overdue));
    ShownSection today{SectionKind::today, QStringLiteral("sections.todoTitle"), s.today};
    today.showEmpty = true;
    add(std::move(today));
    ShownSection done{SectionKind::done, QStringLiteral("sections.doneTitle"), s.done};
    done.isDoneSection = true;
    add(std::move(done));
    ShownSection tomorrow{SectionKind::tomorrow, QStringLiteral("sections.tomorrowTitle"),
                          s.tomorrow};
    tomorrow.isUpcoming = true;
    add(std::move(tomorrow));
    ShownSection upcoming{SectionKind::upcoming, QStringLiteral("sections.upcomingTitle"),
                          s.upcoming};
    upcoming.isUpcoming = upcoming.showDate = true;
    add(std::move(upcoming));
    return out;
}

DaySummary summarizeDay(const QList<Task>& tasks, const StreakData* streak, const QDateTime& now) {
    DaySummary d;
    d.sections = categorize(tasks, now);
    const DaySections& s = d.sections;
    d.overdue = int(s.overdue.size());
    d.todo = int(s.today.size());
    d.done = int(s.done.size());
    d.total = d.overdue + d.todo + d.done;
    d.pct = s.pct();
    d.dayComplete = s.isDayComplete();

    // A streak with no start date leaves completedDays and spanDays at 0 for the motivation, while
    // the tile below still reads the same streak.
    if (streak && !streak->startDate.isEmpty()) {
        d.completedDays = streak::totalDays(*streak);
        // The + 1 counts the start day as well as today.
        d.spanDays = daysBetween(streak->startDate, dateIso(now)) + 1;
    }
    d.motivation = pickMotivation(d.total, d.done, d.overdue, d.completedDays, d.spanDays);

    // With no overdue, to-do or done task, the text without parameters is used instead of a count
    // of 0 out of 0.
    d.progress =
        d.total > 0
            ? KeyedText{QStringLiteral("hero.progressCount"),
                        {{QStringLiteral("done"), d.done}, {QStringLiteral("total"), d.total}}}
            : KeyedText{QStringLiteral("hero.progressNone"), {}};

    if (streak) {
        d.streakValue = QStringLiteral("%1/%2")
                            .arg(streak::totalDays(*streak))
                            .arg(streak::spanDays(*streak, now));
        d.streakAlive = streak::isAlive(*streak, now);
    } else {
        // An em dash fills the tile until a streak is loaded, and streakAlive stays false.
        d.streakValue = QStringLiteral("\u2014");
    }

    d.shown = shownSections(s);
    return d;
}

bool celebratesDayComplete(std::optional<bool> wasComplete, bool isComplete) {
    // An optional equals false only when it holds false, so an empty one (no earlier list) never
    // celebrates, and neither does a day that was already complete.
    return wasComplete == false && isComplete;
}

} // namespace plodwise
