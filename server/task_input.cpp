/*
 * Validates the JSON bodies of task writes and imports, turning each accepted member into the
 * typed fields of TaskChanges or TaskProgress and throwing HttpError 400 at the first member that
 * fails, naming it. readTaskChanges checks members in a fixed order, so the first failure in that
 * order is the one reported, and it calls readRepeat for the nested repeat rule. Text lengths are
 * counted in Unicode code points, and control characters are refused, with tab and line breaks
 * allowed only in descriptions.
 */
#include "task_input.h"

#include "http.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace plodwise::server {

namespace {

// Latest instant a reminder may name: the end of year 9999.
constexpr qint64 maxInstantMs = 253402300799999;

// Counts code points rather than UTF-16 units, so a character stored as a surrogate pair counts as
// one toward the length limits.
qsizetype characters(const QString& text) {
    return text.toUcs4().size();
}

// True when any UTF-16 unit is a control character; with allowLineBreaks, newline, carriage return
// and tab are let through, which is how a multi-line description passes while a title may not hold
// them.
bool hasControl(const QString& text, bool allowLineBreaks) {
    return std::any_of(text.begin(), text.end(), [allowLineBreaks](QChar c) {
        if (allowLineBreaks && (c == u'\n' || c == u'\t' || c == u'\r'))
            return false;
        return c.category() == QChar::Other_Control;
    });
}

// Only the members of the chosen kind are read: weekdays for weekly, monthDay for monthly, nothing
// more for daily, and members of other kinds are ignored. A weekly list such as [3, 1, 3] becomes
// [1, 3], with duplicates dropped and the rest sorted. For monthly, an absent monthDay leaves it
// unset, and the bounds 1 to 31 are passed to optionalInteger.
TaskRepeat readRepeat(const QJsonObject& object) {
    TaskRepeat repeat;
    repeat.kind = body::requiredString(object, QStringLiteral("kind"));
    if (repeat.kind != QLatin1String("daily") && repeat.kind != QLatin1String("weekly") &&
        repeat.kind != QLatin1String("monthly"))
        throw HttpError::badRequest(
            QStringLiteral("repeat.kind must be \"daily\", \"weekly\" or \"monthly\"."));
    if (repeat.kind == QLatin1String("weekly")) {
        const QJsonValue days = object.value(QStringLiteral("weekdays"));
        if (!days.isArray() || days.toArray().isEmpty())
            throw HttpError::badRequest(
                QStringLiteral("repeat.weekdays must list at least one weekday."));
        QList<int> list;
        for (const QJsonValue& day : days.toArray()) {
            // In range before the cast: a cast of a number outside it is undefined.
            const double n = day.toDouble(-1);
            if (!day.isDouble() || !(n >= 0 && n <= 6) || std::trunc(n) != n)
                throw HttpError::badRequest(
                    QStringLiteral("repeat.weekdays must hold whole numbers 0 to 6."));
            if (!list.contains(int(n)))
                list.append(int(n));
        }
        if (list.size() > 7)
            throw HttpError::badRequest(QStringLiteral("repeat.weekdays has too many days."));
        std::sort(list.begin(), list.end());
        repeat.weekdays = list;
    } else if (repeat.kind == QLatin1String("monthly")) {
        if (const auto day = body::optionalInteger(object, QStringLiteral("monthDay"), 1, 31))
            repeat.monthDay = int(*day);
    }
    return repeat;
}

} // namespace

// An absent member leaves its field empty, meaning no change. For the clearable members, presence
// is tested with contains, so an explicit null or empty value can be told apart from an absent
// member and stored as a clear.
TaskChanges readTaskChanges(const QJsonObject& object) {
    TaskChanges changes;
    if (object.contains(QStringLiteral("text"))) {
        const QJsonValue value = object.value(QStringLiteral("text"));
        if (!value.isString())
            throw HttpError::badRequest(QStringLiteral("text must be a string."));
        // Trimmed before the checks, so a title of only spaces counts as empty and is refused; the
        // title may hold no control characters at all, line breaks included.
        const QString text = value.toString().trimmed();
        if (text.isEmpty() || characters(text) > maxTextLength || hasControl(text, false))
            throw HttpError::badRequest(
                QStringLiteral("text must be 1 to %1 characters on one line.").arg(maxTextLength));
        changes.text = text;
    }
    if (object.contains(QStringLiteral("description"))) {
        const auto text = body::optionalString(object, QStringLiteral("description"));
        const QString trimmed = text.value_or(QString()).trimmed();
        if (characters(trimmed) > maxDescriptionLength || hasControl(trimmed, true))
            throw HttpError::badRequest(QStringLiteral("description must be at most %1 characters.")
                                            .arg(maxDescriptionLength));
        // A description that trims to empty, or a null one, clears the description rather than
        // storing an empty string.
        changes.description = trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
    }
    // type is not clearable: when optionalString yields nothing, the type is left as it is.
    if (const auto type = body::optionalString(object, QStringLiteral("type"))) {
        if (*type != QLatin1String("once") && *type != QLatin1String("repeat"))
            throw HttpError::badRequest(QStringLiteral("type must be \"once\" or \"repeat\"."));
        changes.type = *type;
    }
    if (object.contains(QStringLiteral("dueDate"))) {
        const auto date = body::optionalString(object, QStringLiteral("dueDate"));
        // A null dueDate is accepted and kept as the empty inner optional, which clears the due
        // date.
        if (date && !body::isDate(*date))
            throw HttpError::badRequest(QStringLiteral("dueDate must be a date (yyyy-MM-dd)."));
        changes.dueDate = date;
    }
    // targetCount must fall within 1 to maxTargetCount and has no clear form.
    if (const auto target =
            body::optionalInteger(object, QStringLiteral("targetCount"), 1, maxTargetCount))
        changes.targetCount = *target;
    if (object.contains(QStringLiteral("repeat"))) {
        const QJsonValue value = object.value(QStringLiteral("repeat"));
        // null clears the rule; an object goes to readRepeat, which throws on a bad kind or
        // weekday list; any other JSON type is refused.
        if (value.isNull())
            changes.repeat = std::optional<TaskRepeat>();
        else if (!value.isObject())
            throw HttpError::badRequest(QStringLiteral("repeat must be an object."));
        else
            changes.repeat = std::optional(readRepeat(value.toObject()));
    }
    if (object.contains(QStringLiteral("reminderAt"))) {
        // 0 (or null) means "no reminder".
        const auto at =
            body::optionalInteger(object, QStringLiteral("reminderAt"), 0, maxInstantMs);
        // Both 0 and a missing value become a clear, so a stored reminder is either absent or a
        // positive instant.
        changes.reminderAt = (at && *at > 0) ? at : std::nullopt;
    }
    if (object.contains(QStringLiteral("reminderTime"))) {
        // Two digits each, as the program writes it; null means "none".
        static const QRegularExpression form(QStringLiteral(R"(^([01][0-9]|2[0-3]):[0-5][0-9]\z)"));
        // In form, \z anchors at the very end, so an input with a trailing newline does not match;
        // hours run 00 to 23 and minutes 00 to 59, always two digits each, so 9:05 is refused.
        const auto time = body::optionalString(object, QStringLiteral("reminderTime"));
        if (time && !form.match(*time).hasMatch())
            throw HttpError::badRequest(
                QStringLiteral("reminderTime must be a time of day (HH:MM) or null."));
        changes.reminderTime = time;
    }
    // Bounded to plus or minus 2^53, the range in which every integer is exact as a JSON double,
    // so any accepted value reads back unchanged.
    if (const auto order = body::optionalInteger(object, QStringLiteral("sortOrder"),
                                                 -(qint64(1) << 53), qint64(1) << 53))
        changes.sortOrder = *order;
    return changes;
}

TaskProgress readTaskProgress(const QJsonObject& object) {
    // Reads one optional date member and names that key in the 400 when it is present but not
    // yyyy-MM-dd; the JSON key postponedFromDueDate fills postponedFrom.
    const auto date = [&](const char* key) -> std::optional<QString> {
        const auto text = body::optionalString(object, QLatin1String(key));
        if (text && !body::isDate(*text))
            throw HttpError::badRequest(
                QStringLiteral("%1 must be a date (yyyy-MM-dd) or null.").arg(QLatin1String(key)));
        return text;
    };
    TaskProgress progress;
    progress.createdDate = date("createdDate");
    progress.postponedFrom = date("postponedFromDueDate");
    progress.lastCheckedDate = date("lastCheckedDate");
    progress.completedDate = date("completedDate");
    // Only bounded here: checkedCount is not yet compared with targetCount, nor the dates with
    // today.
    progress.checkedCount =
        body::optionalInteger(object, QStringLiteral("checkedCount"), 0, maxTargetCount);
    progress.completedAt =
        body::optionalInteger(object, QStringLiteral("completedAt"), 0, maxInstantMs);
    return progress;
}

} // namespace plodwise::server
