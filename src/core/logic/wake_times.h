#pragma once

#include "models/task.h"
#include "platform/clock.h"

#include <QList>
#include <chrono>
#include <optional>

// When the program must next wake up on its own: the timers are armed for these instants
// instead of ticking, so an idle program is not woken at all.
namespace plodwise {

struct ReminderWakeRule {
    // While a reminder is already due (ringing, or held back), it is looked at this often.
    std::chrono::milliseconds dueRecheck;
    // The longest single wait. Timers count on a clock that stops while the computer sleeps
    // and ignores a wall clock that is set; this bounds how late either leaves a reminder.
    std::chrono::milliseconds longest;
};

// The wait until the list's reminders need a look: until the earliest reminder, at most
// `longest`; `dueRecheck` while one is already due; nothing when no task has a reminder.
std::optional<std::chrono::milliseconds> reminderWake(const QList<Task>& tasks, qint64 nowMs,
                                                      const ReminderWakeRule& rule);

// The wait until the next local midnight of the clock's zone (the first instant of the next
// date where clocks skip midnight), at most `longest` for the same reasons; never zero.
std::chrono::milliseconds nextDayWake(const Clock& clock, std::chrono::milliseconds longest);

} // namespace plodwise
