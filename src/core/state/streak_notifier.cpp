/*
 * Keeps the streak holder in step with the account. build() loads the record for a ready session
 * and returns an empty one when sign-in is needed. reconcile() adds or removes today's ISO date on
 * screen first, then uploads the record. A transient upload failure is queued for replay; any
 * other failure reloads the record, and if that reload fails too the holder shows the error.
 */
#include "state/streak_notifier.h"

#include "logic/dates.h"
#include "state/app_state.h"

namespace plodwise {

StreakNotifier::StreakNotifier(AppState& app)
    : m_app(app)
    , m_holder([this] { return build(); }, this) {}

QCoro::Task<StreakData> StreakNotifier::build() {
    const AppState::Work work(m_app);
    const AuthGate gate = co_await m_holder.watch(m_app.gate());
    if (gate == AuthGate::needsAuth)
        co_return StreakData();
    const ServicesPtr services = co_await m_holder.watch(m_app.session());
    co_return co_await services->streak.get();
}

QCoro::Task<void> StreakNotifier::reconcile(bool dayComplete) {
    const AppState::Work work(m_app);
    const StreakData* current = m_holder.peek().valueOrNull();
    if (!current)
        co_return;
    const QString today = dateIso(m_app.clock().now());
    // Nothing to do when the record already agrees with dayComplete, so repeated calls send no
    // upload.
    if (current->completedDates.contains(today) == dayComplete)
        co_return;
    std::set<QString> dates = current->completedDates;
    if (dayComplete)
        dates.insert(today);
    else
        dates.erase(today);
    const StreakData next = current->copyWith(std::move(dates));
    // Shown before the upload; the server's answer replaces it on success.
    m_holder.setData(next);

    std::exception_ptr failure;
    try {
        const ServicesPtr services = co_await m_app.session().future();
        m_holder.setData(co_await services->streak.put(next));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    if (isTransientFailure(failure)) {
        co_await m_app.syncQueue().enqueue(SyncOp::streak(next.toJson()));
        co_return;
    }
    logFailure("uploading the streak (reloading it)", failure);
    try {
        const ServicesPtr services = co_await m_app.session().future();
        m_holder.setData(co_await services->streak.get());
    } catch (...) {
        m_holder.setError(std::current_exception());
    }
}

} // namespace plodwise
