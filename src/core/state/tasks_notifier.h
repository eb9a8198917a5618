#pragma once

#include "models/task.h"
#include "state/holder.h"
#include "state/services.h"

#include <QCoro/QCoroTask>
#include <QObject>

namespace plodwise {

class AppState;

// The user's task list and every change to it. Check-offs and reorders show at once and are
// sent afterwards; other changes show when the server has answered. Each step applies its
// change to the list current at that moment, so answers may arrive in any order.
class TasksNotifier : public QObject {
    Q_OBJECT

public:
    explicit TasksNotifier(AppState& app);

    Holder<QList<Task>>& holder() { return m_holder; }
    const Holder<QList<Task>>& holder() const { return m_holder; }

    // Loads the list again without showing a spinner. When the session (or the gate) failed, it
    // is built again first, as retry() does; a failed streak is loaded again too.
    QCoro::Task<void> refresh();
    // After a failed load: builds a failed gate, session or streak again, then the list.
    // Completes when the new list, or the new failure, is in the holder.
    QCoro::Task<void> retry();
    // The created task goes first. Failures reach the caller; the list stays as it is.
    QCoro::Task<void> create(QJsonObject body);
    QCoro::Task<void> updateTask(qint64 id, QJsonObject body);
    QCoro::Task<void> remove(qint64 id);
    QCoro::Task<void> pickup(qint64 id);
    QCoro::Task<void> postpone(qint64 id);
    // Shows the count (within 0 … target) at once and sends that count; when the server cannot
    // take it now (isTransientFailure) it is queued, a definite refusal reloads the list.
    QCoro::Task<void> setChecked(Task task, qint64 checkedCount);
    // `ids` is the whole list in the wanted order; a failure reloads the list.
    QCoro::Task<void> reorder(QList<qint64> ids);
    // Rewrites the task with its next reminder (nothing: none). Failures are swallowed.
    QCoro::Task<void> settleReminder(qint64 id, std::optional<qint64> next);
    // Reloads the list and the streak when the server's version has moved on.
    QCoro::Task<void> pollVersion();

    std::optional<qint64> lastVersion() const { return m_lastVersion; }

private:
    QCoro::Task<QList<Task>> build();
    QCoro::Task<void> anchorVersion(ServicesPtr services);
    QCoro::Task<void> runPoll();
    // Invalidates the gate, the session and the streak where they failed; whether the gate or
    // the session had.
    bool rebuildFailedInputs();
    // The list on screen now; empty while the first load runs; throws a failed load's error.
    QList<Task> currentList() const;
    void replace(const Task& task);

    AppState& m_app;
    Holder<QList<Task>> m_holder;
    std::optional<qint64> m_lastVersion;
    bool m_polling = false;
};

} // namespace plodwise
