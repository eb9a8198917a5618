#pragma once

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
