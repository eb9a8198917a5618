#pragma once

#include "transfer/task_file.h"

#include <QStringList>
#include <QUrl>
#include <exception>

// What an import or export tells the user, in the current language: shared by the command
// line and the program's dialogs, so both say the same thing the same way.
namespace plodwise::transfer {

// "Plodwise JSON", "iCalendar", …
QString formatName(TaskFileFormat format);

// "line 4 (item 2)", or "item 2" for a format without lines.
QString placeText(const Position& at);
// "1–3, 7, 9" for the items of a note; the first ten runs, then an ellipsis.
QString itemRuns(const QList<Position>& where);

// One line per skipped item ("line 4 (item 2): the title is missing") and per field not kept.
QString skipLine(const SkippedItem& skipped);
QString droppedLine(const DroppedField& dropped);

// What a reading of the file found: its format, how many tasks, what was skipped and why,
// what is not kept; one line each, ending with a line break.
QString readingSummary(const QString& file, TaskFileFormat format, const ImportResult& read);

// Why a whole file was refused, or why nothing of it can be imported (a file whose every
// item was skipped); empty when it may be imported.
QString refusalText(const ImportResult& read);

// One line for a failed call to the server at `server`.
QString failureText(const std::exception_ptr& error, const QUrl& server);

// Why an import (TaskApi::importTasks) failed and what of it is stored: nothing, perhaps
// all of it (no answer came), or the first tasks of the file on an older server.
QString importFailureText(const std::exception_ptr& error, const ImportResult& read,
                          const QUrl& server);

// Whether a failed import may be sent again as it is: the server surely stored none of it.
bool nothingStored(const std::exception_ptr& error);

} // namespace plodwise::transfer
