#include "logic/reminder_choice.h"

#include "logic/dates.h"
#include "logic/reminder_logic.h"

namespace plodwise {
namespace {

QString twoDigits(int hour, int minute) {
    return QStringLiteral("%1:%2")
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(minute, 2, 10, QLatin1Char('0'));
}

} // namespace

QString initialReminderTime(const Task& task, const Clock& clock) {
    return task->reminderAt ? formatReminderHHMM(task->reminderAt, clock)
                            : defaultReminderHHMM(clock);
}

QDateTime effectiveOnceBase(const Task& task, const Clock& clock) {
    const QDateTime now = clock.now();
    const QDateTime today = atLocal(now, now.date(), QTime(0, 0));
    const std::optional<QDate> due = task->dueDate ? parseIsoDate(*task->dueDate) : std::nullopt;
    if (!due)
        return today;
    const QDateTime dueMidnight = atLocal(now, *due, QTime(0, 0));
    return dueMidnight > today ? dueMidnight : today;
}

bool reminderTimeAllowed(const Task& task, int hour, int minute, const Clock& clock) {
    if (task.isRepeat())
        return true;
    const auto at = computeReminderAt(effectiveOnceBase(task, clock), twoDigits(hour, minute));
    return at && *at > clock.nowMs();
}

std::optional<qint64> reminderFiringMs(const Task& task, const QString& hhmm, const Clock& clock) {
    if (!task.isRepeat())
        return computeReminderAt(effectiveOnceBase(task, clock), hhmm);
    const auto first = computeReminderAt(clock.now(), hhmm);
    if (!first)
        return std::nullopt;
    const TaskRepeat rule = task->repeat.value_or(TaskRepeat{QStringLiteral("daily"), {}, {}});
    return nextRepeatReminderAt(rule.kind, rule.monthDay.value_or(1), *first,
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
    body.insert(QStringLiteral("reminderAt"), at.value_or(0));
    return body;
}

} // namespace plodwise
