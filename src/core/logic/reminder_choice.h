#pragma once

#include "models/task.h"
#include "platform/clock.h"

#include <QDateTime>
#include <QJsonObject>
#include <optional>

namespace plodwise {

// What the reminder popover of a task works out: the time it starts at, which times it
// accepts, and the instant a chosen time of day fires at.

// The time of day the popover starts at: the task's reminder (the time chosen for it, not a
// snoozed one), else a few minutes from now.
QString initialReminderTime(const Task& task, const Clock& clock);

// The day a one-off task's reminder falls on: its due date when that lies after today, else
// today (a task due in the past is reminded today). Local midnight of that day.
QDateTime effectiveOnceBase(const Task& task, const Clock& clock);

// Whether the time field may offer hour:minute: always for a repeating task; for any other,
// only a time still ahead on its reminder day.
bool reminderTimeAllowed(const Task& task, int hour, int minute, const Clock& clock);

// The instant a reminder at `hhmm` fires: on the one-off day, or the next occurrence of the
// task's repeat rule from today at that time. Nothing when there is none.
std::optional<qint64> reminderFiringMs(const Task& task, const QString& hhmm, const Clock& clock);

// The instant "Set" stores, or nothing when the time has passed (the user is told so).
std::optional<qint64> reminderToSet(const Task& task, const QString& hhmm, const Clock& clock);

// The full rewrite of the task with its reminder at `at`, or cleared (0) without one. Its
// chosen time of day goes with it unchanged (the next occurrence, a snooze), or is dropped
// with a cleared reminder.
QJsonObject reminderRewrite(const Task& task, std::optional<qint64> at);
// The same for a reminder the user sets at `hhmm`: the time of day is kept with the task.
QJsonObject reminderRewrite(const Task& task, std::optional<qint64> at, const QString& hhmm);

} // namespace plodwise
