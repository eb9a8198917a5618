#include "state/reminder_controller.h"

#include "logic/reminder_logic.h"
#include "state/app_state.h"
#include "state/fire_and_forget.h"

#include <QPointer>

namespace plodwise {

ReminderController::ReminderController(AppState& app, std::chrono::milliseconds ringDuration)
    : m_app(app)
    , m_ringDuration(ringDuration) {}

void ReminderController::setRinging(QSet<qint64> ringing) {
    m_ringing = std::move(ringing);
    emit ringingChanged(m_ringing);
}

QList<Task> ReminderController::checkDue(const QList<Task>& tasks) {
    const qint64 now = m_app.clock().nowMs();
    QList<Task> due;
    for (const Task& task : tasks) {
        if (!task->reminderAt || *task->reminderAt > now || m_ringing.contains(task->id) ||
            m_settling.contains(task->id))
            continue;
        const std::optional<qint64> next = computeNext(task);
        if (now - *task->reminderAt > kStaleLimitMs) {
            rewrite(task->id, next);
            continue;
        }
        arm(task, next);
        due.append(task);
    }
    if (!due.isEmpty())
        notify(due);
    return due;
}

std::optional<qint64> ReminderController::computeNext(const Task& task) const {
    return nextReminderOf(task, m_app.clock());
}

void ReminderController::arm(const Task& task, std::optional<qint64> next) {
    const qint64 id = task->id;
    QSet<qint64> ringing = m_ringing;
    ringing.insert(id);
    setRinging(std::move(ringing));
    m_pendingNext[id] = next;
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    connect(timer.get(), &QTimer::timeout, this, [this, id] { settle(id); });
    timer->start(m_ringDuration);
    m_timers[id] = std::move(timer);
}

void ReminderController::settle(qint64 id) {
    std::optional<qint64> next;
    if (const auto it = m_pendingNext.find(id); it != m_pendingNext.end())
        next = it->second;
    disarm(id);
    rewrite(id, next);
}

void ReminderController::disarm(qint64 id) {
    if (const auto it = m_timers.find(id); it != m_timers.end()) {
        it->second->stop();
        // Not deleted here: settle() may run inside this very timer's signal.
        it->second.release()->deleteLater();
        m_timers.erase(it);
    }
    m_pendingNext.erase(id);
    if (m_ringing.contains(id)) {
        QSet<qint64> ringing = m_ringing;
        ringing.remove(id);
        setRinging(std::move(ringing));
    }
}

void ReminderController::rewrite(qint64 id, std::optional<qint64> next) {
    m_settling.insert(id);
    fireAndForget(rewriteAndRelease(id, next), "settling a reminder");
}

// Until the answer is in the list, the list still holds the old reminder: a tick meanwhile
// would ring it again. After a failed rewrite the next tick may ring it, and retries so.
QCoro::Task<void> ReminderController::rewriteAndRelease(qint64 id, std::optional<qint64> next) {
    const QPointer<ReminderController> self(this);
    co_await m_app.tasks().settleReminder(id, next);
    if (self)
        m_settling.remove(id);
}

void ReminderController::stopRinging(qint64 id) {
    if (m_ringing.contains(id))
        settle(id);
}

void ReminderController::act(ReminderAction action, const QList<qint64>& ids) {
    const QList<Task>* shown = m_app.tasks().holder().peek().valueOrNull();
    const QList<Task> list = shown ? *shown : QList<Task>();
    for (const qint64 id : ids) {
        switch (action) {
        case ReminderAction::done:
            // Through the list's own check-off, so that it is queued while offline.
            for (const Task& task : list) {
                if (task->id == id && task->checkedCount < task->targetCount)
                    fireAndForget(m_app.tasks().setChecked(task, task->checkedCount + 1),
                                  "checking off a task from its reminder");
            }
            stopRinging(id);
            break;
        case ReminderAction::snooze:
            // Only the occurrence at hand moves: the task keeps its chosen time of day, and
            // the occurrence after the snoozed one comes back to it.
            disarm(id);
            rewrite(id, m_app.clock().nowMs() + kSnoozeMs);
            break;
        }
    }
}

void ReminderController::notify(const QList<Task>& due) {
    Notifier* notifier = m_app.notifier();
    if (!notifier)
        return;
    notifier->chime();
    QList<ReminderItem> items;
    QList<qint64> ids;
    for (const Task& task : due) {
        items.append({task->reminderAt, task->text});
        ids.append(task->id);
    }
    const ReminderMessage message = composeReminderMessage(items, m_app.clock());
    if (!m_app.windowFocused())
        notifier->showToast(message.title, message.body, ids);
}

} // namespace plodwise
