/*
 * Sorts a task list into the day's sections and derives the figures shown above them. categorize
 * walks the list once, in the order given: one-off tasks are placed by their date key against
 * today's ISO date, and repeating tasks by repeatOccursOn. A finished task lands in done only if a
 * one-off was completed today or a repeat occurs today; other finished one-offs are dropped.
 * Future one-offs are then ordered by date and split at tomorrow, and done is ordered by
 * completion time. pct and isDayComplete read the resulting lists, and pickMotivation turns the
 * counts into a message.
 */
#include "logic/task_sections.h"

#include "logic/dates.h"

#include <algorithm>
#include <cmath>

namespace plodwise {
namespace {

// The date a one-off task belongs to; empty when it has none.
const QString& dateKey(const Task& task) {
    // Static, so the returned reference stays valid after the function returns.
    static const QString none;
    if (task->dueDate)
        return *task->dueDate;
    if (task->createdDate)
        return *task->createdDate;
    return none;
}

qint64 completionStamp(const Task& task) {
    // completedAt is used first, then updatedAt, then 0, so a done task with neither stamp sorts
    // first.
    return task->completedAt.value_or(task->updatedAt.value_or(0));
}

} // namespace

bool repeatOccursOn(const Task& task, QDate day) {
    if (task->type != QLatin1String("repeat") || !task->repeat)
        return false;
    const TaskRepeat& rule = *task->repeat;
    if (rule.kind == QLatin1String("daily"))
        return true;
    if (rule.kind == QLatin1String("weekly")) {
        // The modulo turns Sunday's 7 into 0 to match the rule's 0 = Sunday numbering; Monday
        // through Saturday keep 1 to 6.
        const int weekday = day.dayOfWeek() % 7; // Qt: Monday 1 … Sunday 7
        // A weekly rule without a weekdays list matches no day.
        return rule.weekdays && rule.weekdays->contains(weekday);
    }
    if (rule.kind == QLatin1String("monthly")) {
        const int target = rule.monthDay.value_or(1);
        // A monthDay past the month's end falls on its last day: 31 in a 28-day February gives
        // min(31, 28) = 28. A value of 0 or below never matches, since day() starts at 1.
        return day.day() == std::min(target, day.daysInMonth());
    }
    return false;
}

DaySections categorize(const QList<Task>& tasks, const QDateTime& now) {
    const QDate todayDate = now.date();
    const QString todayIso = dateIso(todayDate);
    // The next calendar day, not now + 24 h, which misses on daylight-saving days.
    const QString tomorrowIso = dateIso(todayDate.addDays(1));

    DaySections s;
    QList<Task> future;
    for (const Task& task : tasks) {
        // Counts at or over the target are finished: checked 2 of target 3 is not, 3 of 3 is.
        const bool finished = task->checkedCount >= task->targetCount;
        if (task->type == QLatin1String("once")) {
            if (finished) {
                // An absent completedDate never equals today, so such a finished one-off is
                // dropped rather than shown.
                if (task->completedDate == todayIso)
                    s.done.append(task);
                continue;
            }
            const QString& key = dateKey(task);
            // An undated one-off counts as today's task.
            const QString& placed = key.isEmpty() ? todayIso : key;
            // ISO date strings compare in date order: "2024-03-09" < "2024-03-10" < "2024-11-01".
            if (placed < todayIso)
                s.overdue.append(task);
            else if (placed == todayIso)
                s.today.append(task);
            else
                future.append(task);
        } else if (task->type == QLatin1String("repeat") && repeatOccursOn(task, todayDate)) {
            (finished ? s.done : s.today).append(task);
        }
    }

    // Stable, so tasks with the same date keep the order they arrived in.
    std::stable_sort(future.begin(), future.end(),
                     [](const Task& a, const Task& b) { return dateKey(a) < dateKey(b); });
    std::stable_sort(s.done.begin(), s.done.end(), [](const Task& a, const Task& b) {
        return completionStamp(a) < completionStamp(b);
    });
    // Every task here was placed after today, so it goes to tomorrow or, when later, to upcoming.
    for (const Task& task : future) {
        const QString& key = dateKey(task);
        if (key == tomorrowIso)
            s.tomorrow.append(task);
        else if (key > tomorrowIso)
            s.upcoming.append(task);
    }
    return s;
}

int DaySections::pct() const {
    const qsizetype n = overdue.size() + today.size() + done.size();
    if (n == 0)
        return 0;
    // Rounded to the nearest percent: 1 overdue, 2 today and 3 done give 3 / 6 = 50; 2 done of 3
    // gives 66.7, shown as 67.
    return static_cast<int>(std::round(static_cast<double>(done.size()) / n * 100.0));
}

bool DaySections::isDayComplete() const {
    // A day with no tasks at all is not complete.
    return !done.isEmpty() && overdue.isEmpty() && today.isEmpty();
}

Motivation pickMotivation(int total, int done, int overdue, int completedDays, int spanDays) {
    const auto m = [](const char* emoji, QString message, const char* tier, const char* id) {
        return Motivation{QString::fromUtf8(emoji), std::move(message), QLatin1String(tier),
                          QLatin1String(id)};
    };
    // The checks run in order and the first match wins, so an empty day, then overdue work with
    // nothing done, come before any ratio.
    if (total == 0)
        return m("📝", QStringLiteral("Add a task to get started"), "start", "noneYet");
    if (overdue > 0 && done == 0)
        return m("\u26A0\uFE0F", QStringLiteral("Clear your overdue tasks first"), "go",
                 "clearOverdue");
    if (done == 0)
        return m("💪", QString::fromUtf8("Let's go \u2014 pick one and start"), "go", "letsGo");
    const double ratio = static_cast<double>(done) / total;
    if (ratio >= 1.0) {
        // A full day shows the streak only when at least 3 days are completed and none of the span
        // is missed: 4 of 4 gives "4-day streak alive"; with the streak not loaded (0, 0) it falls
        // to dayDone.
        if (completedDays >= 3 && completedDays == spanDays)
            return m("🔥",
                     QString::number(completedDays) +
                         QString::fromUtf8("-day streak alive \u2014 keep it going!"),
                     "done", "streakAlive");
        return m("🎉", QStringLiteral("Day crushed! Time to relax."), "done", "dayDone");
    }
    // Checked before the ratios, so 1 done of 10 shows firstDone rather than buildingMomentum.
    if (done == 1)
        return m("🌱", QString::fromUtf8("First one down \u2014 keep going!"), "first", "firstDone");
    // With 10 tasks: 2 done (0.2) builds momentum, 4 (0.4) hits stride, 6 (0.6) is past halfway,
    // and 8 (0.8) or more is so close.
    if (ratio < 0.3)
        return m("\u26A1", QString::fromUtf8("Building momentum\u2026"), "build",
                 "buildingMomentum");
    if (ratio < 0.5)
        return m("🚀", QStringLiteral("Hitting your stride"), "stride", "hittingStride");
    if (ratio < 0.8)
        return m("🎯", QString::fromUtf8("Past halfway \u2014 you've got this"), "half",
                 "halfwayThere");
    return m("🔥", QString::fromUtf8("So close \u2014 finish strong!"), "close", "soClose");
}

} // namespace plodwise
