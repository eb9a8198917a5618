/*
 * Runs five Qt timers for the task screen and sets each again from the current state. start()
 * connects the task holder's and sync queue's change signals to the update methods. stop()
 * disconnects them and stops the tick, drain, reload and day timers. The tick fires at the list's
 * next reminder wake and asks the reminder controller for due tasks; a failed load that may pass
 * by itself is retried with doubling waits; the day timer emits dayChanged when the local date
 * moves. A hold keeps ticks silent until the set-up ends or a bound passes.
 */
#include "state/periodic_jobs.h"

#include "logic/reminder_logic.h"
#include "logic/wake_times.h"
#include "state/app_state.h"
#include "state/fire_and_forget.h"

#include <algorithm>

namespace plodwise {
namespace {

// A failure that may pass without anyone doing anything: the server could not be reached,
// was overloaded or asked to come back later. A refused token (401) stays refused.
bool mayPassByItself(const std::exception_ptr& error) {
    if (!isTransientFailure(error))
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        // Any transient failure except a refused token passes by itself: a transient ApiException
        // with a status other than 401, or a transient exception of another type.
        return e.statusCode() != 401;
    } catch (...) {
        return true;
    }
}

} // namespace

PeriodicJobs::PeriodicJobs(AppState& app, Periods periods)
    : m_app(app)
    , m_periods(periods)
    , m_nextReloadWait(periods.reloadFirst) {
    // Armed for the next reminder rather than ticking; precise, as a reminder is due to the
    // second.
    m_tick.setSingleShot(true);
    m_tick.setTimerType(Qt::PreciseTimer);
    m_drain.setInterval(periods.drain);
    m_reload.setSingleShot(true);
    m_holdBound.setSingleShot(true);
    m_day.setSingleShot(true);
    connect(&m_tick, &QTimer::timeout, this, [this] {
        tick();
        updateTick();
    });
    connect(&m_day, &QTimer::timeout, this, &PeriodicJobs::onDayTimer);
    connect(&m_drain, &QTimer::timeout, this, &PeriodicJobs::drain);
    connect(&m_reload, &QTimer::timeout, this, &PeriodicJobs::reload);
    connect(&m_holdBound, &QTimer::timeout, this, &PeriodicJobs::releaseReminders);
}

void PeriodicJobs::start() {
    if (m_started)
        return;
    m_started = true;
    connect(&m_app.tasks().holder(), &HolderSignals::changed, this, &PeriodicJobs::updateTick);
    connect(&m_app.tasks().holder(), &HolderSignals::changed, this, &PeriodicJobs::updateReload);
    connect(&m_app.syncQueue(), &SyncQueueController::countChanged, this,
            &PeriodicJobs::updateDrain);
    updateTick();
    updateReload();
    m_today = m_app.clock().now().date();
    armDay();
    // Until a replay has found the queue empty, it may hold operations from an earlier run.
    m_drain.start();
    // Deferred through the event loop so the replay starts after the events already queued there;
    // the m_started check drops it if stop() came first.
    QTimer::singleShot(0, this, [this] {
        if (m_started)
            drain();
    });
}

void PeriodicJobs::stop() {
    if (!m_started)
        return;
    m_started = false;
    // Removes the holder and queue connections that start() made, so a later start() connects them
    // again without duplicates.
    disconnect(&m_app.tasks().holder(), nullptr, this, nullptr);
    disconnect(&m_app.syncQueue(), nullptr, this, nullptr);
    m_tick.stop();
    m_drain.stop();
    m_reload.stop();
    m_day.stop();
}

void PeriodicJobs::armDay() {
    m_day.start(nextDayWake(m_app.clock(), m_periods.dayLongestWait));
}

void PeriodicJobs::onDayTimer() {
    const QDate today = m_app.clock().now().date();
    armDay();
    if (today != m_today) {
        m_today = today;
        emit dayChanged();
    }
}

void PeriodicJobs::updateTick() {
    if (!m_started)
        return;
    const QList<Task>* list = m_app.tasks().holder().peek().valueOrNull();
    const std::optional<std::chrono::milliseconds> wait =
        list ? reminderWake(*list, m_app.clock().nowMs(),
                            {m_periods.reminderTick, m_periods.reminderLongestWait})
             : std::nullopt;
    if (wait)
        m_tick.start(*wait);
    else
        m_tick.stop();
}

void PeriodicJobs::updateDrain(int queued) {
    if (queued == 0)
        m_drain.stop();
    else if (!m_drain.isActive())
        m_drain.start();
}

void PeriodicJobs::updateReload() {
    const AsyncValue<QList<Task>>& value = m_app.tasks().holder().peek();
    if (value.isLoading()) {
        // A load runs (this one's, the Retry button's, an account change's): see how it ends.
        m_reload.stop();
        return;
    }
    if (!value.hasError()) {
        m_reload.stop();
        m_nextReloadWait = m_periods.reloadFirst;
        return;
    }
    if (!mayPassByItself(value.error())) {
        m_reload.stop();
        return;
    }
    // A reload already waiting keeps its wait: holder changes in the meantime neither restart it
    // nor double the backoff again.
    if (m_reload.isActive())
        return;
    m_reload.start(m_nextReloadWait);
    // With the defaults the waits are 5, 10, 20, 40, 80 and 160 seconds, then 300 seconds from
    // then on, because 320 is capped by reloadMax.
    m_nextReloadWait = std::min(m_nextReloadWait * 2, m_periods.reloadMax);
}

void PeriodicJobs::reload() {
    const AsyncValue<QList<Task>>& value = m_app.tasks().holder().peek();
    // Checked again on firing: if a load is under way or the list has loaded since, no retry is
    // needed.
    if (value.isLoading() || !value.hasError())
        return;
    fireAndForget(m_app.tasks().retry(), "loading the task list again");
}

void PeriodicJobs::drain() {
    fireAndForget(m_app.syncQueue().drain(), "replaying the offline queue");
}

void PeriodicJobs::holdRemindersUntil(QCoro::Task<void> setUp, std::chrono::milliseconds bound) {
    m_remindersHeld = true;
    m_holdBound.start(bound);
    // The QPointer lets the wait outlive this object; if the object is destroyed first, nothing is
    // released.
    fireAndForget(releaseAfter(std::move(setUp), QPointer<PeriodicJobs>(this)),
                  "waiting for the notification service");
}

QCoro::Task<void> PeriodicJobs::releaseAfter(QCoro::Task<void> setUp, QPointer<PeriodicJobs> self) {
    try {
        co_await std::move(setUp);
    } catch (...) {
        // Reminders still ring in the window.
        logFailure("setting up the notification service", std::current_exception());
    }
    if (self)
        self->releaseReminders();
}

void PeriodicJobs::releaseReminders() {
    // Reached by whichever of the set-up and the bound ends first; the later one finds the flag
    // cleared and returns.
    if (!m_remindersHeld)
        return;
    m_remindersHeld = false;
    m_holdBound.stop();
    emit remindersReleased();
    // The tick skipped during the hold runs now, so reminders that came due meanwhile ring at the
    // release.
    if (m_started)
        tick();
}

void PeriodicJobs::tick() {
    if (m_remindersHeld)
        return;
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
    // One message covers every task due in this tick; checkDue may already have chimed and shown a
    // toast through the notifier.
    const ReminderMessage message = composeReminderMessage(items, m_app.clock());
    emit remindersDue(message.title, message.body);
}

} // namespace plodwise
