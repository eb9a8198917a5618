#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace plodwise {

// The rule of a repeating task.
struct TaskRepeat {
    QString kind; // "daily", "weekly" or "monthly"; anything else matches no day
    std::optional<QList<int>> weekdays; // 0 = Sunday … 6 = Saturday
    std::optional<int> monthDay;        // 1 … 31, treated as 1 when absent

    static TaskRepeat fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    bool operator==(const TaskRepeat&) const = default;
};

// The fields of a task, used to build a Task. Dates are "yyyy-MM-dd" local calendar dates.
struct TaskFields {
    qint64 id = 0;
    QString text;
    std::optional<QString> description;
    QString type = QStringLiteral("once"); // "once" or "repeat"; others pass through
    std::optional<QString> createdDate;
    std::optional<QString> dueDate;
    std::optional<QString> postponedFromDueDate;
    qint64 targetCount = 1;
    qint64 checkedCount = 0; // for a repeating task: today's count, as the server reports it
    std::optional<QString> completedDate;
    std::optional<QString> lastCheckedDate;
    std::optional<qint64> completedAt;
    std::optional<TaskRepeat> repeat;
    std::optional<qint64> sortOrder;
    std::optional<qint64> updatedAt;
    std::optional<qint64> reminderAt; // epoch milliseconds
    // The local time of day ("HH:MM") the reminder was set for. reminderAt is only the
    // occurrence at hand (a snooze or a skipped clock reading moves it); a repeating reminder
    // comes back to this time. Absent from servers that do not keep it.
    std::optional<QString> reminderTime;

    bool operator==(const TaskFields&) const = default;
};

// One line of the user's list as the server stores it. Immutable and cheap to copy: copies
// share one set of fields. To change a task, copy its fields, edit them and build a new one:
//     TaskFields f = *task; f.checkedCount = 2; Task changed(std::move(f));
class Task {
public:
    Task();
    explicit Task(TaskFields fields);

    const TaskFields& operator*() const { return *m_fields; }
    const TaskFields* operator->() const { return m_fields.get(); }

    bool isRepeat() const { return m_fields->type == QLatin1String("repeat"); }
    // True when both handles share one record (not merely equal fields).
    bool isSameObject(const Task& other) const { return m_fields == other.m_fields; }

    // Throws ParseError naming the key when a present member has the wrong JSON type.
    static Task fromJson(const QJsonObject& json);
    // The body of a full rewrite: only the members the client may change.
    QJsonObject toWriteJson() const;
    // Every present field, in the form fromJson reads.
    QJsonObject toJson() const;

    bool operator==(const Task& other) const { return *m_fields == *other.m_fields; }

private:
    std::shared_ptr<const TaskFields> m_fields;
};

} // namespace plodwise
