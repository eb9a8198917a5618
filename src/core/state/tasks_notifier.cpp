#include "state/tasks_notifier.h"

#include "logic/dates.h"
#include "logic/reminder_choice.h"
#include "state/app_state.h"
#include "state/fire_and_forget.h"

#include <algorithm>

namespace plodwise {

TasksNotifier::TasksNotifier(AppState& app)
    : m_app(app)
    , m_holder([this] { return build(); }, this) {}

QCoro::Task<QList<Task>> TasksNotifier::build() {
    const AppState::Work work(m_app);
    const AuthGate gate = co_await m_holder.watch(m_app.gate());
    if (gate == AuthGate::needsAuth)
        co_return QList<Task>();
    // The list does not need the account's details: with a token at hand both are asked for
    // at once, so a start waits for one answer, not two in a row. Without one the session
    // first makes the guest account the list belongs to.
    std::optional<QCoro::Task<QList<Task>>> early;
    if (const auto token = co_await LocalStore::open().getToken(); token && !token->isEmpty())
        early.emplace(TaskApi(m_app.makeClient()).list());
    const ServicesPtr services = co_await m_holder.watch(m_app.session());
    // Two statements: a co_await inside ?: is miscompiled by GCC 12 (a double free).
    QList<Task> tasks;
    if (early)
        tasks = co_await *early;
    else
        tasks = co_await services->tasks.list();
    fireAndForget(anchorVersion(services), "anchoring the sync version");
    co_return tasks;
}

QList<Task> TasksNotifier::currentList() const {
    const AsyncValue<QList<Task>>& v = m_holder.peek();
    if (const QList<Task>* list = v.valueOrNull())
        return *list;
    if (v.hasError())
        std::rethrow_exception(v.error());
    return {};
}

void TasksNotifier::replace(const Task& task) {
    QList<Task> list = currentList();
    for (Task& t : list) {
        if (t->id == task->id)
            t = task;
    }
    m_holder.setData(std::move(list));
}

QCoro::Task<void> TasksNotifier::anchorVersion(ServicesPtr services) {
    const AppState::Work work(m_app);
    try {
        if (const auto version = co_await services->tasks.syncVersion())
            m_lastVersion = version;
    } catch (...) {
        // The next load anchors it again.
        logFailure("anchoring the sync version", std::current_exception());
    }
}

namespace {

// Failed, and not being built again already.
template<typename T>
bool hasFailed(const Holder<T>& holder) {
    return holder.peek().hasError() && !holder.peek().isLoading();
}

} // namespace

bool TasksNotifier::rebuildFailedInputs() {
    bool rebuilt = false;
    if (hasFailed(m_app.gate())) {
        m_app.gate().invalidate();
        rebuilt = true;
    }
    if (hasFailed(m_app.session())) {
        m_app.session().invalidate();
        rebuilt = true;
    }
    // The streak follows a rebuilt session by itself; a streak that failed on its own load
    // would otherwise stay failed.
    if (!rebuilt && hasFailed(m_app.streak().holder()))
        m_app.streak().holder().invalidate();
    return rebuilt;
}

QCoro::Task<void> TasksNotifier::retry() {
    const AppState::Work work(m_app);
    rebuildFailedInputs();
    m_holder.invalidate();
    co_await m_holder.settled();
}

QCoro::Task<void> TasksNotifier::refresh() {
    const AppState::Work work(m_app);
    if (rebuildFailedInputs()) {
        // A kept failure of the session would fail every refresh until a restart.
        m_holder.invalidate();
        co_await m_holder.settled();
        co_return;
    }
    const ServicesPtr services = co_await m_app.session().future();
    try {
        m_holder.setData(co_await services->tasks.list());
    } catch (...) {
        m_holder.setError(std::current_exception());
    }
    co_await anchorVersion(services);
}

QCoro::Task<void> TasksNotifier::create(QJsonObject body) {
    const AppState::Work work(m_app);
    const ServicesPtr services = co_await m_app.session().future();
    const Task created = co_await services->tasks.create(body);
    QList<Task> list = currentList();
    list.prepend(created);
    m_holder.setData(std::move(list));
}

QCoro::Task<void> TasksNotifier::updateTask(qint64 id, QJsonObject body) {
    const AppState::Work work(m_app);
    const ServicesPtr services = co_await m_app.session().future();
    replace(co_await services->tasks.update(id, body));
}

QCoro::Task<void> TasksNotifier::pickup(qint64 id) {
    const AppState::Work work(m_app);
    const ServicesPtr services = co_await m_app.session().future();
    replace(co_await services->tasks.pickup(id));
}

QCoro::Task<void> TasksNotifier::postpone(qint64 id) {
    const AppState::Work work(m_app);
    const ServicesPtr services = co_await m_app.session().future();
    replace(co_await services->tasks.postpone(id));
}

QCoro::Task<void> TasksNotifier::remove(qint64 id) {
    const AppState::Work work(m_app);
    const ServicesPtr services = co_await m_app.session().future();
    co_await services->tasks.remove(id);
    QList<Task> list = currentList();
    list.removeIf([id](const Task& t) { return t->id == id; });
    m_holder.setData(std::move(list));
}

QCoro::Task<void> TasksNotifier::setChecked(Task task, qint64 checkedCount) {
    const AppState::Work work(m_app);
    const ServicesPtr services = co_await m_app.session().future();
    const qint64 clamped = std::max<qint64>(0, std::min(checkedCount, task->targetCount));
    QList<Task> list = currentList();
    for (Task& t : list) {
        if (t->id == task->id) {
            TaskFields f = *t;
            f.checkedCount = clamped;
            if (!t.isRepeat()) {
                // Stamped as the server stamps it: a one-off task without a completion date
                // of today would drop out of every section until the answer came, or for as
                // long as the check-off waits in the offline queue.
                if (clamped < f.targetCount) {
                    f.completedDate.reset();
                    f.completedAt.reset();
                } else if (!f.completedDate) {
                    f.completedDate = dateIso(m_app.clock().now());
                    f.completedAt = m_app.clock().nowMs();
                }
            }
            t = Task(std::move(f));
        }
    }
    m_holder.setData(std::move(list));

    std::exception_ptr failure;
    try {
        // The count on screen: the server refuses one outside 0 … target.
        replace(co_await services->tasks.check(task->id, clamped));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    if (isTransientFailure(failure)) {
        co_await m_app.syncQueue().enqueue(SyncOp::check(task->id, clamped));
    } else {
        logFailure("checking off a task (reloading the list)", failure);
        co_await refresh();
    }
}

QCoro::Task<void> TasksNotifier::reorder(QList<qint64> ids) {
    const AppState::Work work(m_app);
    const ServicesPtr services = co_await m_app.session().future();
    const QList<Task> current = currentList();
    QList<Task> ordered;
    ordered.reserve(current.size());
    for (qint64 id : ids) {
        const auto it = std::find_if(current.cbegin(), current.cend(),
                                     [id](const Task& t) { return t->id == id; });
        if (it != current.cend())
            ordered.append(*it);
    }
    for (const Task& t : current) {
        if (!ids.contains(t->id))
            ordered.append(t);
    }
    QList<qint64> order;
    for (const Task& t : ordered)
        order.append(t->id);
    m_holder.setData(std::move(ordered));

    bool failed = false;
    try {
        co_await services->tasks.reorder(order);
    } catch (...) {
        logFailure("reordering tasks (reloading the list)", std::current_exception());
        failed = true;
    }
    if (failed)
        co_await refresh();
}

QCoro::Task<void> TasksNotifier::settleReminder(qint64 id, std::optional<qint64> next) {
    const AppState::Work work(m_app);
    try {
        const ServicesPtr services = co_await m_app.session().future();
        const QList<Task> list = currentList();
        const auto it =
            std::find_if(list.crbegin(), list.crend(), [id](const Task& t) { return t->id == id; });
        if (it == list.crend())
            co_return;
        // The chosen time of day stays with the task; only the occurrence moves.
        replace(co_await services->tasks.update(id, reminderRewrite(*it, next)));
    } catch (...) {
        // The scheduler finds the reminder due again and retries then.
        logFailure("settling a reminder", std::current_exception());
    }
}

QCoro::Task<void> TasksNotifier::pollVersion() {
    const AppState::Work work(m_app);
    if (m_polling || !m_lastVersion || !LocalStore::open().loadSyncQueue().isEmpty())
        co_return;
    m_polling = true;
    try {
        co_await runPoll();
    } catch (...) {
        // Polling is best effort; the next activity polls again.
        logFailure("polling the sync version", std::current_exception());
    }
    m_polling = false;
}

QCoro::Task<void> TasksNotifier::runPoll() {
    const ServicesPtr services = co_await m_app.session().future();
    const auto version = co_await services->tasks.syncVersion();
    if (!version || !(*m_lastVersion < *version))
        co_return;
    co_await refresh();
    m_app.streak().holder().invalidate();
}

} // namespace plodwise
