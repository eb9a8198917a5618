#pragma once

#include "api/api_client.h"
#include "models/task.h"

#include <exception>
#include <functional>
#include <memory>

namespace plodwise {

// What an import stored: every task, in the order of the request, at the top of the list.
struct ImportOutcome {
    QList<Task> created;
    // The server has no import endpoint (an older one): the tasks were created one at a time.
    bool oneByOne = false;
};

// A one-at-a-time import that stopped: the first created().size() tasks of the request are
// stored, the rest are not. All of them stored means only putting them in order failed.
class ImportInterrupted : public std::exception {
public:
    ImportInterrupted(QList<Task> created, qsizetype total, std::exception_ptr cause);

    const QList<Task>& created() const { return m_created; }
    qsizetype total() const { return m_total; }
    const std::exception_ptr& cause() const { return m_cause; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QList<Task> m_created;
    qsizetype m_total;
    std::exception_ptr m_cause;
    QByteArray m_what;
};

// The server's task endpoints. Refused answers throw ApiException; transport failures pass
// through unchanged; an accepted answer of the wrong shape throws ParseError.
class TaskApi {
public:
    explicit TaskApi(std::shared_ptr<ApiClient> client);

    QCoro::Task<QList<Task>> list();
    QCoro::Task<Task> create(QJsonObject body);
    QCoro::Task<Task> update(qint64 id, QJsonObject body);
    QCoro::Task<void> remove(qint64 id);
    QCoro::Task<Task> check(qint64 id, qint64 checkedCount);
    QCoro::Task<void> reorder(QList<qint64> ids);
    // Creates every task of `bodies` (create requests) or none. A server without the import
    // endpoint gets one create per task in order, then the new tasks are put at the top in
    // that order; a failure midway throws ImportInterrupted. `progress` hears of each task
    // created on that path (created so far, total).
    using ImportProgress = std::function<void(qsizetype created, qsizetype total)>;
    QCoro::Task<ImportOutcome> importTasks(QList<QJsonObject> bodies, ImportProgress progress = {});
    QCoro::Task<Task> pickup(qint64 id);
    QCoro::Task<Task> postpone(qint64 id);
    // The account's change counter; nothing when the server did not give one.
    QCoro::Task<std::optional<qint64>> syncVersion();

private:
    std::shared_ptr<ApiClient> m_client;
};

} // namespace plodwise
