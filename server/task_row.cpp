/*
 * Maps StoredTask to and from rows of the tasks table through one array of Column entries, each
 * pairing a column name with a getter and a setter. The SELECT, INSERT and UPDATE texts are built
 * from the names in array order and kept in function-local statics, so each is built once.
 * values() emits the getters in that same order, which is what lines the placeholders up with
 * their values. INSERT puts user_id before the columns and UPDATE puts id and user_id after them,
 * matching insertValues and updateValues; reading goes by column name and does not depend on the
 * order.
 */
#include "task_row.h"

#include "database.h"
#include "services.h"

#include <QStringList>
#include <array>

namespace plodwise::server {

namespace {

// A SQL NULL becomes an empty optional; any other value is read as text.
std::optional<QString> optText(const QVariant& v) {
    return v.isNull() ? std::nullopt : std::optional(v.toString());
}

// A SQL NULL becomes an empty optional; any other value is read as a 64-bit integer.
std::optional<qint64> optNumber(const QVariant& v) {
    return v.isNull() ? std::nullopt : std::optional(v.toLongLong());
}

// Creates an empty rule on first use, so the repeat setters can fill fields of a rule that may not
// exist yet.
TaskRepeat& repeatOf(StoredTask& t) {
    if (!t.repeat)
        t.repeat.emplace();
    return *t.repeat;
}

// One stored column: its name, and how a task is written to it and read from it.
struct Column {
    // Used both in the generated statements and as the key when a row is read.
    const char* name;
    // Plain function pointers, so the lambdas of each entry must be captureless.
    QVariant (*get)(const StoredTask&);
    void (*set)(StoredTask&, const QVariant&);
};

// Every column but the id and the owner, which the statements treat apart.
const std::array columns{
    Column{"title", [](const StoredTask& t) { return QVariant(t.title); },
           [](StoredTask& t, const QVariant& v) {
               t.title = v.toString();
           }},
    Column{"description", [](const StoredTask& t) { return nullable(t.description); },
           [](StoredTask& t, const QVariant& v) {
               t.description = optText(v);
           }},
    Column{"task_type", [](const StoredTask& t) { return QVariant(t.type); },
           [](StoredTask& t, const QVariant& v) {
               t.type = v.toString();
           }},
    Column{"created_date", [](const StoredTask& t) { return QVariant(t.createdDate); },
           [](StoredTask& t, const QVariant& v) {
               t.createdDate = v.toString();
           }},
    Column{"due_date", [](const StoredTask& t) { return nullable(t.dueDate); },
           [](StoredTask& t, const QVariant& v) {
               t.dueDate = optText(v);
           }},
    Column{"postponed_from", [](const StoredTask& t) { return nullable(t.postponedFrom); },
           [](StoredTask& t, const QVariant& v) {
               t.postponedFrom = optText(v);
           }},
    Column{"target_count", [](const StoredTask& t) { return QVariant(qlonglong(t.targetCount)); },
           [](StoredTask& t, const QVariant& v) {
               t.targetCount = v.toLongLong();
           }},
    Column{"checked_count", [](const StoredTask& t) { return QVariant(qlonglong(t.checkedCount)); },
           [](StoredTask& t, const QVariant& v) {
               t.checkedCount = v.toLongLong();
           }},
    Column{"completed_date", [](const StoredTask& t) { return nullable(t.completedDate); },
           [](StoredTask& t, const QVariant& v) {
               t.completedDate = optText(v);
           }},
    Column{"last_checked_date", [](const StoredTask& t) { return nullable(t.lastCheckedDate); },
           [](StoredTask& t, const QVariant& v) {
               t.lastCheckedDate = optText(v);
           }},
    Column{"completed_at", [](const StoredTask& t) { return nullable(t.completedAt); },
           [](StoredTask& t, const QVariant& v) {
               t.completedAt = optNumber(v);
           }},
    // A repeating rule is three columns; the kind says whether there is one.
    Column{"repeat_kind",
           [](const StoredTask& t) {
               // NULL when there is no rule; the kind column alone tells whether a rule is stored.
               return nullable(t.repeat ? std::optional(t.repeat->kind) : std::nullopt);
           },
           [](StoredTask& t, const QVariant& v) {
               // Runs before the weekday and month-day setters, as the array puts it first: a NULL
               // kind resets the rule, while those two only ever fill in fields of a rule.
               if (v.isNull())
                   t.repeat.reset();
               else
                   repeatOf(t).kind = v.toString();
           }},
    Column{"repeat_weekdays",
           [](const StoredTask& t) {
               // NULL when there is no rule or it has no weekday list; a list such as [1, 3, 5] is
               // stored as the text 1,3,5, and an empty list as an empty string rather than NULL.
               if (!t.repeat || !t.repeat->weekdays)
                   return nullable(std::optional<QString>());
               QStringList parts;
               for (int d : *t.repeat->weekdays)
                   parts.append(QString::number(d));
               return QVariant(parts.join(u','));
           },
           [](StoredTask& t, const QVariant& v) {
               if (v.isNull())
                   return;
               QList<int> days;
               // SkipEmptyParts makes an empty string read back as an empty list; each part is
               // converted with toInt.
               for (const QString& part : v.toString().split(u',', Qt::SkipEmptyParts))
                   days.append(part.toInt());
               repeatOf(t).weekdays = days;
           }},
    Column{"repeat_month_day",
           [](const StoredTask& t) {
               return nullable(t.repeat && t.repeat->monthDay
                                   ? std::optional<qint64>(*t.repeat->monthDay)
                                   : std::nullopt);
           },
           [](StoredTask& t, const QVariant& v) {
               // A NULL month day leaves monthDay as it was, which is unset on a freshly read
               // task.
               if (!v.isNull())
                   repeatOf(t).monthDay = v.toInt();
           }},
    Column{"sort_order", [](const StoredTask& t) { return QVariant(qlonglong(t.sortOrder)); },
           [](StoredTask& t, const QVariant& v) {
               t.sortOrder = v.toLongLong();
           }},
    Column{"updated_at", [](const StoredTask& t) { return QVariant(qlonglong(t.updatedAt)); },
           [](StoredTask& t, const QVariant& v) {
               t.updatedAt = v.toLongLong();
           }},
    Column{"reminder_at", [](const StoredTask& t) { return nullable(t.reminderAt); },
           [](StoredTask& t, const QVariant& v) {
               t.reminderAt = optNumber(v);
           }},
    Column{"reminder_time", [](const StoredTask& t) { return nullable(t.reminderTime); },
           [](StoredTask& t, const QVariant& v) {
               t.reminderTime = optText(v);
           }},
};

// Column names in array order, the order shared by every statement and by values().
QStringList names() {
    QStringList list;
    for (const Column& column : columns)
        list.append(QLatin1String(column.name));
    return list;
}

QVariantList values(const StoredTask& t) {
    QVariantList list;
    // Two extra slots for the values the callers add: the user id for an insert, the task id and
    // user id for an update.
    list.reserve(qsizetype(columns.size()) + 2);
    for (const Column& column : columns)
        list.append(column.get(t));
    return list;
}

} // namespace

// Goes through the task model, so the client JSON and the Task given to the calendar feed come
// from one conversion.
QJsonObject StoredTask::toJson(const QString& today) const {
    return toTask(today).toJson();
}

Task StoredTask::toTask(const QString& today) const {
    TaskFields f;
    f.id = id;
    f.text = title;
    f.description = description;
    f.type = type;
    f.createdDate = createdDate;
    f.dueDate = dueDate;
    f.postponedFromDueDate = postponedFrom;
    f.targetCount = targetCount;
    // For a repeating task, a count made on another day shows as 0: a task with target 2 checked
    // twice on an earlier day reads as 0 of 2 today.
    f.checkedCount = countOn(today);
    f.completedDate = completedDate;
    f.lastCheckedDate = lastCheckedDate;
    // completedAt is shown only while the task is done on today, so the stamp of a repeating task
    // from an earlier day is hidden though still stored.
    f.completedAt = doneOn(today) ? completedAt : std::nullopt;
    f.repeat = repeat;
    f.sortOrder = sortOrder;
    f.updatedAt = updatedAt;
    f.reminderAt = reminderAt;
    f.reminderTime = reminderTime;
    return Task(std::move(f));
}

namespace taskRows {

const QString& select() {
    // Built on first call as SELECT id, title, description, … FROM tasks; callers append the WHERE
    // and ORDER BY clauses.
    static const QString sql =
        QStringLiteral("SELECT id, %1 FROM tasks").arg(names().join(QStringLiteral(", ")));
    return sql;
}

StoredTask read(const Row& row) {
    StoredTask t;
    // The id is read apart from the columns, since the array does not hold it.
    t.id = row.value("id").toLongLong();
    for (const Column& column : columns)
        column.set(t, row.value(column.name));
    return t;
}

const QString& insert() {
    static const QString sql = [] {
        const QStringList list = names();
        // One ? per column plus one for user_id, which comes first.
        QStringList marks(list.size() + 1, QStringLiteral("?"));
        // RETURNING id lets the caller take the new id as the single value of the statement.
        return QStringLiteral("INSERT INTO tasks (user_id, %1) VALUES (%2) RETURNING id")
            .arg(list.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    }();
    return sql;
}

QVariantList insertValues(const StoredTask& task, qint64 userId) {
    // user_id first, matching the column list of insert().
    QVariantList list{qlonglong(userId)};
    list += values(task);
    return list;
}

const QString& update() {
    static const QString sql = [] {
        QStringList sets;
        for (const QString& name : names())
            sets.append(name + QStringLiteral(" = ?"));
        // user_id in the WHERE clause keeps a write from touching a row of another account, even
        // for a known id.
        return QStringLiteral("UPDATE tasks SET %1 WHERE id = ? AND user_id = ?")
            .arg(sets.join(QStringLiteral(", ")));
    }();
    return sql;
}

QVariantList updateValues(const StoredTask& task, qint64 userId) {
    QVariantList list = values(task);
    // Appended after the column values in the order of the WHERE clause: id, then user_id.
    list += QVariantList{qlonglong(task.id), qlonglong(userId)};
    return list;
}

} // namespace taskRows

} // namespace plodwise::server
