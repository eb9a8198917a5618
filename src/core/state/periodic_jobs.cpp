#include "state/periodic_jobs.h"

#include "logic/reminder_logic.h"
#include "state/app_state.h"
#include "state/fire_and_forget.h"

#include <algorithm>

namespace plodwise {

PeriodicJobs::PeriodicJobs(AppState& app, Periods periods)
    : m_app(app) {
    m_tick.setInterval(periods.reminderTick);
    m_drain.setInterval(periods.drain);
    connect(&m_tick, &QTimer::timeout, this, &PeriodicJobs::tick);
    connect(&m_drain, &QTimer::timeout, this, &PeriodicJobs::drain);
}

void PeriodicJobs::start() {
    if (m_started)
        return;
    m_started = true;
    connect(&m_app.tasks().holder(), &HolderSignals::changed, this, &PeriodicJobs::updateTick);
    connect(&m_app.syncQueue(), &SyncQueueController::countChanged, this,
            &PeriodicJobs::updateDrain);
    updateTick();
    // Until a replay has found the queue empty, it may hold operations from an earlier run.
    m_drain.start();
    QTimer::singleShot(0, this, [this] {
        if (m_started)
            drain();
    });
}

void PeriodicJobs::stop() {
    if (!m_started)
        return;
    m_started = false;
    disconnect(&m_app.tasks().holder(), nullptr, this, nullptr);
    disconnect(&m_app.syncQueue(), nullptr, this, nullptr);
    m_tick.stop();
    m_drain.stop();
}

void PeriodicJobs::updateTick() {
    const QList<Task>* list = m_app.tasks().holder().peek().valueOrNull();
    const bool needed = list && std::any_of(list->cbegin(), list->cend(), [](const Task& t) {
                            return t->reminderAt.has_value();
                        });
    if (!needed)
        m_tick.stop();
    else if (!m_tick.isActive())
        m_tick.start();
}

void PeriodicJobs::updateDrain(int queued) {
    if (queued == 0)
        m_drain.stop();
    else if (!m_drain.isActive())
        m_drain.start();
}

void PeriodicJobs::drain() {
    fireAndForget(m_app.syncQueue().drain(), "replaying the offline queue");
}

void PeriodicJobs::tick() {
    // Without a list (the first load runs or failed) there is nothing to ring.
    const QList<Task>* current = m_app.tasks().holder().peek().valueOrNull();
    if (!current)
        return;
    const QList<Task> list = *current;
    const QList<Task> due = m_app.reminders().checkDue(list);
    if (due.isEmpty())
        return;
    QList<ReminderItem> items;
    for (const Task& task : due)
        items.append({task->reminderAt, task->text});
    const ReminderMessage message = composeReminderMessage(items, m_app.clock());
    emit remindersDue(message.title, message.body);
}

} // namespace plodwise
