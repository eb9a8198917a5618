#pragma once

#include "transfer/import_result.h"

#include <QByteArray>

// Reads the CSV file Todoist exports a project as (and takes as a template): a header row
// naming TYPE, CONTENT, DESCRIPTION, PRIORITY, INDENT, AUTHOR, RESPONSIBLE, DATE, DATE_LANG,
// TIMEZONE and perhaps more; rows of TYPE "task", "note" (a comment on the task above) and
// "section".
//  - A task row becomes a task: CONTENT is the title without its labels ("@name"),
//    DESCRIPTION the description, DATE is read as quick-add reads a line in the DATE_LANG
//    language when it is one of ours (else English): a day, "every …", a time of day for the
//    reminder. A DATE with anything left unread skips the task rather than guess.
//  - A note row joins the previous task's description after a blank line; one that would
//    make it too long is skipped, the task kept.
//  - Sections, priorities (other than p4, none), indents (sub-tasks become plain tasks),
//    labels, the responsible person and filled columns we do not know are listed in
//    `dropped`. AUTHOR and TIMEZONE are ignored: dates are read as local calendar dates.
// Items are the data rows numbered from 1, with the line each starts on.
namespace plodwise::transfer {

ImportResult readTodoistCsv(const QByteArray& bytes, const Clock& clock);

} // namespace plodwise::transfer
