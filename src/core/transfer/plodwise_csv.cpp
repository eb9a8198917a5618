/*
 * Writes and reads Plodwise's spreadsheet-style CSV. The Column enum indexes both kNames and the
 * per-row cell array, so the written column order follows the enum. Reading decodes the bytes,
 * parses them into records and maps each header name to a Column. The first column with a given
 * name feeds the data; repeated and unknown names become notes whenever a row fills them. Each row
 * then goes through fieldsOf and addTask. A cell that cannot be parsed throws BadCell out of
 * fieldsOf, and the row is skipped with that column's name.
 */
#include "transfer/plodwise_csv.h"

#include "transfer/csv_text.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>
#include <array>

namespace plodwise::transfer {
namespace {

// columnCount sizes kNames and the cell arrays, so a new column needs its name at the same place
// in kNames.
enum Column {
    title,
    description,
    type,
    dueDate,
    repeat,
    weekdays,
    monthDay,
    targetCount,
    checkedCount,
    reminderTime,
    reminderAt,
    createdDate,
    postponedFrom,
    completedDate,
    lastCheckedDate,
    completedAt,
    updatedAt,
    sortOrder,
    id,
    columnCount
};

// The names are lower case because the reader lowercases the file's header before looking it up.
const char* const kNames[columnCount] = {"title",
                                         "description",
                                         "type",
                                         "due_date",
                                         "repeat",
                                         "weekdays",
                                         "month_day",
                                         "target_count",
                                         "checked_count",
                                         "reminder_time",
                                         "reminder_at",
                                         "created_date",
                                         "postponed_from",
                                         "completed_date",
                                         "last_checked_date",
                                         "completed_at",
                                         "updated_at",
                                         "sort_order",
                                         "id"};

// The instant is written in UTC with milliseconds, for example 0 → "1970-01-01T00:00:00.000Z". A
// missing instant gives an empty cell.
QString instantText(std::optional<qint64> ms) {
    if (!ms)
        return {};
    return QDateTime::fromMSecsSinceEpoch(*ms, QTimeZone::utc()).toString(Qt::ISODateWithMs);
}

QString numberText(std::optional<qint64> n) {
    return n ? QString::number(*n) : QString();
}

// An empty cell becomes absent rather than an empty string. Callers trim date cells first; a
// description is not trimmed here, so a blank one reaches checkTask as a value.
std::optional<QString> optText(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

// Thrown for a cell that does not hold what its column needs; names the column.
struct BadCell {
    QString column;
};

// The text is trimmed, then anything toLongLong rejects ("1.5", "", a value past 64 bits) throws
// BadCell with the column's name. Blank cells must go through optNumber instead.
qint64 wholeNumber(const QString& text, Column column) {
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw BadCell{QLatin1String(kNames[column])};
    return n;
}

std::optional<qint64> optNumber(const QString& text, Column column) {
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return wholeNumber(text, column);
}

// Digits alone, with an optional minus sign, are read as epoch milliseconds. Anything else must be
// an ISO date-time with Z or an offset: "2025-03-10T09:00:00+01:00" gives the same instant as
// "2025-03-10T08:00:00.000Z".
std::optional<qint64> optInstant(const QString& text, Column column) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    static const QRegularExpression digits(QStringLiteral(R"(^-?\d+\z)"));
    if (digits.match(t).hasMatch())
        return wholeNumber(t, column);
    const QDateTime at = QDateTime::fromString(t, Qt::ISODateWithMs);
    // Without a zone the instant would depend on the machine that reads it.
    if (!at.isValid() || at.timeSpec() == Qt::LocalTime)
        throw BadCell{QLatin1String(kNames[column])};
    return at.toMSecsSinceEpoch();
}

// Blank cells take defaults: id 0, target 1, checked 0, and the type is left at TaskFields' own
// default. The weekdays and month_day cells are read only when the repeat cell is filled. Clamping
// keeps a huge number within int while still out of range, so 4294967296 becomes 7 and checkRepeat
// refuses it.
TaskFields fieldsOf(const std::array<QString, columnCount>& cell) {
    TaskFields f;
    f.id = optNumber(cell[id], id).value_or(0);
    // Only the title and the description undo the guard the writer put on them.
    f.text = csv::unguardFormula(cell[title]);
    f.description = optText(csv::unguardFormula(cell[description]));
    if (!cell[type].trimmed().isEmpty())
        f.type = cell[type].trimmed();
    f.createdDate = optText(cell[createdDate].trimmed());
    f.dueDate = optText(cell[dueDate].trimmed());
    f.postponedFromDueDate = optText(cell[postponedFrom].trimmed());
    f.targetCount = optNumber(cell[targetCount], targetCount).value_or(1);
    f.checkedCount = optNumber(cell[checkedCount], checkedCount).value_or(0);
    f.completedDate = optText(cell[completedDate].trimmed());
    f.lastCheckedDate = optText(cell[lastCheckedDate].trimmed());
    f.completedAt = optInstant(cell[completedAt], completedAt);
    if (!cell[repeat].trimmed().isEmpty()) {
        TaskRepeat rule;
        rule.kind = cell[repeat].trimmed();
        // Days are split on spaces only, so "1,3" is a single token that fails as a whole number
        // and skips the row on the weekdays column.
        const QStringList days = cell[weekdays].split(u' ', Qt::SkipEmptyParts);
        if (!days.isEmpty()) {
            QList<int> list;
            for (const QString& d : days)
                list.append(int(std::clamp<qint64>(wholeNumber(d, weekdays), -1, 7)));
            rule.weekdays = list;
        }
        if (const auto day = optNumber(cell[monthDay], monthDay))
            rule.monthDay = int(std::clamp<qint64>(*day, 0, 32));
        f.repeat = rule;
    }
    f.sortOrder = optNumber(cell[sortOrder], sortOrder);
    f.updatedAt = optInstant(cell[updatedAt], updatedAt);
    f.reminderAt = optInstant(cell[reminderAt], reminderAt);
    f.reminderTime = optText(cell[reminderTime].trimmed());
    return f;
}

} // namespace

QStringList plodwiseCsvColumns() {
    QStringList names;
    for (const char* name : kNames)
        names.append(QLatin1String(name));
    return names;
}

// Every column is written for every task, with an empty string for anything absent, so each row
// has the same width as the header.
QByteArray writePlodwiseCsv(const QList<Task>& tasks) {
    // The mark tells spreadsheets the text is UTF-8 rather than the system's code page.
    QString out = QStringLiteral("\uFEFF") + csv::record(plodwiseCsvColumns());
    for (const Task& task : tasks) {
        const TaskFields& f = *task;
        // Starts as columnCount empty strings, so indexing by Column is valid and columns left
        // untouched stay empty.
        QStringList row(columnCount);
        row[title] = csv::guardFormula(f.text);
        row[description] = csv::guardFormula(f.description.value_or(QString()));
        row[type] = f.type;
        row[dueDate] = f.dueDate.value_or(QString());
        if (f.repeat) {
            row[repeat] = f.repeat->kind;
            QStringList days;
            for (int d : f.repeat->weekdays.value_or(QList<int>()))
                days.append(QString::number(d));
            row[weekdays] = days.join(u' ');
            row[monthDay] = f.repeat->monthDay ? QString::number(*f.repeat->monthDay) : QString();
        }
        row[targetCount] = QString::number(f.targetCount);
        row[checkedCount] = QString::number(f.checkedCount);
        row[reminderTime] = f.reminderTime.value_or(QString());
        row[reminderAt] = instantText(f.reminderAt);
        row[createdDate] = f.createdDate.value_or(QString());
        row[postponedFrom] = f.postponedFromDueDate.value_or(QString());
        row[completedDate] = f.completedDate.value_or(QString());
        row[lastCheckedDate] = f.lastCheckedDate.value_or(QString());
        row[completedAt] = instantText(f.completedAt);
        row[updatedAt] = instantText(f.updatedAt);
        row[sortOrder] = numberText(f.sortOrder);
        // The id is always written, including 0.
        row[id] = QString::number(f.id);
        out += csv::record(row);
    }
    return out.toUtf8();
}

ImportResult readPlodwiseCsv(const QByteArray& bytes, const Clock& clock) {
    DecodedText decoded = decodeFile(bytes);
    if (decoded.refusal)
        return *decoded.refusal;
    const QList<csv::Record> records = csv::parse(decoded.text);
    // A file with no records at all after decoding is not taken as this format.
    if (records.isEmpty())
        return ImportResult::refused(QStringLiteral("transfer.error.notThisFormat"));

    // Which file column feeds which of ours; -1 for none.
    std::array<int, columnCount> source;
    source.fill(-1);
    QHash<int, QString> unknown;
    const QStringList& header = records.first().fields;
    for (int i = 0; i < header.size(); ++i) {
        // The lookup trims and ignores case. A second column with a known name goes to `unknown`,
        // so only the first one feeds the field.
        const int known = plodwiseCsvColumns().indexOf(header[i].trimmed().toLower());
        if (known >= 0 && source[known] < 0)
            source[known] = i;
        else
            unknown.insert(i, header[i].trimmed());
    }
    if (source[title] < 0)
        return ImportResult::refused(QStringLiteral("transfer.error.notThisFormat"));
    // The header record is not counted. The limit is applied before any row is read.
    if (records.size() - 1 > kMaxTasks)
        return ImportResult::refused(QStringLiteral("transfer.error.tooManyTasks"),
                                     QString::number(records.size() - 1));

    ImportResult result;
    for (int r = 1; r < records.size(); ++r) {
        const csv::Record& row = records[r];
        // The item number is the record's index after the header; the line comes from the parser,
        // where the row starts.
        const Position at{row.line, r};
        // A row the CSV layer finds fault with, given the header's width, is skipped whole before
        // its cells are read.
        if (const QString problem = csv::rowProblem(row, header.size()); !problem.isEmpty()) {
            result.skip(at, problem);
            continue;
        }
        std::array<QString, columnCount> cell;
        for (int c = 0; c < columnCount; ++c)
            if (source[c] >= 0)
                cell[c] = row.fields[source[c]];
        // An unknown column is noted only for rows where it holds something. Its notes are
        // recorded before the row's own check, so they stand even when the row is then skipped.
        for (auto it = unknown.cbegin(); it != unknown.cend(); ++it)
            if (!row.fields[it.key()].isEmpty())
                result.drop(it.value(), QStringLiteral("transfer.note.unknownColumn"), at);
        try {
            addTask(result, at, fieldsOf(cell), clock);
        } catch (const BadCell& bad) {
            result.skip(at, QStringLiteral("transfer.skip.badField"), bad.column);
        }
    }
    return result;
}

} // namespace plodwise::transfer
