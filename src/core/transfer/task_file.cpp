/*
 * Sniffs a task file's format from its opening bytes and hands reading and writing to the reader
 * or writer for that format. JSON and iCalendar are told apart by their first characters. CSV
 * files are told apart by the names in their header. Writing falls back to the Plodwise CSV for
 * both CSV formats.
 */
#include "transfer/task_file.h"

#include "transfer/csv_text.h"
#include "transfer/ical_tasks.h"
#include "transfer/plodwise_csv.h"
#include "transfer/plodwise_json.h"
#include "transfer/todoist_csv.h"

namespace plodwise::transfer {

std::optional<TaskFileFormat> detectTaskFileFormat(const QByteArray& bytes) {
    // The first line is enough to tell; a byte-order mark and leading blanks aside.
    QByteArray head = bytes.left(4096);
    if (head.startsWith("\xEF\xBB\xBF"))
        head.remove(0, 3);
    // Trimming skips leading blank lines, so JSON that starts after whitespace is still found.
    head = head.trimmed();
    if (head.startsWith('{'))
        return TaskFileFormat::plodwiseJson;
    if (head.toUpper().startsWith("BEGIN:VCALENDAR"))
        return TaskFileFormat::icalendar;
    // Only the first line is parsed as CSV. With no newline, indexOf gives -1 and left(-1) returns
    // the whole head.
    const QList<csv::Record> first = csv::parse(QString::fromUtf8(head.left(head.indexOf('\n'))));
    if (first.isEmpty())
        return std::nullopt;
    QStringList names;
    for (const QString& name : first.first().fields)
        names << name.trimmed().toUpper();
    if (names.contains(QLatin1String("TYPE")) && names.contains(QLatin1String("CONTENT")))
        return TaskFileFormat::todoistCsv;
    if (names.contains(QLatin1String("TITLE")))
        return TaskFileFormat::plodwiseCsv;
    return std::nullopt;
}

ImportResult readTaskFile(const QByteArray& bytes, TaskFileFormat format, const Clock& clock) {
    switch (format) {
    case TaskFileFormat::plodwiseJson:
        return readPlodwiseJson(bytes, clock);
    case TaskFileFormat::plodwiseCsv:
        return readPlodwiseCsv(bytes, clock);
    case TaskFileFormat::icalendar:
        return readIcs(bytes, clock);
    case TaskFileFormat::todoistCsv:
        return readTodoistCsv(bytes, clock);
    }
    // Reached only for a value outside the enum.
    return ImportResult::refused(QStringLiteral("transfer.error.notThisFormat"));
}

QByteArray writeTaskFile(const QList<Task>& tasks, TaskFileFormat format, const Clock& clock) {
    switch (format) {
    case TaskFileFormat::plodwiseJson:
        return writePlodwiseJson(tasks);
    case TaskFileFormat::icalendar:
        return writeIcs(tasks, clock);
    case TaskFileFormat::plodwiseCsv:
    case TaskFileFormat::todoistCsv:
        break;
    }
    return writePlodwiseCsv(tasks);
}

} // namespace plodwise::transfer
