#pragma once

#include "transfer/import_result.h"

#include <QByteArray>
#include <QList>
#include <optional>

// One door to every task-file format, for the import and export screens.
namespace plodwise::transfer {

enum class TaskFileFormat { plodwiseJson, plodwiseCsv, icalendar, todoistCsv };

// The format a file's content shows (not its name): a JSON object, BEGIN:VCALENDAR, a CSV
// header with TYPE and CONTENT (Todoist) or with title (ours). Nothing when it is none of them;
// a file too large or not UTF-8 is still recognised, so its reader can say why it refuses it.
std::optional<TaskFileFormat> detectTaskFileFormat(const QByteArray& bytes);

ImportResult readTaskFile(const QByteArray& bytes, TaskFileFormat format, const Clock& clock);
// Todoist's format is read only; asking to write it gives the Plodwise CSV.
QByteArray writeTaskFile(const QList<Task>& tasks, TaskFileFormat format, const Clock& clock);

} // namespace plodwise::transfer
