#pragma once

#include "api/api_client.h"
#include "models/task.h"

#include <memory>

namespace plodwise {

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
    QCoro::Task<Task> pickup(qint64 id);
    QCoro::Task<Task> postpone(qint64 id);
    // The account's change counter; nothing when the server did not give one.
    QCoro::Task<std::optional<qint64>> syncVersion();

private:
    std::shared_ptr<ApiClient> m_client;
};

} // namespace plodwise
