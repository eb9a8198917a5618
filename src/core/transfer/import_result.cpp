/*
 * Holds the checks and bookkeeping that every task-file reader shares. A reader first passes the
 * raw bytes to decodeFile, which refuses the whole file for its size, a UTF-16 look or bad UTF-8,
 * and otherwise returns the text. The reader then hands each item's fields to addTask, which runs
 * checkTask and, if no rule is broken, builds the import request body with createBody. Every item
 * ends in one of two places: an ImportedTask in `tasks`, or a SkippedItem through skip. Notes
 * about fields that cannot be kept are gathered through drop, one DroppedField per field and
 * reason over the whole file.
 */
#include "transfer/import_result.h"

#include "logic/dates.h"
#include "logic/reminder_logic.h"
#include "logic/task_draft.h"

#include <QRegularExpression>
#include <algorithm>

namespace plodwise::transfer {
namespace {

// The server counts code points, the editor grapheme clusters; a text must pass both.
bool longerThan(const QString& text, int max) {
    // toUcs4 turns each surrogate pair into a single unit, so an emoji outside the Basic
    // Multilingual Plane counts once here, not twice as QString::size would count it.
    return text.toUcs4().size() > max || graphemeCount(text) > max;
}

// Only the Other_Control category is refused, so format characters such as a zero-width joiner
// pass. Newline, tab and carriage return are let through only when allowLineBreaks is set; a title
// is checked with false, so a tab in a title fails.
bool hasControl(const QString& text, bool allowLineBreaks) {
    return std::any_of(text.begin(), text.end(), [allowLineBreaks](QChar c) {
        if (allowLineBreaks && (c == u'\n' || c == u'\t' || c == u'\r'))
            return false;
        return c.category() == QChar::Other_Control;
    });
}

// The pattern fixes the exact shape and ends on \z rather than $, so "2025-03-10\n" fails. Whether
// the date exists in the calendar is left to parseIsoDate, and both checks must pass.
bool isDate(const QString& text) {
    static const QRegularExpression form(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}\z)"));
    return form.match(text).hasMatch() && parseIsoDate(text).has_value();
}

// A "repeat" task without a rule fails. Any daily rule passes. A weekly rule needs a non-empty
// list of days, each in 0…6. A monthly rule may leave out its day, but a day it gives must be in
// 1…31. Any other kind is unsupported. The CSV reader clamps out-of-range days into -1…7 and 0…32
// so that they reach these checks and fail here.
QString checkRepeat(const std::optional<TaskRepeat>& repeat) {
    if (!repeat)
        return QStringLiteral("transfer.skip.repeatMissing");
    if (repeat->kind == QLatin1String("daily"))
        return {};
    if (repeat->kind == QLatin1String("weekly")) {
        if (!repeat->weekdays || repeat->weekdays->isEmpty() ||
            std::any_of(repeat->weekdays->begin(), repeat->weekdays->end(),
                        [](int d) { return d < 0 || d > 6; }))
            return QStringLiteral("transfer.skip.repeatUnsupported");
        return {};
    }
    if (repeat->kind == QLatin1String("monthly")) {
        if (repeat->monthDay && (*repeat->monthDay < 1 || *repeat->monthDay > 31))
            return QStringLiteral("transfer.skip.repeatUnsupported");
        return {};
    }
    return QStringLiteral("transfer.skip.repeatUnsupported");
}

} // namespace

// Only the error fields are set and every list stays empty, so ok() is false.
ImportResult ImportResult::refused(const QString& key, const QString& detail) {
    ImportResult r;
    r.errorKey = key;
    r.errorDetail = detail;
    return r;
}

// Notes are merged by the pair (field, reason). A position is added only when it differs from the
// last one recorded, so an item that carries the same field twice is listed once. For example,
// PRIORITY seen in items 2, 2 and 5 gives `where` = [2, 5]. Values are kept distinct over the
// whole note, in first-seen order.
void ImportResult::drop(const QString& field, const QString& reasonKey, Position where,
                        const QString& value) {
    auto it = std::find_if(dropped.begin(), dropped.end(), [&](const DroppedField& d) {
        return d.field == field && d.reasonKey == reasonKey;
    });
    if (it == dropped.end()) {
        // The new note is the last element, so `it` is pointed at it again after the append.
        dropped.append({field, reasonKey, {}, {}});
        it = dropped.end() - 1;
    }
    if (it->where.isEmpty() || !(it->where.last() == where))
        it->where.append(where);
    if (!value.isEmpty() && !it->values.contains(value))
        it->values.append(value);
}

// No merging is done here: each call adds one entry, even for the same position.
void ImportResult::skip(Position where, const QString& reasonKey, const QString& detail) {
    skipped.append({where, reasonKey, detail});
}

// Reads the lead byte to learn how many continuation bytes follow and the smallest value that
// length may encode, which catches overlong forms. For example, C0 80 decodes to 0, below 0x80, so
// the offset of C0 is returned. A stray continuation byte, or a lead byte F8–FF, falls to the
// final else.
qsizetype firstInvalidUtf8(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        char32_t value = 0;
        char32_t least = 0;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            value = c & 0x1F;
            least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            value = c & 0x0F;
            least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            value = c & 0x07;
            least = 0x10000;
        } else {
            return i;
        }
        // The sequence's last byte would sit at i + extra, so it must be below n; a sequence cut
        // off by the end of the file is refused at its lead byte.
        if (i + extra >= n)
            return i;
        for (int k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return i;
            value = (value << 6) | (p[i + k] & 0x3F);
        }
        // Surrogates (for example ED A0 80, which decodes to U+D800) and lead bytes F5–F7, which
        // decode past U+10FFFF, are refused here as well.
        if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return i;
        i += extra + 1;
    }
    return -1;
}

// Runs its checks in a fixed order: the size of the raw bytes, then the UTF-16 test, then removal
// of the UTF-8 byte-order mark, then validation. ASCII text written as UTF-16 has a zero byte
// first or second, which is what the NUL test catches.
DecodedText decodeFile(const QByteArray& bytes) {
    if (bytes.size() > kMaxFileBytes)
        return {{},
                ImportResult::refused(QStringLiteral("transfer.error.tooLarge"),
                                      QString::number(bytes.size()))};
    // UTF-16 is valid-looking garbage to a UTF-8 reader; say what it is instead.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") ||
        (bytes.size() >= 2 && (bytes[0] == '\0' || bytes[1] == '\0')))
        return {{}, ImportResult::refused(QStringLiteral("transfer.error.utf16"))};
    QByteArray body = bytes;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    const qsizetype bad = firstInvalidUtf8(body);
    if (bad >= 0) {
        const int line = int(body.left(bad).count('\n')) + 1;
        return {
            {},
            ImportResult::refused(QStringLiteral("transfer.error.notUtf8"), QString::number(line))};
    }
    // Conversion happens only after validation, so the text carries no replacement characters.
    return {QString::fromUtf8(body), std::nullopt};
}

// Returns the first rule broken, in this order, so changing the order changes which reason is
// reported. Title and description are trimmed only for the checks; the stored fields are left as
// they are. A description that is blank after trimming passes. The due date is checked only for a
// one-off.
QString checkTask(const TaskFields& f) {
    const QString title = f.text.trimmed();
    if (title.isEmpty())
        return QStringLiteral("transfer.skip.titleMissing");
    if (longerThan(title, kMaxTitle))
        return QStringLiteral("transfer.skip.titleTooLong");
    if (hasControl(title, false))
        return QStringLiteral("transfer.skip.titleNotOneLine");
    if (f.description) {
        const QString text = f.description->trimmed();
        if (longerThan(text, kMaxDescription))
            return QStringLiteral("transfer.skip.descriptionTooLong");
        if (hasControl(text, true))
            return QStringLiteral("transfer.skip.badCharacters");
    }
    if (f.type == QLatin1String("repeat")) {
        const QString problem = checkRepeat(f.repeat);
        if (!problem.isEmpty())
            return problem;
    } else if (f.type != QLatin1String("once")) {
        return QStringLiteral("transfer.skip.unknownType");
    } else if (f.dueDate && !isDate(*f.dueDate)) {
        return QStringLiteral("transfer.skip.badDate");
    }
    if (f.targetCount < 1 || f.targetCount > kMaxTargetCount)
        return QStringLiteral("transfer.skip.badTargetCount");
    if (f.checkedCount < 0 || f.checkedCount > f.targetCount)
        return QStringLiteral("transfer.skip.badCheckedCount");
    // Pointers to the four optional dates let one loop check them all the same way; an absent date
    // passes.
    for (const auto* date :
         {&f.createdDate, &f.postponedFromDueDate, &f.completedDate, &f.lastCheckedDate}) {
        if (*date && !isDate(**date))
            return QStringLiteral("transfer.skip.badDate");
    }
    // A negative instant is refused; zero passes.
    if (f.completedAt && *f.completedAt < 0)
        return QStringLiteral("transfer.skip.badField");
    // The reminder time must already be in the form canonicalReminderHHMM gives, because nothing
    // here rewrites it.
    if ((f.reminderAt && *f.reminderAt < 0) ||
        (f.reminderTime && canonicalReminderHHMM(*f.reminderTime) != f.reminderTime))
        return QStringLiteral("transfer.skip.badReminder");
    return {};
}

// Starts from toWriteJson and then fixes up the body: the title is trimmed, sortOrder is removed,
// a description is trimmed or dropped when blank, and only one of dueDate and repeat is kept,
// chosen by the task's type.
QJsonObject createBody(const Task& task, const Clock& clock, bool* pastReminder) {
    const TaskFields& f = *task;
    QJsonObject body = task.toWriteJson();
    // Trimmed here too, so a caller that did not go through addTask still sends a trimmed title.
    body.insert(QStringLiteral("text"), f.text.trimmed());
    // Filed by the server (a new task goes on top); the reader's order is the list's order.
    body.remove(QStringLiteral("sortOrder"));
    if (f.description) {
        const QString text = f.description->trimmed();
        if (text.isEmpty())
            body.remove(QStringLiteral("description"));
        else
            body.insert(QStringLiteral("description"), text);
    }
    if (task.isRepeat())
        body.remove(QStringLiteral("dueDate"));
    else
        body.remove(QStringLiteral("repeat"));

    // The progress and the task's own dates go along, so a backup comes back as it was; the
    // import route takes them, a plain create ignores them.
    const auto putDate = [&body](const char* key, const std::optional<QString>& date) {
        if (date)
            body.insert(QLatin1String(key), *date);
    };
    putDate("createdDate", f.createdDate);
    putDate("lastCheckedDate", f.lastCheckedDate);
    // A count of zero is left out of the body.
    if (f.checkedCount > 0)
        body.insert(QStringLiteral("checkedCount"), f.checkedCount);
    // A postponement and a completion date are sent only for a one-off.
    if (!task.isRepeat()) {
        putDate("postponedFromDueDate", f.postponedFromDueDate);
        putDate("completedDate", f.completedDate);
    }
    if (f.completedAt)
        body.insert(QStringLiteral("completedAt"), *f.completedAt);

    // Both reminder fields are removed whatever toWriteJson put in; only the branches below put
    // them back, so a reminder that no longer fits is never sent.
    body.remove(QStringLiteral("reminderAt"));
    body.remove(QStringLiteral("reminderTime"));
    if (pastReminder)
        *pastReminder = false;
    // No reminderAt, or zero, means no reminder; pastReminder stays false.
    if (!f.reminderAt || *f.reminderAt == 0)
        return body;
    // The time of day comes from reminderTime, or is derived from the instant through
    // formatReminderHHMM when reminderTime is absent.
    const QString time = f.reminderTime ? *f.reminderTime : formatReminderHHMM(f.reminderAt, clock);
    // A repeating reminder moves to its next occurrence at that time. If none is found, the task
    // goes without one and no note is made.
    if (task.isRepeat()) {
        const auto next = nextRepeatReminderAtTime(f.repeat->kind, f.repeat->monthDay, time,
                                                   f.repeat->weekdays, clock);
        if (next) {
            body.insert(QStringLiteral("reminderAt"), *next);
            body.insert(QStringLiteral("reminderTime"), time);
        }
    } else if (*f.reminderAt <= clock.nowMs()) {
        // It would ring the moment the list loads.
        if (pastReminder)
            *pastReminder = true;
    } else {
        // A future one-off keeps its exact instant. An instant equal to now counts as past in the
        // branch above.
        body.insert(QStringLiteral("reminderAt"), *f.reminderAt);
        body.insert(QStringLiteral("reminderTime"), time);
    }
    return body;
}

// checkTask trims on its own, so it sees the fields as given; the title is trimmed afterwards so
// that the stored task and the body agree. A past reminder does not skip the task: it is imported
// without that reminder and gets a "reminder" note.
bool addTask(ImportResult& result, Position at, TaskFields fields, const Clock& clock) {
    const QString problem = checkTask(fields);
    if (!problem.isEmpty()) {
        result.skip(at, problem);
        return false;
    }
    fields.text = fields.text.trimmed();
    const Task task(std::move(fields));
    bool past = false;
    QJsonObject body = createBody(task, clock, &past);
    if (past)
        result.drop(QStringLiteral("reminder"), QStringLiteral("transfer.note.pastReminder"), at);
    result.tasks.append({at, task, std::move(body)});
    return true;
}

} // namespace plodwise::transfer
