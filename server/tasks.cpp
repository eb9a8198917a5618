#include "tasks.h"

#include "database.h"
#include "logic/dates.h"
#include "options.h"
#include "platform/clock.h"
#include "task_input.h"

#include <QJsonArray>
#include <QSet>
#include <QSqlQuery>

namespace plodwise::server {

namespace {

// Bound on the memory the list answers may hold.
constexpr qsizetype maxCachedBytes = 32 * 1024 * 1024;

const QString columns = QStringLiteral(
    "id, title, description, task_type, created_date, due_date, postponed_from, target_count,"
    " checked_count, completed_date, last_checked_date, completed_at, repeat_kind,"
    " repeat_weekdays, repeat_month_day, sort_order, updated_at, reminder_at");

// A task as stored. For a repeating task checkedCount belongs to lastCheckedDate.
struct StoredTask {
    qint64 id = 0;
    QString title;
    std::optional<QString> description;
    QString type = QStringLiteral("once");
    QString createdDate;
    std::optional<QString> dueDate;
    std::optional<QString> postponedFrom;
    qint64 targetCount = 1;
    qint64 checkedCount = 0;
    std::optional<QString> completedDate;
    std::optional<QString> lastCheckedDate;
    std::optional<qint64> completedAt;
    std::optional<TaskRepeat> repeat;
    qint64 sortOrder = 0;
    qint64 updatedAt = 0;
    std::optional<qint64> reminderAt;

    bool isRepeat() const { return type == QLatin1String("repeat"); }
    qint64 countOn(const QString& today) const {
        return !isRepeat() || lastCheckedDate == today ? checkedCount : 0;
    }
    bool doneOn(const QString& today) const {
        return isRepeat() ? countOn(today) >= targetCount : completedDate.has_value();
    }
};

std::optional<QString> optText(const QVariant& v) {
    return v.isNull() ? std::nullopt : std::optional(v.toString());
}

std::optional<qint64> optNumber(const QVariant& v) {
    return v.isNull() ? std::nullopt : std::optional(v.toLongLong());
}

StoredTask readRow(const QSqlQuery& q) {
    StoredTask t;
    t.id = q.value(0).toLongLong();
    t.title = q.value(1).toString();
    t.description = optText(q.value(2));
    t.type = q.value(3).toString();
    t.createdDate = q.value(4).toString();
    t.dueDate = optText(q.value(5));
    t.postponedFrom = optText(q.value(6));
    t.targetCount = q.value(7).toLongLong();
    t.checkedCount = q.value(8).toLongLong();
    t.completedDate = optText(q.value(9));
    t.lastCheckedDate = optText(q.value(10));
    t.completedAt = optNumber(q.value(11));
    if (!q.value(12).isNull()) {
        TaskRepeat repeat;
        repeat.kind = q.value(12).toString();
        if (!q.value(13).isNull()) {
            QList<int> days;
            const QStringList parts = q.value(13).toString().split(u',', Qt::SkipEmptyParts);
            for (const QString& part : parts)
                days.append(part.toInt());
            repeat.weekdays = days;
        }
        if (!q.value(14).isNull())
            repeat.monthDay = q.value(14).toInt();
        t.repeat = repeat;
    }
    t.sortOrder = q.value(15).toLongLong();
    t.updatedAt = q.value(16).toLongLong();
    t.reminderAt = optNumber(q.value(17));
    return t;
}

// The task as the client reads it on `today`.
QJsonObject toJson(const StoredTask& t, const QString& today) {
    TaskFields f;
    f.id = t.id;
    f.text = t.title;
    f.description = t.description;
    f.type = t.type;
    f.createdDate = t.createdDate;
    f.dueDate = t.dueDate;
    f.postponedFromDueDate = t.postponedFrom;
    f.targetCount = t.targetCount;
    f.checkedCount = t.countOn(today);
    f.completedDate = t.completedDate;
    f.lastCheckedDate = t.lastCheckedDate;
    f.completedAt = t.doneOn(today) ? t.completedAt : std::nullopt;
    f.repeat = t.repeat;
    f.sortOrder = t.sortOrder;
    f.updatedAt = t.updatedAt;
    f.reminderAt = t.reminderAt;
    return Task(std::move(f)).toJson();
}

QVariantList repeatValues(const std::optional<TaskRepeat>& repeat) {
    if (!repeat)
        return {nullable(std::optional<QString>()), nullable(std::optional<QString>()),
                nullable(std::optional<qint64>())};
    std::optional<QString> days;
    if (repeat->weekdays) {
        QStringList parts;
        for (int d : *repeat->weekdays)
            parts.append(QString::number(d));
        days = parts.join(u',');
    }
    return {repeat->kind, nullable(days),
            nullable(repeat->monthDay ? std::optional<qint64>(*repeat->monthDay) : std::nullopt)};
}

// Sets or clears the completion stamps after a change of count, target or type.
void settleCompletion(StoredTask& t, bool wasDone, const QString& today, qint64 now) {
    if (t.isRepeat()) {
        t.completedDate.reset();
        if (!t.doneOn(today))
            t.completedAt.reset();
        else if (!wasDone || !t.completedAt)
            t.completedAt = now;
        return;
    }
    if (t.checkedCount < t.targetCount) {
        t.completedDate.reset();
        t.completedAt.reset();
    } else if (!wasDone || !t.completedDate) {
        t.completedDate = today;
        t.completedAt = now;
    }
}

QString dayAfter(const QString& date) {
    return dateIso(QDate::fromString(date, Qt::ISODate).addDays(1));
}

class TaskStore {
public:
    TaskStore(Database& db, qint64 userId)
        : m_db(db)
        , m_userId(userId) {}

    StoredTask load(qint64 id) {
        std::optional<StoredTask> found;
        m_db.each(QStringLiteral("SELECT %1 FROM tasks WHERE id = ? AND user_id = ?").arg(columns),
                  {id, m_userId}, [&found](const QSqlQuery& q) { found = readRow(q); });
        if (!found)
            throw HttpError::notFound(QStringLiteral("There is no such task."));
        return *found;
    }

    void save(const StoredTask& t) {
        QVariantList values{t.title,
                            nullable(t.description),
                            t.type,
                            nullable(t.dueDate),
                            nullable(t.postponedFrom),
                            t.targetCount,
                            t.checkedCount,
                            nullable(t.completedDate),
                            nullable(t.lastCheckedDate),
                            nullable(t.completedAt)};
        values += repeatValues(t.repeat);
        values += QVariantList{t.sortOrder, t.updatedAt, nullable(t.reminderAt), t.id, m_userId};
        m_db.run(QStringLiteral("UPDATE tasks SET title = ?, description = ?, task_type = ?,"
                                " due_date = ?, postponed_from = ?, target_count = ?,"
                                " checked_count = ?, completed_date = ?, last_checked_date = ?,"
                                " completed_at = ?, repeat_kind = ?, repeat_weekdays = ?,"
                                " repeat_month_day = ?, sort_order = ?, updated_at = ?,"
                                " reminder_at = ? WHERE id = ? AND user_id = ?"),
                 values);
        bumpSyncVersion(m_db, m_userId);
    }

private:
    Database& m_db;
    qint64 m_userId;
};

} // namespace

Response Tasks::list(const Session& session) {
    const QString today = todayIso(m_s.clock);
    const auto cached = m_lists.constFind(session.userId);
    if (m_s.options.cacheTaskLists && cached != m_lists.cend() &&
        cached->version == session.syncVersion && cached->day == today)
        return {200, cached->body, QByteArrayLiteral("application/json"), {}};

    QJsonArray array;
    m_s.db.each(QStringLiteral("SELECT %1 FROM tasks WHERE user_id = ? ORDER BY sort_order, id")
                    .arg(columns),
                {session.userId},
                [&](const QSqlQuery& q) { array.append(toJson(readRow(q), today)); });
    Response response = Response::json(array);
    if (!m_s.options.cacheTaskLists)
        return response;
    if (m_cachedBytes > maxCachedBytes) {
        m_lists.clear();
        m_cachedBytes = 0;
    }
    CachedList& slot = m_lists[session.userId];
    m_cachedBytes += response.body.size() - slot.body.size();
    slot = {session.syncVersion, today, response.body};
    return response;
}

Response Tasks::create(const RequestContext& request, const Session& session) {
    const TaskChanges in = readTaskChanges(request.jsonObject());
    if (!in.text)
        throw HttpError::badRequest(QStringLiteral("text is required."));
    StoredTask t;
    t.title = *in.text;
    t.description = in.description.value_or(std::nullopt);
    t.type = in.type.value_or(QStringLiteral("once"));
    t.targetCount = in.targetCount.value_or(1);
    t.reminderAt = in.reminderAt.value_or(std::nullopt);
    if (t.isRepeat()) {
        t.repeat = in.repeat.value_or(std::nullopt);
        if (!t.repeat)
            throw HttpError::badRequest(QStringLiteral("repeat is required for a repeating task."));
    } else {
        t.dueDate = in.dueDate.value_or(std::nullopt);
    }
    t.createdDate = todayIso(m_s.clock);
    t.updatedAt = m_s.clock.nowMs();

    m_s.db.transaction([&] {
        t.sortOrder = m_s.db
                          .scalar(QStringLiteral("SELECT COALESCE(MAX(sort_order), -1) + 1"
                                                 " FROM tasks WHERE user_id = ?"),
                                  {session.userId})
                          .toLongLong();
        QVariantList values{session.userId,
                            t.title,
                            nullable(t.description),
                            t.type,
                            t.createdDate,
                            nullable(t.dueDate),
                            t.targetCount,
                            t.sortOrder,
                            t.updatedAt,
                            nullable(t.reminderAt)};
        values += repeatValues(t.repeat);
        t.id = m_s.db
                   .scalar(QStringLiteral("INSERT INTO tasks (user_id, title, description,"
                                          " task_type, created_date, due_date, target_count,"
                                          " sort_order, updated_at, reminder_at, repeat_kind,"
                                          " repeat_weekdays, repeat_month_day, checked_count)"
                                          " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"
                                          " RETURNING id"),
                           values)
                   .toLongLong();
        bumpSyncVersion(m_s.db, session.userId);
    });
    return Response::json(toJson(t, t.createdDate), 201);
}

Response Tasks::update(const RequestContext& request, const Session& session, qint64 id) {
    const TaskChanges in = readTaskChanges(request.jsonObject());
    const QString today = todayIso(m_s.clock);
    const qint64 now = m_s.clock.nowMs();
    TaskStore store(m_s.db, session.userId);
    const StoredTask t = m_s.db.transaction([&] {
        StoredTask t = store.load(id);
        const bool wasDone = t.doneOn(today);
        if (in.text)
            t.title = *in.text;
        if (in.description)
            t.description = *in.description;
        if (in.type && *in.type != t.type) {
            // A task that changes kind starts over.
            t.type = *in.type;
            t.checkedCount = 0;
            t.lastCheckedDate.reset();
            t.completedDate.reset();
            t.completedAt.reset();
        }
        if (in.dueDate)
            t.dueDate = *in.dueDate;
        if (in.repeat)
            t.repeat = *in.repeat;
        if (in.targetCount) {
            t.targetCount = *in.targetCount;
            t.checkedCount = qMin(t.checkedCount, t.targetCount);
        }
        if (in.reminderAt)
            t.reminderAt = *in.reminderAt;
        if (in.sortOrder)
            t.sortOrder = *in.sortOrder;
        if (t.isRepeat()) {
            if (!t.repeat)
                throw HttpError::badRequest(
                    QStringLiteral("repeat is required for a repeating task."));
            t.dueDate.reset();
            t.postponedFrom.reset();
        } else {
            t.repeat.reset();
        }
        settleCompletion(t, wasDone, today, now);
        t.updatedAt = now;
        store.save(t);
        return t;
    });
    return Response::json(toJson(t, today));
}

Response Tasks::remove(const Session& session, qint64 id) {
    m_s.db.transaction([&] {
        if (m_s.db.run(QStringLiteral("DELETE FROM tasks WHERE id = ? AND user_id = ?"),
                       {id, session.userId}) == 0)
            throw HttpError::notFound(QStringLiteral("There is no such task."));
        bumpSyncVersion(m_s.db, session.userId);
    });
    return Response::noContent();
}

Response Tasks::check(const RequestContext& request, const Session& session, qint64 id) {
    const qint64 count =
        body::requiredInteger(request.jsonObject(), QStringLiteral("checkedCount"), 0, 1000000);
    const QString today = todayIso(m_s.clock);
    const qint64 now = m_s.clock.nowMs();
    TaskStore store(m_s.db, session.userId);
    const StoredTask t = m_s.db.transaction([&] {
        StoredTask t = store.load(id);
        const bool wasDone = t.doneOn(today);
        t.checkedCount = qMin(count, t.targetCount);
        t.lastCheckedDate = today;
        settleCompletion(t, wasDone, today, now);
        t.updatedAt = now;
        store.save(t);
        return t;
    });
    return Response::json(toJson(t, today));
}

Response Tasks::reorder(const RequestContext& request, const Session& session) {
    const QJsonValue idsValue = request.jsonObject().value(QStringLiteral("ids"));
    if (!idsValue.isArray())
        throw HttpError::badRequest(QStringLiteral("ids must be an array of task ids."));
    const QJsonArray idsArray = idsValue.toArray();
    QList<qint64> wanted;
    QSet<qint64> seen;
    for (const QJsonValue& v : idsArray) {
        const double n = v.toDouble(-1);
        if (!v.isDouble() || n != double(qint64(n)) || n < 1 || n > 9e15)
            throw HttpError::badRequest(QStringLiteral("ids must hold task ids."));
        if (seen.contains(qint64(n)))
            throw HttpError::badRequest(QStringLiteral("ids lists a task twice."));
        seen.insert(qint64(n));
        wanted.append(qint64(n));
    }
    m_s.db.transaction([&] {
        QList<std::pair<qint64, qint64>> current; // id, sort order
        m_s.db.each(QStringLiteral("SELECT id, sort_order FROM tasks WHERE user_id = ?"
                                   " ORDER BY sort_order, id"),
                    {session.userId}, [&current](const QSqlQuery& q) {
                        current.append({q.value(0).toLongLong(), q.value(1).toLongLong()});
                    });
        QSet<qint64> own;
        for (const auto& [taskId, order] : current)
            own.insert(taskId);
        for (qint64 taskId : wanted) {
            if (!own.contains(taskId))
                throw HttpError::badRequest(
                    QStringLiteral("ids holds a task that is not on this list."));
        }
        // The listed tasks first, in the given order; any others keep their order after them.
        QList<qint64> order = wanted;
        for (const auto& [taskId, sort] : current) {
            if (!seen.contains(taskId))
                order.append(taskId);
        }
        QHash<qint64, qint64> before;
        for (const auto& [taskId, sort] : current)
            before.insert(taskId, sort);
        for (qsizetype i = 0; i < order.size(); ++i) {
            if (before.value(order[i]) != i)
                m_s.db.run(QStringLiteral("UPDATE tasks SET sort_order = ? WHERE id = ? AND "
                                          "user_id = ?"),
                           {qint64(i), order[i], session.userId});
        }
        bumpSyncVersion(m_s.db, session.userId);
    });
    return Response::noContent();
}

Response Tasks::pickup(const Session& session, qint64 id) {
    const QString today = todayIso(m_s.clock);
    TaskStore store(m_s.db, session.userId);
    const StoredTask t = m_s.db.transaction([&] {
        StoredTask t = store.load(id);
        if (t.isRepeat())
            throw HttpError(409, QStringLiteral("A repeating task cannot be picked up."));
        if (t.dueDate && *t.dueDate > today) {
            t.dueDate = today;
            t.updatedAt = m_s.clock.nowMs();
            store.save(t);
        }
        return t;
    });
    return Response::json(toJson(t, today));
}

Response Tasks::postpone(const Session& session, qint64 id) {
    const QString today = todayIso(m_s.clock);
    TaskStore store(m_s.db, session.userId);
    const StoredTask t = m_s.db.transaction([&] {
        StoredTask t = store.load(id);
        if (t.isRepeat())
            throw HttpError(409, QStringLiteral("A repeating task cannot be postponed."));
        if (t.completedDate)
            throw HttpError(409, QStringLiteral("A finished task cannot be postponed."));
        const QString due = t.dueDate.value_or(t.createdDate);
        t.postponedFrom = due;
        t.dueDate = dayAfter(due > today ? due : today);
        t.updatedAt = m_s.clock.nowMs();
        store.save(t);
        return t;
    });
    return Response::json(toJson(t, today));
}

Response Tasks::syncVersion(const Session& session) {
    const qint64 version =
        m_s.db
            .scalar(QStringLiteral("SELECT sync_version FROM users WHERE id = ?"), {session.userId})
            .toLongLong();
    return Response::json(QJsonObject{{QStringLiteral("version"), version}});
}

} // namespace plodwise::server
