/*
 * Wraps the server's task endpoints. Each method copies the shared client, sends one request,
 * checks the status with responses::expect and decodes the answer into Task values. importTasks
 * tries the bulk import endpoint first; on 404 or 413 it falls back to createOneByOne, which
 * creates each task, reorders them, and reports a partial result through ImportInterrupted.
 * syncVersion differs from the rest: a non-200 or malformed answer yields nothing instead of an
 * error.
 */
#include "api/task_api.h"

#include "api/responses.h"

#include <QJsonArray>
#include <cmath>

namespace plodwise {

using namespace responses;

namespace {

// Builds "/tasks/<id>" plus an optional suffix; for example, id 42 with "/check" gives
// "/tasks/42/check".
QString taskPath(qint64 id, const char* tail = "") {
    return QStringLiteral("/tasks/") + QString::number(id) + QLatin1String(tail);
}

// Refused like every other call, with the answer kept: its message names the element at fault.
void expectWithBody(const ApiResponse& response, std::initializer_list<int> accepted,
                    const char* prefix) {
    try {
        expect(response, accepted, prefix);
    } catch (const ApiException& e) {
        // With no object to attach, the original ApiException is rethrown as it is. Otherwise the
        // same status and message are thrown again with the body attached.
        if (!response.body.isObject())
            throw;
        throw ApiException(e.statusCode(), e.message(), response.body.toObject());
    }
}

// The way to import on a server that predates the import endpoint.
QCoro::Task<ImportOutcome> createOneByOne(std::shared_ptr<ApiClient> client,
                                          QList<QJsonObject> bodies,
                                          TaskApi::ImportProgress progress) {
    ImportOutcome outcome;
    outcome.oneByOne = true;
    // Any failure is kept here so ImportInterrupted can report how many tasks were stored before
    // it. The failure may come from a create, its status check, the decoding, or the final
    // reorder.
    std::exception_ptr failure;
    try {
        for (const QJsonObject& body : bodies) {
            const ApiResponse response = co_await client->post(QStringLiteral("/tasks"), body);
            expectWithBody(response, {200, 201}, "create task failed: ");
            outcome.created.append(task(response));
            // For three bodies, progress hears (1, 3), (2, 3) and (3, 3); the reorder step does
            // not report progress.
            if (progress)
                progress(outcome.created.size(), bodies.size());
        }
        // Each new task went on top of the one before; the import endpoint files them as a
        // block in the request's order, and so does this.
        QJsonArray order;
        // The ids are listed in creation order, which is the request's order.
        for (const Task& created : outcome.created)
            order.append(created->id);
        const QJsonObject orderBody{{QStringLiteral("ids"), order}};
        // With no bodies nothing was created and no reorder request is sent; the outcome is empty
        // with oneByOne set.
        if (!order.isEmpty()) {
            const ApiResponse ordered =
                co_await client->put(QStringLiteral("/tasks/order"), orderBody);
            expectWithBody(ordered, {200, 204}, "reorder failed: ");
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // If every create succeeded and only the reorder failed, created().size() equals the total.
    if (failure)
        throw ImportInterrupted(outcome.created, bodies.size(), failure);
    co_return outcome;
}

} // namespace

// The what() text is built once so the pointer it returns stays valid for the exception's
// lifetime. For example: "import stopped after 2 of 5 tasks: " followed by the cause's text.
ImportInterrupted::ImportInterrupted(QList<Task> created, qsizetype total, std::exception_ptr cause)
    : m_created(std::move(created))
    , m_total(total)
    , m_cause(std::move(cause))
    , m_what(QStringLiteral("import stopped after %1 of %2 tasks: %3")
                 .arg(m_created.size())
                 .arg(m_total)
                 .arg(errorText(m_cause))
                 .toUtf8()) {}

TaskApi::TaskApi(std::shared_ptr<ApiClient> client)
    : m_client(std::move(client)) {}

// Each operation keeps its own reference to the client: the session may let go of it while
// a request is under way.

QCoro::Task<QList<Task>> TaskApi::list() {
    const auto client = m_client;
    const ApiResponse response = co_await client->get(QStringLiteral("/tasks"));
    expect(response, {200}, "list tasks failed: ");
    // An accepted answer that is not an array throws ParseError. So does a single entry that is
    // not an object, which discards the whole list.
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

// The ids go in a JSON array under "ids" in the given order; an empty list still sends the
// request.
QCoro::Task<void> TaskApi::reorder(QList<qint64> ids) {
    const auto client = m_client;
    QJsonArray order;
    for (qint64 id : ids)
        order.append(id);
    const QJsonObject body{{QStringLiteral("ids"), order}};
    const ApiResponse response = co_await client->put(QStringLiteral("/tasks/order"), body);
    expect(response, {200, 204}, "reorder failed: ");
}

QCoro::Task<ImportOutcome> TaskApi::importTasks(QList<QJsonObject> bodies,
                                                ImportProgress progress) {
    const auto client = m_client;
    QJsonArray items;
    for (const QJsonObject& body : bodies)
        items.append(body);
    const QJsonObject request{{QStringLiteral("tasks"), items}};
    // The whole list goes out in one request as an object whose "tasks" member is the array of
    // create bodies.
    const ApiResponse response = co_await client->post(QStringLiteral("/tasks/import"), request);
    // 404: a server from before the endpoint. 413: one from before its larger body limit,
    // which refuses a long list before it looks at the address.
    if (response.status == 404 || response.status == 413) {
        // The bodies and the progress callback move into the fallback, which sets oneByOne.
        // Progress is only ever called on that path.
        ImportOutcome oneByOne =
            co_await createOneByOne(client, std::move(bodies), std::move(progress));
        co_return oneByOne;
    }
    expectWithBody(response, {200, 201}, "import failed: ");
    const QJsonValue list = object(response).value(QStringLiteral("tasks"));
    // The answer must hold exactly one task per body; for example, three bodies need a "tasks"
    // array of three entries, and any other count throws ParseError.
    if (!list.isArray() || list.toArray().size() != bodies.size())
        throw ParseError(QString(), QStringLiteral("expected one task per imported task"));
    ImportOutcome outcome;
    for (const QJsonValue& entry : list.toArray()) {
        if (!entry.isObject())
            throw ParseError(QString(), QStringLiteral("expected a task object"));
        outcome.created.append(Task::fromJson(entry.toObject()));
    }
    co_return outcome;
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
    // Any status but 200, a body that is not an object, or a "version" that is not a number yields
    // nothing.
    if (response.status != 200 || !response.body.isObject())
        co_return std::nullopt;
    const QJsonValue version = response.body.toObject().value(QStringLiteral("version"));
    if (!version.isDouble())
        co_return std::nullopt;
    // The number is cut toward zero and must lie within about 9.2e18, just under the qint64 limit.
    // For example, 12.7 becomes 12. 1e19 and NaN both yield nothing, because the comparison is
    // false for each and its negation is true.
    const double v = std::trunc(version.toDouble());
    if (!(std::abs(v) < 9.2e18))
        co_return std::nullopt;
    // toInteger gives the integer when the JSON value is integral and otherwise the truncated
    // default, so 12.7 still yields 12.
    co_return version.toInteger(static_cast<qint64>(v));
}

} // namespace plodwise
