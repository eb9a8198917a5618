/*
 * Works out reminder instants for the reminder popover from a task, a time of day as "HH:MM" and
 * the clock. A one-off task fires at that time on the day given by effectiveOnceBase and is
 * refused once that instant has passed. A repeating task fires at the next occurrence of its rule
 * and is always accepted. reminderRewrite then builds the full task body sent for storage.
 */
#include "logic/reminder_choice.h"

#include "logic/dates.h"
#include "logic/reminder_logic.h"

namespace plodwise {
namespace {

// Zero-padded, e.g. 7 and 5 give "07:05".
QString twoDigits(int hour, int minute) {
    return QStringLiteral("%1:%2")
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(minute, 2, 10, QLatin1Char('0'));
}

} // namespace

QString initialReminderTime(const Task& task, const Clock& clock) {
    const QString time = reminderTimeOf(task, clock);
    return time.isEmpty() ? defaultReminderHHMM(clock) : time;
}

QDateTime effectiveOnceBase(const Task& task, const Clock& clock) {
    const QDateTime now = clock.now();
    const QDateTime today = atLocal(now, now.date(), QTime(0, 0));
    // A due date that does not parse counts as none.
    const std::optional<QDate> due = task->dueDate ? parseIsoDate(*task->dueDate) : std::nullopt;
    if (!due)
        return today;
    const QDateTime dueMidnight = atLocal(now, *due, QTime(0, 0));
    // A due date of today or earlier gives today's midnight.
    return dueMidnight > today ? dueMidnight : today;
}

bool reminderTimeAllowed(const Task& task, int hour, int minute, const Clock& clock) {
    if (task.isRepeat())
        return true;
    const auto at = computeReminderAt(effectiveOnceBase(task, clock), twoDigits(hour, minute));
    // A time is refused when there is no instant or the instant is not after now.
    return at && *at > clock.nowMs();
}

std::optional<qint64> reminderFiringMs(const Task& task, const QString& hhmm, const Clock& clock) {
    if (!task.isRepeat())
        return computeReminderAt(effectiveOnceBase(task, clock), hhmm);
    // A repeating task without a rule is treated as daily; monthDay defaults to 1 and weekdays to
    // none.
    const TaskRepeat rule = task->repeat.value_or(TaskRepeat{QStringLiteral("daily"), {}, {}});
    // From the time of day itself: today's reading of it may be one the clocks skip.
    return nextRepeatReminderAtTime(rule.kind, rule.monthDay.value_or(1), hhmm,
                                    rule.weekdays.value_or(QList<int>()), clock);
}

std::optional<qint64> reminderToSet(const Task& task, const QString& hhmm, const Clock& clock) {
    const auto at = reminderFiringMs(task, hhmm, clock);
    if (at && (task.isRepeat() || *at > clock.nowMs()))
        return at;
    return std::nullopt;
}

QJsonObject reminderRewrite(const Task& task, std::optional<qint64> at) {
    QJsonObject body = task.toWriteJson();
    // No instant is written as 0, and the stored time of day is dropped with it.
    body.insert(QStringLiteral("reminderAt"), at.value_or(0));
    if (!at)
        body.remove(QStringLiteral("reminderTime"));
    return body;
}

QJsonObject reminderRewrite(const Task& task, std::optional<qint64> at, const QString& hhmm) {
    QJsonObject body = reminderRewrite(task, at);
    const auto time = canonicalReminderHHMM(hhmm);
    // The time of day is written only when there is an instant and canonicalReminderHHMM accepts
    // hhmm; otherwise any earlier one is removed.
    if (at && time)
        body.insert(QStringLiteral("reminderTime"), *time);
    else
        body.remove(QStringLiteral("reminderTime"));
    return body;
}

} // namespace plodwise
