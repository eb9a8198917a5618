/*
 * Reads and writes tasks and repeat rules as JSON. fromJson fills a TaskFields, with defaults for
 * absent members (type "once", target 1, checked 0), and wraps it in a Task that holds it behind a
 * shared pointer to const, so copies share one record. toWriteJson emits only the members a client
 * may change; toJson starts from it and adds the id, checkedCount and the dates and stamps the
 * server keeps.
 */
#include "models/task.h"

#include "models/json_fields.h"
#include "models/parse_error.h"

#include <QJsonArray>
#include <climits>

namespace plodwise {

using namespace json;

TaskRepeat TaskRepeat::fromJson(const QJsonObject& json) {
    TaskRepeat r;
    // A rule without a kind throws "missing".
    r.kind = requiredString(json, QStringLiteral("kind"));
    r.weekdays = optIntList(json, QStringLiteral("weekdays"));
    if (const auto day = optInteger(json, QStringLiteral("monthDay"))) {
        // optInteger allows the full 64-bit range, so the value is bounded before narrowing to
        // int: 1e10 throws, while 0 or 40 pass unchanged.
        if (*day < INT_MIN || *day > INT_MAX)
            throw ParseError(QStringLiteral("monthDay"), QStringLiteral("number out of range"));
        r.monthDay = static_cast<int>(*day);
    }
    return r;
}

QJsonObject TaskRepeat::toJson() const {
    QJsonObject o{{QStringLiteral("kind"), kind}};
    if (weekdays) {
        QJsonArray days;
        for (int d : *weekdays)
            days.append(d);
        o.insert(QStringLiteral("weekdays"), days);
    }
    if (monthDay)
        o.insert(QStringLiteral("monthDay"), *monthDay);
    return o;
}

Task::Task()
    : m_fields(std::make_shared<const TaskFields>()) {}

Task::Task(TaskFields fields)
    : m_fields(std::make_shared<const TaskFields>(std::move(fields))) {}

Task Task::fromJson(const QJsonObject& json) {
    TaskFields f;
    // A task without a numeric id throws, so no task is built without one.
    f.id = requiredNumber(json, QStringLiteral("id"));
    f.text = optString(json, QStringLiteral("text")).value_or(QString());
    f.description = optString(json, QStringLiteral("description"));
    f.type = optString(json, QStringLiteral("type")).value_or(QStringLiteral("once"));
    f.createdDate = optString(json, QStringLiteral("createdDate"));
    f.dueDate = optString(json, QStringLiteral("dueDate"));
    f.postponedFromDueDate = optString(json, QStringLiteral("postponedFromDueDate"));
    // A fractional count is truncated: a targetCount of 2.5 reads as 2.
    f.targetCount = optNumber(json, QStringLiteral("targetCount")).value_or(1);
    f.checkedCount = optNumber(json, QStringLiteral("checkedCount")).value_or(0);
    f.completedDate = optString(json, QStringLiteral("completedDate"));
    f.lastCheckedDate = optString(json, QStringLiteral("lastCheckedDate"));
    f.completedAt = optNumber(json, QStringLiteral("completedAt"));
    // A bad rule throws with the inner key, such as "kind", not "repeat".
    if (const auto repeat = optObject(json, QStringLiteral("repeat")))
        f.repeat = TaskRepeat::fromJson(*repeat);
    f.sortOrder = optNumber(json, QStringLiteral("sortOrder"));
    f.updatedAt = optNumber(json, QStringLiteral("updatedAt"));
    f.reminderAt = optNumber(json, QStringLiteral("reminderAt"));
    f.reminderTime = optString(json, QStringLiteral("reminderTime"));
    return Task(std::move(f));
}

QJsonObject Task::toWriteJson() const {
    const TaskFields& f = *m_fields;
    QJsonObject o{{QStringLiteral("text"), f.text},
                  {QStringLiteral("type"), f.type},
                  {QStringLiteral("targetCount"), f.targetCount}};
    if (f.description)
        o.insert(QStringLiteral("description"), *f.description);
    if (f.dueDate)
        o.insert(QStringLiteral("dueDate"), *f.dueDate);
    if (f.repeat)
        o.insert(QStringLiteral("repeat"), f.repeat->toJson());
    if (f.reminderAt)
        o.insert(QStringLiteral("reminderAt"), *f.reminderAt);
    if (f.reminderTime)
        o.insert(QStringLiteral("reminderTime"), *f.reminderTime);
    if (f.sortOrder)
        o.insert(QStringLiteral("sortOrder"), *f.sortOrder);
    return o;
}

QJsonObject Task::toJson() const {
    const TaskFields& f = *m_fields;
    QJsonObject o = toWriteJson();
    // The id and checkedCount are added here because the write body must not carry them.
    o.insert(QStringLiteral("id"), f.id);
    o.insert(QStringLiteral("checkedCount"), f.checkedCount);
    const auto putString = [&o](const char* key, const std::optional<QString>& v) {
        if (v)
            o.insert(QLatin1String(key), *v);
    };
    const auto putNumber = [&o](const char* key, const std::optional<qint64>& v) {
        if (v)
            o.insert(QLatin1String(key), *v);
    };
    putString("createdDate", f.createdDate);
    putString("postponedFromDueDate", f.postponedFromDueDate);
    putString("completedDate", f.completedDate);
    putString("lastCheckedDate", f.lastCheckedDate);
    putNumber("completedAt", f.completedAt);
    putNumber("updatedAt", f.updatedAt);
    return o;
}

} // namespace plodwise
