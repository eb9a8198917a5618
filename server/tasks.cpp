/*
 * Serves the task routes of one account: listing, creating, importing, editing, checking,
 * deleting, reordering, picking up and postponing tasks, and reporting the sync version. Each
 * route that changes data runs inside a database transaction and bumps the account's sync version;
 * edits load and save rows through TaskStore and the taskRows statements, and settleCompletion
 * fixes the completion stamps afterwards. The form of a request body is checked before its
 * transaction, so a malformed body reaches no database work. list can keep each account's whole
 * answer, keyed by sync version and day, and each task's JSON, keyed by its stored row and day;
 * both caches share one byte count that boundCache holds under a limit.
 */
#include "tasks.h"

#include "database.h"
#include "logic/dates.h"
#include "options.h"
#include "platform/clock.h"
#include "rate_limiter.h"
#include "task_input.h"
#include "task_row.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <cmath>

namespace plodwise::server {

namespace {

// Bound on the memory the list answers may hold.
constexpr qsizetype maxCachedBytes = 32 * 1024 * 1024;

// Sets or clears the completion stamps after a change of count, target or type.
void settleCompletion(StoredTask& t, bool wasDone, const QString& today, qint64 now) {
    // Repeating tasks never keep a completedDate; their completedAt is set to now when the task
    // becomes done today, kept when it already was, and cleared when it is not done today.
    if (t.isRepeat()) {
        t.completedDate.reset();
        if (!t.doneOn(today))
            t.completedAt.reset();
        else if (!wasDone || !t.completedAt)
            t.completedAt = now;
        return;
    }
    // A one-off task is done once its count reaches the target; below the target both stamps are
    // cleared.
    if (t.checkedCount < t.targetCount) {
        t.completedDate.reset();
        t.completedAt.reset();
    } else if (!wasDone || !t.completedDate) {
        t.completedDate = today;
        t.completedAt = now;
    }
}

// The ISO date of the next day; the input is read as an ISO date.
QString dayAfter(const QString& date) {
    return dateIso(QDate::fromString(date, Qt::ISODate).addDays(1));
}

class TaskStore {
public:
    TaskStore(Database& db, qint64 userId)
        : m_db(db)
        , m_userId(userId) {}

    // The user id in the WHERE clause makes a task of another account look missing, so it gets 404
    // like a task that does not exist.
    StoredTask load(qint64 id) {
        const auto row = m_db.one(
            taskRows::select() + QStringLiteral(" WHERE id = ? AND user_id = ?"), {id, m_userId});
        if (!row)
            throw HttpError::notFound(QStringLiteral("There is no such task."));
        return taskRows::read(*row);
    }

    // Every save writes all columns and bumps the sync version, so any cached list of the account
    // stops matching.
    void save(const StoredTask& t) {
        m_db.run(taskRows::update(), taskRows::updateValues(t, m_userId));
        bumpSyncVersion(m_db, m_userId);
    }

private:
    Database& m_db;
    qint64 m_userId;
};

} // namespace

// Past the byte limit, both caches are dropped whole rather than evicted entry by entry; later
// lists rebuild them.
void Tasks::boundCache() {
    if (m_cachedBytes <= maxCachedBytes)
        return;
    m_lists.clear();
    m_taskJson.clear();
    m_cachedBytes = 0;
}

Response Tasks::list(const Session& session) {
    const QString today = todayIso(m_s.clock);
    const bool caching = m_s.options.cacheTaskLists;
    // A cached answer is used only when caching is on, the sync version is unchanged and the day
    // is the same, since the counts and completedAt of repeating tasks depend on today.
    const auto cached = m_lists.constFind(session.userId);
    if (caching && cached != m_lists.cend() && cached->version == session.syncVersion &&
        cached->day == today)
        return {200, cached->body, QByteArrayLiteral("application/json"), {}};

    // The compact form of a JSON array: its elements' compact forms between commas.
    QByteArray body = "[";
    m_s.db.each(taskRows::select() + QStringLiteral(" WHERE user_id = ? ORDER BY sort_order, id"),
                {session.userId}, [&](const Row& row) {
                    StoredTask task = taskRows::read(row);
                    // Anything after the opening bracket means an element was already written, so
                    // a comma goes before the next.
                    if (body.size() > 1)
                        body += ',';
                    if (!caching) {
                        body += QJsonDocument(task.toJson(today)).toJson(QJsonDocument::Compact);
                        return;
                    }
                    // A task id not seen before gets a default slot with empty JSON, so the byte
                    // change below counts its full size.
                    CachedTask& slot = m_taskJson[task.id];
                    // The JSON is rebuilt only when the stored row differs from the kept one or
                    // the day has moved on; otherwise the kept bytes are reused.
                    if (slot.day != today || !(slot.row == task)) {
                        QByteArray json =
                            QJsonDocument(task.toJson(today)).toJson(QJsonDocument::Compact);
                        // The kept row costs about as much again as its JSON.
                        m_cachedBytes += 2 * (json.size() - slot.json.size());
                        slot = {std::move(task), today, std::move(json)};
                    }
                    body += slot.json;
                });
    body += ']';
    const Response response{200, body, QByteArrayLiteral("application/json"), {}};
    if (!caching)
        return response;
    // The account's previous answer is replaced, and only the difference in size is added to the
    // count.
    CachedList& slot = m_lists[session.userId];
    m_cachedBytes += response.body.size() - slot.body.size();
    slot = {session.syncVersion, today, response.body};
    // Runs after storing, so the new entry itself may be dropped; the response already holds its
    // body.
    boundCache();
    return response;
}

namespace {

// A new task from the body of a create; 400 naming the first member that is wrong.
StoredTask newTask(const QJsonObject& body, const QString& today, qint64 now) {
    // Uses the update parser, so a create accepts the same members and bounds as an edit, with
    // text then required.
    const TaskChanges in = readTaskChanges(body);
    if (!in.text)
        throw HttpError::badRequest(QStringLiteral("text is required."));
    StoredTask t;
    t.title = *in.text;
    t.description = in.description.value_or(std::nullopt);
    t.type = in.type.value_or(QStringLiteral("once"));
    t.targetCount = in.targetCount.value_or(1);
    t.reminderAt = in.reminderAt.value_or(std::nullopt);
    // A reminder time is kept only with a reminder instant.
    if (t.reminderAt)
        t.reminderTime = in.reminderTime.value_or(std::nullopt);
    // A repeating task needs a rule and takes no due date; a one-off task takes the due date and
    // ignores any repeat rule sent.
    if (t.isRepeat()) {
        t.repeat = in.repeat.value_or(std::nullopt);
        if (!t.repeat)
            throw HttpError::badRequest(QStringLiteral("repeat is required for a repeating task."));
    } else {
        t.dueDate = in.dueDate.value_or(std::nullopt);
    }
    // id and sortOrder are left to the caller, which assigns them inside its transaction.
    t.createdDate = today;
    t.updatedAt = now;
    return t;
}

// An imported task's progress, made to fit together as the routes that change it would have
// left it. A date after today (a file from a time zone ahead) counts as today.
void restoreProgress(StoredTask& t, const TaskProgress& in, const QString& today, qint64 now) {
    // ISO dates compare correctly as text, so qMin picks the earlier date.
    const auto notAfterToday = [&](const std::optional<QString>& date) {
        return date ? std::optional(qMin(*date, today)) : std::nullopt;
    };
    // An absent count compares as not greater, so only a given count above the target is refused.
    if (in.checkedCount > t.targetCount)
        throw HttpError::badRequest(QStringLiteral("checkedCount must not pass targetCount."));
    t.createdDate = notAfterToday(in.createdDate).value_or(today);
    t.checkedCount = in.checkedCount.value_or(0);
    t.lastCheckedDate = notAfterToday(in.lastCheckedDate);
    // A completion instant later than now is moved back to now.
    const std::optional<qint64> completedAt =
        in.completedAt ? std::optional(qMin(*in.completedAt, now)) : std::nullopt;
    // Repeating tasks keep no completedDate; done here means the restored count reaches the
    // target, which sets completedAt.
    if (t.isRepeat()) {
        // The count belongs to the day it was made on; without that day there is none.
        if (!t.lastCheckedDate)
            t.checkedCount = 0;
        if (t.checkedCount >= t.targetCount)
            t.completedAt = completedAt.value_or(now);
        return;
    }
    // postponedFrom is restored only for a task that has a due date.
    if (t.dueDate)
        t.postponedFrom = in.postponedFrom;
    // A one-off task with a completedDate or a full count is finished: its count is raised to the
    // target and its date comes from completedDate, else lastCheckedDate, else today; with target
    // 3, count 3, no completedDate and lastCheckedDate L, completedDate becomes L.
    if (in.completedDate || t.checkedCount >= t.targetCount) {
        t.checkedCount = t.targetCount;
        t.completedDate =
            notAfterToday(in.completedDate).value_or(t.lastCheckedDate.value_or(today));
        t.completedAt = completedAt.value_or(now);
    }
}

// The 409 that create and import give at the cap, naming the cap.
HttpError capReached(int cap) {
    return HttpError(
        409, QStringLiteral("An account holds at most %1 tasks; delete some before adding more.")
                 .arg(cap));
}

// How many tasks the account holds. Call it after bumpSyncVersion in the same transaction:
// the account's row stays locked until the commit, so two servers cannot both take the last
// free places.
qint64 taskCount(Database& db, qint64 userId) {
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM tasks WHERE user_id = ?"), {userId})
        .toLongLong();
}

// The sort order just above the account's first task.
qint64 topOrder(Database& db, qint64 userId) {
    // One below the smallest sort order, or 0 for an account with no tasks: with a smallest order
    // of -4, the new task gets -5.
    return db
        .scalar(QStringLiteral("SELECT COALESCE(MIN(sort_order), 1) - 1 FROM tasks"
                               " WHERE user_id = ?"),
                {userId})
        .toLongLong();
}

} // namespace

Response Tasks::create(const RequestContext& request, const Session& session) {
    // Parsed before the transaction, so a bad body costs no database work.
    StoredTask t = newTask(request.jsonObject(), todayIso(m_s.clock), m_s.clock.nowMs());
    m_s.db.transaction([&] {
        // Bumped first, for the lock (see taskCount), also on the first place.
        bumpSyncVersion(m_s.db, session.userId);
        // The count includes tasks already held, and reaching the cap exactly is refused, so an
        // account holds at most cap tasks.
        const int cap = m_s.options.maxTasksPerAccount;
        if (taskCount(m_s.db, session.userId) >= cap)
            throw capReached(cap);
        // The program shows a new task at the top; it is filed there too.
        t.sortOrder = topOrder(m_s.db, session.userId);
        t.id = m_s.db.scalar(taskRows::insert(), taskRows::insertValues(t, session.userId))
                   .toLongLong();
    });
    // createdDate was set to today by newTask, so it serves as today for the answer.
    return Response::json(t.toJson(t.createdDate), 201);
}

Response Tasks::importTasks(const RequestContext& request, const Session& session) {
    const QString bucket = QStringLiteral("import:%1").arg(session.userId);
    // Refused before the body is read once the hour's allowance is used.
    m_s.limiter.enforce(bucket, m_s.options.limits.importsPerHour, 3600,
                        QStringLiteral("Too many imports in a short time; try again later."));
    // Counted whatever comes of it: a refused import costs the server the same reading.
    m_s.limiter.record(bucket);

    const QJsonValue listValue = request.jsonObject().value(QStringLiteral("tasks"));
    if (!listValue.isArray())
        throw HttpError::badRequest(QStringLiteral("tasks must be an array of tasks."));
    const QJsonArray items = listValue.toArray();
    const int cap = m_s.options.maxTasksPerAccount;
    // An early refusal by size alone; the check that adds the tasks already held comes inside the
    // transaction.
    if (items.size() > cap)
        throw capReached(cap);
    const QString today = todayIso(m_s.clock);
    const qint64 now = m_s.clock.nowMs();
    QList<StoredTask> tasks;
    tasks.reserve(items.size());
    // All items are parsed and validated before any write, so one bad item fails the whole import
    // and nothing is stored.
    for (qsizetype i = 0; i < items.size(); ++i) {
        try {
            if (!items[i].isObject())
                throw HttpError::badRequest(QStringLiteral("A task must be a JSON object."));
            const QJsonObject item = items[i].toObject();
            StoredTask t = newTask(item, today, now);
            restoreProgress(t, readTaskProgress(item), today, now);
            tasks.append(std::move(t));
        } catch (const HttpError& e) {
            // The error keeps its status and gains the item's index, as in tasks[2]: text is
            // required.
            throw HttpError(e.status(), QStringLiteral("tasks[%1]: %2").arg(i).arg(e.message()));
        }
    }

    // An empty list writes nothing and leaves the sync version alone.
    if (!tasks.isEmpty()) {
        m_s.db.transaction([&] {
            bumpSyncVersion(m_s.db, session.userId);
            if (taskCount(m_s.db, session.userId) + tasks.size() > cap)
                throw capReached(cap);
            // Above the list as it was, first task first.
            const qint64 first = topOrder(m_s.db, session.userId) - (tasks.size() - 1);
            // With the top order at -5 and three tasks, first is -7 and the tasks get -7, -6 and
            // -5, keeping file order above the old first task.
            for (qsizetype i = 0; i < tasks.size(); ++i) {
                StoredTask& t = tasks[i];
                t.sortOrder = first + i;
                // Each insert returns its id, which is written back so the answer shows it.
                t.id = m_s.db.scalar(taskRows::insert(), taskRows::insertValues(t, session.userId))
                           .toLongLong();
            }
        });
    }
    QJsonArray answer;
    for (const StoredTask& t : tasks)
        answer.append(t.toJson(today));
    return Response::json(QJsonObject{{QStringLiteral("tasks"), answer}}, 201);
}

Response Tasks::update(const RequestContext& request, const Session& session, qint64 id) {
    // Parsed before the transaction, so a bad body reaches no database work.
    const TaskChanges in = readTaskChanges(request.jsonObject());
    const QString today = todayIso(m_s.clock);
    const qint64 now = m_s.clock.nowMs();
    TaskStore store(m_s.db, session.userId);
    const StoredTask t = m_s.db.transaction([&] {
        StoredTask t = store.load(id);
        // Taken before any change, so settleCompletion can tell a task that was already done from
        // one finished by this edit.
        const bool wasDone = t.doneOn(today);
        if (in.text)
            t.title = *in.text;
        if (in.description)
            t.description = *in.description;
        // Sending the type the task already has resets nothing.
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
            // Lowering the target lowers the count with it: checked 4 of 5, then a target of 2,
            // gives 2 of 2.
            t.checkedCount = qMin(t.checkedCount, t.targetCount);
        }
        if (in.reminderAt) {
            t.reminderAt = *in.reminderAt;
            // A writer that sends the instant without the time of day does not know it (an
            // older program): what it writes stands on its own.
            t.reminderTime = in.reminderTime.value_or(std::nullopt);
        } else if (in.reminderTime) {
            t.reminderTime = *in.reminderTime;
        }
        // A time of day without an instant is never kept.
        if (!t.reminderAt)
            t.reminderTime.reset();
        if (in.sortOrder)
            t.sortOrder = *in.sortOrder;
        // The final type decides: a repeating task must end with a rule and loses its due and
        // postponed dates, while a one-off task loses its rule.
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
    return Response::json(t.toJson(today));
}

Response Tasks::remove(const Session& session, qint64 id) {
    m_s.db.transaction([&] {
        // run returns the number of rows affected; 0 means no such task for this account, answered
        // with 404 whether the task does not exist or belongs to another account.
        if (m_s.db.run(QStringLiteral("DELETE FROM tasks WHERE id = ? AND user_id = ?"),
                       {id, session.userId}) == 0)
            throw HttpError::notFound(QStringLiteral("There is no such task."));
        // Bumped after the delete, so a refused delete leaves the version as it was.
        bumpSyncVersion(m_s.db, session.userId);
    });
    return Response::noContent();
}

Response Tasks::check(const RequestContext& request, const Session& session, qint64 id) {
    // Bounded to 0 to 1000000 here, then cut to the task's target below.
    const qint64 count =
        body::requiredInteger(request.jsonObject(), QStringLiteral("checkedCount"), 0, 1000000);
    const QString today = todayIso(m_s.clock);
    const qint64 now = m_s.clock.nowMs();
    TaskStore store(m_s.db, session.userId);
    const StoredTask t = m_s.db.transaction([&] {
        StoredTask t = store.load(id);
        const bool wasDone = t.doneOn(today);
        // A count above the target becomes the target, so 7 on a task of 3 is stored as 3; 0
        // unchecks the task and settleCompletion clears its stamps.
        t.checkedCount = qMin(count, t.targetCount);
        // The count is dated today, which is what makes it count for a repeating task.
        t.lastCheckedDate = today;
        settleCompletion(t, wasDone, today, now);
        t.updatedAt = now;
        store.save(t);
        return t;
    });
    return Response::json(t.toJson(today));
}

Response Tasks::reorder(const RequestContext& request, const Session& session) {
    const QJsonValue idsValue = request.jsonObject().value(QStringLiteral("ids"));
    if (!idsValue.isArray())
        throw HttpError::badRequest(QStringLiteral("ids must be an array of task ids."));
    const QJsonArray idsArray = idsValue.toArray();
    QList<qint64> wanted;
    QSet<qint64> seen;
    for (const QJsonValue& v : idsArray) {
        // In range before the cast: a cast of a number outside it is undefined.
        const double n = v.toDouble(-1);
        // Whole numbers from 1 up to 9e15, inside the range where doubles hold integers exactly.
        if (!v.isDouble() || !(n >= 1 && n <= 9e15) || std::trunc(n) != n)
            throw HttpError::badRequest(QStringLiteral("ids must hold task ids."));
        const auto id = qint64(n);
        // A repeated id is refused rather than dropped.
        if (seen.contains(id))
            throw HttpError::badRequest(QStringLiteral("ids lists a task twice."));
        seen.insert(id);
        wanted.append(id);
    }
    m_s.db.transaction([&] {
        QList<std::pair<qint64, qint64>> current; // id, sort order
        // Read inside the transaction, so the new order is built from the rows as they stand when
        // it is written.
        m_s.db.each(QStringLiteral("SELECT id, sort_order FROM tasks WHERE user_id = ?"
                                   " ORDER BY sort_order, id"),
                    {session.userId}, [&current](const Row& row) {
                        current.append(
                            {row.value("id").toLongLong(), row.value("sort_order").toLongLong()});
                    });
        QSet<qint64> own;
        for (const auto& [taskId, order] : current)
            own.insert(taskId);
        // Every listed id must belong to the account, or the whole reorder is refused.
        for (qint64 taskId : wanted) {
            if (!own.contains(taskId))
                throw HttpError::badRequest(
                    QStringLiteral("ids holds a task that is not on this list."));
        }
        // The listed tasks first, in the given order; any others keep their order after them.
        QList<qint64> order = wanted;
        // For tasks A, B and C at 0, 1 and 2 with ids [C], the order becomes C, A, B.
        for (const auto& [taskId, sort] : current) {
            if (!seen.contains(taskId))
                order.append(taskId);
        }
        QHash<qint64, qint64> before;
        for (const auto& [taskId, sort] : current)
            before.insert(taskId, sort);
        // Sort orders are renumbered from 0 upwards, and a row is written only when its value
        // changes; in that example all three change.
        for (qsizetype i = 0; i < order.size(); ++i) {
            if (before.value(order[i]) != i)
                m_s.db.run(QStringLiteral("UPDATE tasks SET sort_order = ? WHERE id = ? AND "
                                          "user_id = ?"),
                           {qint64(i), order[i], session.userId});
        }
        // Bumped even when no row moved.
        bumpSyncVersion(m_s.db, session.userId);
    });
    return Response::noContent();
}

Response Tasks::pickup(const Session& session, qint64 id) {
    const QString today = todayIso(m_s.clock);
    TaskStore store(m_s.db, session.userId);
    const StoredTask t = m_s.db.transaction([&] {
        StoredTask t = store.load(id);
        // Only one-off tasks have a due date to move.
        if (t.isRepeat())
            throw HttpError(409, QStringLiteral("A repeating task cannot be picked up."));
        // A task due today or earlier, or with no due date, is returned unchanged, with no save
        // and so no sync-version bump.
        if (t.dueDate && *t.dueDate > today) {
            t.dueDate = today;
            t.updatedAt = m_s.clock.nowMs();
            store.save(t);
        }
        return t;
    });
    return Response::json(t.toJson(today));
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
        // A task with no due date is postponed from the day it was created.
        const QString due = t.dueDate.value_or(t.createdDate);
        // The new due date is the day after the later of the due date and today: due yesterday
        // gives tomorrow, and due in three days gives the day after that.
        const QString moved = dayAfter(due > today ? due : today);
        // Year 10000 would be refused by the next write and sort wrongly as text.
        if (!body::isDate(moved))
            throw HttpError(409, QStringLiteral("This task is due on the last day of the calendar "
                                                "and cannot move later."));
        // postponedFrom holds the due date being moved from, replaced on each postpone.
        t.postponedFrom = due;
        t.dueDate = moved;
        t.updatedAt = m_s.clock.nowMs();
        store.save(t);
        return t;
    });
    return Response::json(t.toJson(today));
}

Response Tasks::syncVersion(const Session& session) {
    // Read with the caller's token, after the request came in: no second look is needed.
    return Response::json(QJsonObject{{QStringLiteral("version"), session.syncVersion}});
}

} // namespace plodwise::server
