#pragma once

#include "http.h"
#include "services.h"
#include "task_row.h"

#include <QHash>

namespace plodwise::server {

// The account's task list and the day rules the server applies to it.
//
// Rules decided here: a new task goes to the top of the list (imported tasks too, as a block
// in the order they came in), and an account holds at most `maxTasksPerAccount` tasks; a check
// count is clamped to 0…targetCount; a repeating task's count is the count of its last check day,
// so it reads 0 on any later day; pickup moves a one-off task due after today to today (other
// one-off tasks are answered unchanged); postpone moves a one-off task to tomorrow, or one day on
// when it is due after today, and records the date it left; repeating tasks refuse both (409), and
// a finished task, or one that would move past 9999-12-31, refuses postpone (409). A reminder's
// time of day (reminderTime) is kept only while the task has a reminder, and a write of
// reminderAt without it drops it.
class Tasks {
public:
    explicit Tasks(Services services)
        : m_s(services) {}

    Response list(const Session& session);
    Response create(const RequestContext& request, const Session& session);
    // Many creates in one transaction: every task of {"tasks": [...]} is stored, in the list's
    // order at the top of the list, or none is.
    Response importTasks(const RequestContext& request, const Session& session);
    Response update(const RequestContext& request, const Session& session, qint64 id);
    Response remove(const Session& session, qint64 id);
    Response check(const RequestContext& request, const Session& session, qint64 id);
    Response reorder(const RequestContext& request, const Session& session);
    Response pickup(const Session& session, qint64 id);
    Response postpone(const Session& session, qint64 id);
    Response syncVersion(const Session& session);

private:
    // The last list answer per account. Every write bumps the account's version in the same
    // transaction, and repeating counts depend on the day, so (version, day) names the answer
    // exactly, also with other server processes writing to the same database.
    struct CachedList {
        qint64 version = 0;
        QString day;
        QByteArray body;
    };
    // One task's JSON as the list last carried it, kept with the row it was made from: when
    // a write changes one task of a long list, only that task is turned into JSON again.
    struct CachedTask {
        StoredTask row;
        QString day;
        QByteArray json;
    };

    // Drops every cached answer when they hold more than the bound.
    void boundCache();

    Services m_s;
    QHash<qint64, CachedList> m_lists;
    QHash<qint64, CachedTask> m_taskJson; // by task id
    qsizetype m_cachedBytes = 0;
};

} // namespace plodwise::server
