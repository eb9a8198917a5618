#pragma once

#include "models/task.h"
#include "platform/clock.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace plodwise {

// The instant (epoch ms) of the local time of day `hhmm` ("9:05" or "09:05") on the calendar
// date of `day`; nothing when `hhmm` is not a valid time of day.
std::optional<qint64> computeReminderAt(const QDateTime& day, const QString& hhmm);

// The next occurrence, more than 30 s after now, of a repeating reminder at the local time of
// day of `fromMs`; the search covers today and the next 366 days.
std::optional<qint64> nextRepeatReminderAt(const QString& kind, std::optional<int> monthDay,
                                           qint64 fromMs, const std::optional<QList<int>>& weekdays,
                                           const Clock& clock);

// The same next occurrence at the local time of day `hhmm`; nothing when it is not valid. A
// reading the clocks skip that day moves forward for that day only.
std::optional<qint64> nextRepeatReminderAtTime(const QString& kind, std::optional<int> monthDay,
                                               const QString& hhmm,
                                               const std::optional<QList<int>>& weekdays,
                                               const Clock& clock);

// `hhmm` written with two hour digits ("9:05" → "09:05"); nothing when it is not a valid time
// of day.
std::optional<QString> canonicalReminderHHMM(const QString& hhmm);

// The time of day a task's reminder belongs to: the chosen one the task keeps, else (a server
// that does not keep it) the local time of its reminderAt; "" without either.
QString reminderTimeOf(const Task& task, const Clock& clock);

// The occurrence after the one at hand of a repeating task's reminder, at its chosen time of
// day; nothing for a one-off task, a task without a rule, or a rule that finds no day.
std::optional<qint64> nextReminderOf(const Task& task, const Clock& clock);

// Five minutes from now as "HH:MM", or "23:59" when that is already tomorrow.
QString defaultReminderHHMM(const Clock& clock);

// The instant's local time as "HH:MM"; "" when absent.
QString formatReminderHHMM(std::optional<qint64> ms, const Clock& clock);

struct ReminderItem {
    std::optional<qint64> at;
    QString text;
};

struct ReminderMessage {
    QString title;
    QString body;

    bool operator==(const ReminderMessage&) const = default;
};

// Title and body for the reminders ringing now, in list order.
ReminderMessage composeReminderMessage(const QList<ReminderItem>& items, const Clock& clock);

} // namespace plodwise
