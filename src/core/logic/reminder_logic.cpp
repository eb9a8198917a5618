/*
 * Converts between a reminder's "H:MM"/"HH:MM" time of day and epoch-millisecond instants, and
 * builds the text of a reminder notification. Every entry point first passes the text through
 * parseHHMM. computeReminderAt places a parsed time on a given calendar date through atLocal.
 * nextRepeatReminderAtTime walks forward day by day from the clock's local today, tests each day
 * against the repeat rule with qualifies, and keeps the first instant more than the margin past
 * now. nextReminderOf feeds it a task's stored time of day, falling back to its reminderAt and
 * then to the current time, and every local conversion goes through the injected Clock.
 */
#include "logic/reminder_logic.h"

#include "logic/dates.h"

#include <algorithm>

namespace plodwise {
namespace {

// Keeps a reminder ringing right now from being scheduled again for the same minute.
constexpr qint64 kRescheduleMarginMs = 30'000;
// Today plus 366 more days, so any yearly gap is covered; a rule no day satisfies (weekly with an
// empty list) stops after this many tries with nothing.
constexpr int kCandidateDays = 367;

// "H:MM" or "HH:MM", scanned by hand (no regular expression engine at start).
std::optional<QTime> parseHHMM(const QString& hhmm) {
    // Yields 0–9, or -1 for a non-digit or an index past the end, so the checks below need no
    // separate bounds test.
    const auto digit = [&hhmm](qsizetype i) {
        return i < hhmm.size() && hhmm[i] >= u'0' && hhmm[i] <= u'9' ? hhmm[i].unicode() - u'0'
                                                                     : -1;
    };
    const qsizetype colon = hhmm.indexOf(u':');
    // The colon must sit at index 1 or 2 with exactly two characters after it: "9:05" passes
    // (colon 1, size 4), while "009:05" and "9:5" are rejected.
    if (colon < 1 || colon > 2 || hhmm.size() != colon + 3)
        return std::nullopt;
    int hour = 0;
    for (qsizetype i = 0; i < colon; ++i) {
        if (digit(i) < 0)
            return std::nullopt;
        hour = hour * 10 + digit(i);
    }
    if (digit(colon + 1) < 0 || digit(colon + 2) < 0)
        return std::nullopt;
    const int minute = digit(colon + 1) * 10 + digit(colon + 2);
    // Range check after the digits: "24:00" and "9:60" are rejected, so the QTime built below is
    // always valid.
    if (hour > 23 || minute > 59)
        return std::nullopt;
    return QTime(hour, minute);
}

// Seconds are dropped; hours and minutes go through two, as canonicalReminderHHMM formats them.
QString hhmmOf(const QDateTime& local) {
    return two(local.time().hour()) + QLatin1Char(':') + two(local.time().minute());
}

// Unknown kinds never qualify. Qt numbers Monday 1 … Sunday 7, and % 7 maps Sunday to 0 to match
// the stored 0 = Sunday weekdays. A monthly day past the month's end is clamped: day 31 fires on
// the 28th of a 28-day February, and a missing monthDay means the 1st.
bool qualifies(const QString& kind, std::optional<int> monthDay,
               const std::optional<QList<int>>& weekdays, QDate day) {
    if (kind == QLatin1String("daily"))
        return true;
    if (kind == QLatin1String("weekly"))
        return weekdays && weekdays->contains(day.dayOfWeek() % 7);
    if (kind == QLatin1String("monthly"))
        return day.day() == std::min(monthDay.value_or(1), day.daysInMonth());
    return false;
}

} // namespace

std::optional<qint64> computeReminderAt(const QDateTime& day, const QString& hhmm) {
    const auto time = parseHHMM(hhmm);
    if (!time)
        return std::nullopt;
    // Only the calendar date of `day`, and what atLocal reads from it, is used; its time of day is
    // replaced.
    return atLocal(day, day.date(), *time).toMSecsSinceEpoch();
}

std::optional<qint64> nextRepeatReminderAt(const QString& kind, std::optional<int> monthDay,
                                           qint64 fromMs, const std::optional<QList<int>>& weekdays,
                                           const Clock& clock) {
    // The time of day of `fromMs` is reduced to minutes, so 09:05:40 searches for 09:05.
    return nextRepeatReminderAtTime(kind, monthDay, hhmmOf(clock.toLocal(fromMs)), weekdays, clock);
}

std::optional<qint64> nextRepeatReminderAtTime(const QString& kind, std::optional<int> monthDay,
                                               const QString& hhmm,
                                               const std::optional<QList<int>>& weekdays,
                                               const Clock& clock) {
    // Validated once up front, so an invalid time returns at once instead of running all 367 days.
    if (!parseHHMM(hhmm))
        return std::nullopt;
    const qint64 nowMs = clock.nowMs();
    const QDateTime now = clock.toLocal(nowMs);
    // Day 0 is today, and its occurrence counts only if it is more than 30 s ahead: at 09:00:10
    // with "09:00", today is skipped and tomorrow's 09:00 is returned.
    for (int i = 0; i < kCandidateDays; ++i) {
        const QDate candidate = now.date().addDays(i);
        if (!qualifies(kind, monthDay, weekdays, candidate))
            continue;
        // Each candidate day is anchored at its local midnight before the time of day is placed on
        // it.
        const auto at = computeReminderAt(atLocal(now, candidate, QTime(0, 0)), hhmm);
        if (at && *at > nowMs + kRescheduleMarginMs)
            return at;
    }
    return std::nullopt;
}

std::optional<QString> canonicalReminderHHMM(const QString& hhmm) {
    const auto time = parseHHMM(hhmm);
    if (!time)
        return std::nullopt;
    return two(time->hour()) + QLatin1Char(':') + two(time->minute());
}

QString reminderTimeOf(const Task& task, const Clock& clock) {
    // A stored time of day wins only when it parses; a malformed one falls back to the reminderAt
    // instant.
    if (task->reminderTime) {
        if (const auto chosen = canonicalReminderHHMM(*task->reminderTime))
            return *chosen;
    }
    return formatReminderHHMM(task->reminderAt, clock);
}

std::optional<qint64> nextReminderOf(const Task& task, const Clock& clock) {
    // Both are required: the task must report itself as repeating and must carry a rule.
    if (!task.isRepeat() || !task->repeat)
        return std::nullopt;
    const TaskRepeat& rule = *task->repeat;
    QString hhmm = reminderTimeOf(task, clock);
    if (hhmm.isEmpty()) // no reminder at all: the time of day of now
        hhmm = formatReminderHHMM(clock.nowMs(), clock);
    return nextRepeatReminderAtTime(rule.kind, rule.monthDay, hhmm, rule.weekdays, clock);
}

QString defaultReminderHHMM(const Clock& clock) {
    const qint64 nowMs = clock.nowMs();
    const QDateTime now = clock.toLocal(nowMs);
    // If five minutes on crosses midnight (23:57 becomes 00:02), the default is clamped to 23:59
    // so it stays on today.
    const QDateTime later = clock.toLocal(nowMs + 5 * 60 * 1000);
    if (later.date() != now.date())
        return QStringLiteral("23:59");
    return hhmmOf(later);
}

QString formatReminderHHMM(std::optional<qint64> ms, const Clock& clock) {
    if (!ms)
        return QString();
    return hhmmOf(clock.toLocal(*ms));
}

// Three shapes: an empty list gives a bare title and empty body. One item uses its text as title
// and "Reminder · HH:MM" as body, with an empty time when `at` is absent. Several give a count
// title such as "3 reminders due" and the texts joined by commas.
ReminderMessage composeReminderMessage(const QList<ReminderItem>& items, const Clock& clock) {
    if (items.isEmpty())
        return {QStringLiteral("Reminder"), QString()};
    if (items.size() == 1)
        return {items.front().text, QString::fromUtf8("Reminder \u00B7 ") +
                                        formatReminderHHMM(items.front().at, clock)};
    QStringList texts;
    texts.reserve(items.size());
    for (const ReminderItem& item : items)
        texts.append(item.text);
    return {QString::number(items.size()) + QStringLiteral(" reminders due"),
            texts.join(QStringLiteral(", "))};
}

} // namespace plodwise
