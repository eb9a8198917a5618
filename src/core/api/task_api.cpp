#include "api/task_api.h"

#include "api/responses.h"

#include <QJsonArray>
#include <cmath>

namespace plodwise {

using namespace responses;

namespace {

QString taskPath(qint64 id, const char* tail = "") {
    return QStringLiteral("/tasks/") + QString::number(id) + QLatin1String(tail);
}

} // namespace

TaskApi::TaskApi(std::shared_ptr<ApiClient> client)
    : m_client(std::move(client)) {}

// Each operation keeps its own reference to the client: the session may let go of it while
// a request is under way.

QCoro::Task<QList<Task>> TaskApi::list() {
    const auto client = m_client;
    const ApiResponse response = co_await client->get(QStringLiteral("/tasks"));
    expect(response, {200}, "list tasks failed: ");
    if (!response.body.isArray())
        throw ParseError(QString(), QStringLiteral("expected a JSON array of tasks"));
    QList<Task> tasks;
    for (const QJsonValue& entry : response.body.toArray()) {
        if (!entry.isObject())
            throw ParseError(QString(), QStringLiteral("expected a task object"));
        tasks.append(Task::fromJson(entry.toObject()));
    }
    co_return tasks;
}

QCoro::Task<Task> TaskApi::create(QJsonObject body) {
    const auto client = m_client;
    const ApiResponse response = co_await client->post(QStringLiteral("/tasks"), body);
    expect(response, {200, 201}, "create task failed: ");
    co_return task(response);
}

QCoro::Task<Task> TaskApi::update(qint64 id, QJsonObject body) {
    const auto client = m_client;
    const ApiResponse response = co_await client->put(taskPath(id), body);
    expect(response, {200}, "update task failed: ");
    co_return task(response);
}

QCoro::Task<void> TaskApi::remove(qint64 id) {
    const auto client = m_client;
    const ApiResponse response = co_await client->del(taskPath(id));
    expect(response, {200, 204}, "delete failed: ");
}

QCoro::Task<Task> TaskApi::check(qint64 id, qint64 checkedCount) {
    const auto client = m_client;
    // Bodies are built before the co_await: GCC 12 cannot carry a braced list of string
    // literals across one.
    const QJsonObject body{{QStringLiteral("checkedCount"), checkedCount}};
    const ApiResponse response = co_await client->patch(taskPath(id, "/check"), body);
    expect(response, {200}, "check task failed: ");
    co_return task(response);
}

QCoro::Task<void> TaskApi::reorder(QList<qint64> ids) {
    const auto client = m_client;
    QJsonArray order;
    for (qint64 id : ids)
        order.append(id);
    const QJsonObject body{{QStringLiteral("ids"), order}};
    const ApiResponse response = co_await client->put(QStringLiteral("/tasks/order"), body);
    expect(response, {200, 204}, "reorder failed: ");
}

QCoro::Task<Task> TaskApi::pickup(qint64 id) {
    const auto client = m_client;
    const ApiResponse response = co_await client->post(taskPath(id, "/pickup"));
    expect(response, {200}, "pickup failed: ");
    co_return task(response);
}

QCoro::Task<Task> TaskApi::postpone(qint64 id) {
    const auto client = m_client;
    const ApiResponse response = co_await client->post(taskPath(id, "/postpone"));
    expect(response, {200}, "postpone failed: ");
    co_return task(response);
}

QCoro::Task<std::optional<qint64>> TaskApi::syncVersion() {
    const auto client = m_client;
    const ApiResponse response = co_await client->get(QStringLiteral("/sync/version"));
    if (response.status != 200 || !response.body.isObject())
        co_return std::nullopt;
    const QJsonValue version = response.body.toObject().value(QStringLiteral("version"));
    if (!version.isDouble())
        co_return std::nullopt;
    const double v = std::trunc(version.toDouble());
    if (!(std::abs(v) < 9.2e18))
        co_return std::nullopt;
    co_return version.toInteger(static_cast<qint64>(v));
}

} // namespace plodwise
