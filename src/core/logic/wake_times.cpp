/*
 * Computes the delays the timers are armed with. reminderWake starts from the earliest reminderAt
 * among the tasks, and nextDayWake from the clock's next local midnight, found through atLocal.
 * Both are capped at the rule's longest wait.
 */
#include "logic/wake_times.h"

#include "logic/dates.h"

#include <algorithm>
#include <limits>

namespace plodwise {

using std::chrono::milliseconds;

std::optional<milliseconds> reminderWake(const QList<Task>& tasks, qint64 nowMs,
                                         const ReminderWakeRule& rule) {
    std::optional<qint64> earliest;
    for (const Task& task : tasks) {
        if (task->reminderAt)
            earliest =
                std::min(earliest.value_or(std::numeric_limits<qint64>::max()), *task->reminderAt);
    }
    if (!earliest)
        return std::nullopt;
    // A reminder at or before now is rechecked every dueRecheck, however long ago it fell due.
    if (*earliest <= nowMs)
        return rule.dueRecheck;
    // A reminder 90 s away with a 60 s longest gives a 60 s wait; the wake after that recomputes
    // the remaining 30 s.
    return std::min(milliseconds(*earliest - nowMs), rule.longest);
}

milliseconds nextDayWake(const Clock& clock, milliseconds longest) {
    const qint64 now = clock.nowMs();
    const QDateTime local = clock.toLocal(now);
    // The next date's 00:00 is read in the clock's own zone, so a day of 23 or 25 hours still ends
    // at the real midnight.
    const qint64 next = atLocal(local, local.date().addDays(1), QTime(0, 0)).toMSecsSinceEpoch();
    // A little past the change, so the new date is certain when the timer fires.
    return std::clamp(milliseconds(next - now + 1), milliseconds(1), longest);
}

} // namespace plodwise
