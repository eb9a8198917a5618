#pragma once

#include "models/task.h"

#include <QJsonObject>
#include <QString>
#include <QVariant>
#include <optional>

namespace plodwise::server {

class Row;

// A task as stored. For a repeating task checkedCount belongs to lastCheckedDate.
struct StoredTask {
    qint64 id = 0;
    QString title;
    std::optional<QString> description;
    QString type = QStringLiteral("once");
    QString createdDate;
    std::optional<QString> dueDate;
    std::optional<QString> postponedFrom;
    qint64 targetCount = 1;
    qint64 checkedCount = 0;
    std::optional<QString> completedDate;
    std::optional<QString> lastCheckedDate;
    std::optional<qint64> completedAt;
    std::optional<TaskRepeat> repeat;
    qint64 sortOrder = 0;
    qint64 updatedAt = 0;
    std::optional<qint64> reminderAt;
    // "HH:MM": the local time of day the reminder was set for; only with reminderAt.
    std::optional<QString> reminderTime;

    bool isRepeat() const { return type == QLatin1String("repeat"); }
    qint64 countOn(const QString& today) const {
        return !isRepeat() || lastCheckedDate == today ? checkedCount : 0;
    }
    bool doneOn(const QString& today) const {
        return isRepeat() ? countOn(today) >= targetCount : completedDate.has_value();
    }
    // The task as the client reads it on `today`.
    QJsonObject toJson(const QString& today) const;
    // The same, as the program's task model (for the calendar feed's writer).
    Task toTask(const QString& today) const;

    bool operator==(const StoredTask&) const = default;
};

// The statements of the tasks table, all made from one list of its columns: a new column is
// one entry there, and every read and write is by column name.
namespace taskRows {
// "SELECT … FROM tasks" with every column; add the WHERE and ORDER clauses.
const QString& select();
StoredTask read(const Row& row);
// INSERT of a new task of `userId` that returns its id.
const QString& insert();
QVariantList insertValues(const StoredTask& task, qint64 userId);
// UPDATE of every column of one task of `userId`.
const QString& update();
QVariantList updateValues(const StoredTask& task, qint64 userId);
} // namespace taskRows

} // namespace plodwise::server
