/*
 * Turns SyncOp to and from JSON for an on-disk queue in LocalStore, and replays that queue through
 * the session's API objects. enqueue() appends and saves at once. drain() guards against overlap
 * with m_draining. runDrain() works on a snapshot, running entries in order until a transient
 * failure, then writes back the kept entries followed by anything appended meanwhile. When any
 * entry ran or was dropped, the task list is refreshed and the streak invalidated so the screen
 * shows the server's state.
 */
#include "state/sync_queue.h"

#include "models/json_fields.h"
#include "state/app_state.h"

namespace plodwise {

SyncOp SyncOp::check(qint64 taskId, qint64 checkedCount) {
    return {QStringLiteral("check"), taskId, checkedCount, std::nullopt};
}

SyncOp SyncOp::streak(QJsonObject record) {
    return {QStringLiteral("streak"), std::nullopt, std::nullopt, std::move(record)};
}

QJsonObject SyncOp::toJson() const {
    QJsonObject o{{QStringLiteral("kind"), kind}};
    if (taskId)
        o.insert(QStringLiteral("taskId"), *taskId);
    if (checkedCount)
        o.insert(QStringLiteral("checkedCount"), *checkedCount);
    if (payload)
        o.insert(QStringLiteral("payload"), *payload);
    return o;
}

SyncOp SyncOp::fromJson(const QJsonObject& json) {
    return {json::requiredString(json, QStringLiteral("kind")),
            json::optNumber(json, QStringLiteral("taskId")),
            json::optNumber(json, QStringLiteral("checkedCount")),
            json::optObject(json, QStringLiteral("payload"))};
}

SyncQueueController::SyncQueueController(AppState& app)
    : m_app(app) {}

void SyncQueueController::setCount(int count) {
    m_count = count;
    emit countChanged(count);
}

QCoro::Task<void> SyncQueueController::enqueue(SyncOp op) {
    const AppState::Work work(m_app);
    LocalStore store = LocalStore::open();
    QList<QJsonObject> queue = store.loadSyncQueue();
    queue.append(op.toJson());
    store.saveSyncQueue(queue);
    setCount(int(queue.size()));
    co_return;
}

QCoro::Task<void> SyncQueueController::drain() {
    // A second drain returns at once; the repeating drain timer asks again later.
    if (m_draining)
        co_return;
    const AppState::Work work(m_app);
    m_draining = true;
    try {
        co_await runDrain();
    } catch (...) {
        // Whatever was saved stays; the next drain tries again.
        logFailure("replaying the offline queue", std::current_exception());
    }
    m_draining = false;
}

QCoro::Task<void> SyncQueueController::runDrain() {
    LocalStore store = LocalStore::open();
    const QList<QJsonObject> snapshot = store.loadSyncQueue();
    if (snapshot.isEmpty()) {
        setCount(0);
        co_return;
    }
    const ServicesPtr services = co_await m_app.session().future();

    QList<QJsonObject> kept;
    bool stopped = false;
    bool changed = false;
    for (const QJsonObject& entry : snapshot) {
        if (stopped) {
            kept.append(entry);
            continue;
        }
        std::exception_ptr failure;
        try {
            co_await execute(services, SyncOp::fromJson(entry));
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            changed = true;
        } else if (isTransientFailure(failure)) {
            // Not refused, only not taken now: it and everything behind it wait, in order.
            kept.append(entry);
            // With entries A, B and C where B fails transiently, A is sent, B and C are kept, and
            // C is not tried, so the server receives them in order.
            stopped = true;
        } else {
            logFailure("replaying a queued operation (dropped)", failure);
            // A dropped entry still counts as a change: what the screen shows may differ from the
            // server, so the list is reloaded.
            changed = true;
        }
    }

    // Only enqueue writes while a drain runs, and it only appends: whatever stands behind the
    // snapshot now was added meanwhile and goes after the kept entries.
    const QList<QJsonObject> now = store.loadSyncQueue();
    // With a snapshot of 3 entries and 5 on disk now, the last 2 were enqueued during the replay
    // and go behind the kept ones.
    kept.append(now.mid(snapshot.size()));
    store.saveSyncQueue(kept);
    setCount(int(kept.size()));

    if (changed) {
        co_await m_app.tasks().refresh();
        m_app.streak().holder().invalidate();
    }
}

QCoro::Task<void> SyncQueueController::execute(ServicesPtr services, SyncOp op) {
    if (op.kind == QLatin1String("check")) {
        if (!op.taskId)
            throw ParseError(QStringLiteral("taskId"), QStringLiteral("missing"));
        co_await services->tasks.check(*op.taskId, op.checkedCount.value_or(0));
    } else if (op.kind == QLatin1String("streak")) {
        // An unknown kind does nothing and raises no error, so it counts as done and is removed
        // from the queue.
        co_await services->streak.put(StreakData::fromJson(op.payload.value_or(QJsonObject())));
    }
}

} // namespace plodwise
