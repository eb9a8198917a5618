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

constexpr int maxTextLength = 120;
constexpr int maxDescriptionLength = 500;
constexpr int maxTargetCount = 9;

} // namespace plodwise::server
