#include "transfer/todoist_csv.h"

#include "i18n/i18n.h"
#include "logic/dates.h"
#include "logic/quick_add.h"
#include "logic/reminder_logic.h"
#include "transfer/csv_text.h"

#include <QHash>
#include <QRegularExpression>

namespace plodwise::transfer {
namespace {

// The shared reason for labels, the responsible person and unknown filled columns.
const QString kNotKept = QStringLiteral("transfer.note.notKept");

// A task row waiting for the note rows that may follow it; readTodoistCsv's settle lambda adds it
// or discards it.
struct Pending {
    Position at;
    TaskFields fields;
    QString skipKey; // set when the task itself cannot be imported (already reported)
};

// Labels are words that start with "@" inside the task name.
QString withoutLabels(const QString& content, QStringList& labels) {
    // The lookbehind lets "@" match only at the start of the text or after whitespace, so "a@b"
    // stays in the title. A label is made of letters, digits, "_" or "-". Example: "Buy milk @home
    // @shop" gives the labels "home" and "shop" and the title "Buy milk".
    static const QRegularExpression label(QStringLiteral(R"((?<!\S)@([\p{L}\p{N}_\-]+))"));
    QString out = content;
    for (auto it = label.globalMatch(content); it.hasNext();)
        labels.append(it.next().captured(1));
    // Removing the labels leaves doubled or edge spaces; simplified() collapses them and trims the
    // ends.
    out.replace(label, QString());
    return out.simplified();
}

// The date text as a day or a rule, with its reminder; a reason when part of it is not read.
QString applyDate(const QString& date, const QString& language, TaskFields& f, const Clock& clock) {
    // Any leftover title means the parser did not take the whole date text. In that case, or when
    // it found a count part, the date is refused as a whole and no part of it is applied.
    const QuickAdd parsed = parseQuickAdd(date, language, clock);
    if (!parsed.title.isEmpty())
        return QStringLiteral("transfer.skip.dateNotUnderstood");
    for (const QuickAddPart& part : parsed.parts)
        if (part.kind == QuickAddPart::Kind::count)
            return QStringLiteral("transfer.skip.dateNotUnderstood");
    const TaskDraft& d = parsed.draft;
    const QDate today = clock.now().date();
    // A repeat gets no due date. Only weekly keeps the weekdays and only monthly keeps the month
    // day; any other frequency keeps just its kind. The reminder instant comes from
    // nextRepeatReminderAtTime with the same rule and the clock.
    if (d.type == QLatin1String("repeat")) {
        TaskRepeat rule;
        rule.kind = d.frequency;
        if (d.frequency == QLatin1String("weekly"))
            rule.weekdays = QList<int>(d.weekdays.begin(), d.weekdays.end());
        else if (d.frequency == QLatin1String("monthly"))
            rule.monthDay = d.monthDay;
        f.type = QStringLiteral("repeat");
        f.repeat = rule;
        if (d.reminderOn) {
            f.reminderTime = canonicalReminderHHMM(d.reminderTime);
            f.reminderAt = nextRepeatReminderAtTime(rule.kind, rule.monthDay, d.reminderTime,
                                                    rule.weekdays, clock);
        }
        return {};
    }
    // A one-off day is today by default, one day later for "tomorrow", or the parsed date for
    // "scheduled" when it has one. Any other type, or "scheduled" without a date, falls back to
    // today.
    QDate day = today;
    if (d.type == QLatin1String("tomorrow"))
        day = today.addDays(1);
    else if (d.type == QLatin1String("scheduled") && d.date)
        day = *d.date;
    f.dueDate = dateIso(day);
    if (d.reminderOn) {
        f.reminderTime = canonicalReminderHHMM(d.reminderTime);
        // The reminder instant is computed from noon of the chosen day, built by atLocal from the
        // clock's current time, together with the parsed reminder time.
        f.reminderAt = computeReminderAt(atLocal(clock.now(), day, QTime(12, 0)), d.reminderTime);
    }
    // An empty reason tells the caller that the date was applied.
    return {};
}

} // namespace

ImportResult readTodoistCsv(const QByteArray& bytes, const Clock& clock) {
    DecodedText decoded = decodeFile(bytes);
    if (decoded.refusal)
        return *decoded.refusal;
    const QList<csv::Record> records = csv::parse(decoded.text);
    if (records.isEmpty())
        return ImportResult::refused(QStringLiteral("transfer.error.notThisFormat"));
    const QStringList& header = records.first().fields;
    QHash<QString, int> column;
    // Because names are trimmed and upper-cased, " type " and "Type" both find TYPE. If a name
    // repeats, insert keeps its last column.
    for (int i = 0; i < header.size(); ++i)
        column.insert(header[i].trimmed().toUpper(), i);
    if (!column.contains(QStringLiteral("TYPE")) || !column.contains(QStringLiteral("CONTENT")))
        return ImportResult::refused(QStringLiteral("transfer.error.notThisFormat"));
    const int typeColumn = column.value(QStringLiteral("TYPE"));
    int taskRows = 0;
    // Task rows are counted before anything is built, so an oversized file is refused as a whole,
    // with the count as the detail. Row 0 is the header.
    for (int r = 1; r < records.size(); ++r)
        if (records[r].fields.value(typeColumn).trimmed().toLower() == QLatin1String("task"))
            ++taskRows;
    if (taskRows > kMaxTasks)
        return ImportResult::refused(QStringLiteral("transfer.error.tooManyTasks"),
                                     QString::number(taskRows));

    // These columns are either read or deliberately ignored. Any other header whose cell is filled
    // on a task row is reported as dropped under its own name.
    static const QSet<QString> known = {QStringLiteral("TYPE"),        QStringLiteral("CONTENT"),
                                        QStringLiteral("DESCRIPTION"), QStringLiteral("PRIORITY"),
                                        QStringLiteral("INDENT"),      QStringLiteral("AUTHOR"),
                                        QStringLiteral("RESPONSIBLE"), QStringLiteral("DATE"),
                                        QStringLiteral("DATE_LANG"),   QStringLiteral("TIMEZONE")};

    ImportResult result;
    std::optional<Pending> pending;
    // Adds the held task unless it carries a skipKey, which was already reported, and then clears
    // it so that a later note finds no task. It must run before each non-note item and once after
    // the loop.
    const auto settle = [&] {
        if (!pending)
            return;
        if (pending->skipKey.isEmpty())
            addTask(result, pending->at, pending->fields, clock);
        pending.reset();
    };

    for (int r = 1; r < records.size(); ++r) {
        const csv::Record& row = records[r];
        // The item number is the record index, so the first data row is item 1, and line is where
        // the record starts.
        const Position at{row.line, r};
        // A malformed row is skipped before settle runs, so a note after it still joins the held
        // task.
        if (const QString problem = csv::rowProblem(row, header.size()); !problem.isEmpty()) {
            result.skip(at, problem);
            continue;
        }
        // A column the header lacks reads as an empty string.
        const auto cell = [&](const char* name) {
            const int i = column.value(QLatin1String(name), -1);
            return i < 0 ? QString() : row.fields[i];
        };
        // Blank rows and meta rows also leave the held task open, so a note after them still
        // attaches to it.
        const QString type = cell("TYPE").trimmed().toLower();
        // Rows of nothing, and the export's view settings ("meta"), are no items.
        if ((type.isEmpty() && row.fields.join(QString()).trimmed().isEmpty()) ||
            type == QLatin1String("meta"))
            continue;

        if (type == QLatin1String("note")) {
            // A note with no task before it, or one that follows a task whose date was refused,
            // cannot attach and is skipped.
            if (!pending || !pending->skipKey.isEmpty()) {
                result.skip(at, QStringLiteral("transfer.skip.noteWithoutTask"));
                continue;
            }
            const QString note = cell("CONTENT").trimmed();
            const QString before = pending->fields.description.value_or(QString()).trimmed();
            // Example: the description "Call" and the note "Ask about rent" become "Call", a blank
            // line, then "Ask about rent".
            const QString joined = before.isEmpty() ? note : before + QStringLiteral("\n\n") + note;
            // The join is tried on a copy first, so the held task changes only when checkTask does
            // not report the description as too long. Other results of checkTask are not acted on
            // here. On overflow only the note is skipped and the task stays.
            TaskFields probe = pending->fields;
            probe.description = joined;
            if (checkTask(probe) == QLatin1String("transfer.skip.descriptionTooLong")) {
                result.skip(at, QStringLiteral("transfer.skip.descriptionTooLong"));
                continue;
            }
            pending->fields.description = joined;
            continue;
        }
        // Any row that reaches this point closes the held task, so notes join only the task
        // directly above them.
        settle();
        if (type == QLatin1String("section")) {
            result.drop(QStringLiteral("section"), QStringLiteral("transfer.note.noSections"), at,
                        cell("CONTENT").trimmed());
            continue;
        }
        if (type != QLatin1String("task")) {
            result.skip(at, QStringLiteral("transfer.skip.unknownRowType"), type);
            continue;
        }

        Pending task{at, {}, {}};
        QStringList labels;
        task.fields.text = withoutLabels(cell("CONTENT"), labels);
        for (const QString& label : labels)
            result.drop(QStringLiteral("labels"), kNotKept, at, label);
        const QString description = cell("DESCRIPTION").trimmed();
        if (!description.isEmpty())
            task.fields.description = description;
        const QString priority = cell("PRIORITY").trimmed();
        // An empty priority or "4" counts as none. Any other value, such as "1", is dropped and
        // its text kept.
        if (!priority.isEmpty() && priority != QLatin1String("4"))
            result.drop(QStringLiteral("PRIORITY"), QStringLiteral("transfer.note.noPriority"), at,
                        priority);
        const QString indent = cell("INDENT").trimmed();
        // An indent other than "1" is dropped without its value, and the task is still imported as
        // a plain task.
        if (!indent.isEmpty() && indent != QLatin1String("1"))
            result.drop(QStringLiteral("INDENT"), QStringLiteral("transfer.note.noSubtasks"), at);
        if (!cell("RESPONSIBLE").trimmed().isEmpty())
            result.drop(QStringLiteral("RESPONSIBLE"), kNotKept, at, cell("RESPONSIBLE").trimmed());
        for (int i = 0; i < header.size(); ++i) {
            const QString name = header[i].trimmed().toUpper();
            if (!known.contains(name) && !row.fields[i].trimmed().isEmpty())
                result.drop(name, kNotKept, at);
        }

        const QString date = cell("DATE").trimmed();
        if (!date.isEmpty()) {
            // DATE_LANG is lower-cased before the lookup; an unsupported or empty language reads
            // the date as English.
            QString language = cell("DATE_LANG").trimmed().toLower();
            if (!I18n::supportedCodes().contains(language))
                language = QStringLiteral("en");
            // The skip is reported at once with the date text as its detail. The task is still
            // held so that its notes are refused instead of joining an earlier task.
            task.skipKey = applyDate(date, language, task.fields, clock);
            if (!task.skipKey.isEmpty())
                result.skip(at, task.skipKey, date);
        }
        pending = std::move(task);
    }
    // The last task has no following row to close it.
    settle();
    return result;
}

} // namespace plodwise::transfer
