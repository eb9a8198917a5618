#pragma once

#include "transfer/import_result.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

// Plodwise's table form: UTF-8 with a byte-order mark, CRLF, a header row, one task a row, so
// that a spreadsheet opens it as it is. Columns, every task field:
//   title, description      text (a leading = + - @ is guarded by a ', see csv_text.h)
//   type                    once | repeat
//   due_date                yyyy-MM-dd
//   repeat                  daily | weekly | monthly (empty for a one-off)
//   weekdays                0 (Sunday) … 6 (Saturday), separated by spaces: "1 3 5"
//   month_day               1 … 31
//   target_count            1 … 9
//   checked_count           0 …
//   reminder_time           HH:MM
//   reminder_at, completed_at, updated_at
//                           instants, written as UTC ISO 8601 with milliseconds
//                           ("2025-03-10T08:00:00.000Z"); read also with an offset or as
//                           epoch milliseconds
//   created_date, postponed_from, completed_date, last_checked_date   yyyy-MM-dd
//   sort_order, id          whole numbers
// Reading matches the header by name (any case, any order); only "title" is required. Rows
// are numbered by the line they start on.
namespace plodwise::transfer {

QStringList plodwiseCsvColumns();
QByteArray writePlodwiseCsv(const QList<Task>& tasks);
ImportResult readPlodwiseCsv(const QByteArray& bytes, const Clock& clock);

} // namespace plodwise::transfer
