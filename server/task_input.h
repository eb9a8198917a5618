#pragma once

#include "models/task.h"

#include <QJsonObject>
#include <optional>

namespace plodwise::server {

// The members of a task body that the client may write, each validated. For the clearable
// members the outer optional says "present", the inner one the value (nothing = clear).
struct TaskChanges {
    std::optional<QString> text;
    std::optional<std::optional<QString>> description;
    std::optional<QString> type;
    std::optional<std::optional<QString>> dueDate;
    std::optional<qint64> targetCount;
    std::optional<std::optional<TaskRepeat>> repeat;
    std::optional<std::optional<qint64>> reminderAt;
    std::optional<std::optional<QString>> reminderTime; // "HH:MM"
    std::optional<qint64> sortOrder;
};

// Throws HttpError 400 naming the first member that is of the wrong type or out of range.
// Members the server owns (id, counts, completion, stamps) are ignored.
TaskChanges readTaskChanges(const QJsonObject& body);

// What an import may carry beyond a create body: the task's progress and its own dates, as
// `GET /tasks` gives them, so a restored backup looks as it did. Each member is checked for its
// form only; how they fit together is settled by the import.
struct TaskProgress {
    std::optional<QString> createdDate;
    std::optional<QString> postponedFrom;
    std::optional<qint64> checkedCount;
    std::optional<QString> lastCheckedDate;
    std::optional<QString> completedDate;
    std::optional<qint64> completedAt;
};

// Throws HttpError 400 naming the first member that is of the wrong type or out of range.
TaskProgress readTaskProgress(const QJsonObject& body);

constexpr int maxTextLength = 120;
constexpr int maxDescriptionLength = 500;
constexpr int maxTargetCount = 9;

} // namespace plodwise::server
