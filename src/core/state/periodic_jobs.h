#pragma once

#include <QCoro/QCoroTask>
#include <QDate>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>

namespace plodwise {

class AppState;

// The program's periodic work while its screen is up: the reminder tick, the change of day, the
// replay of the offline queue (once right after start, then at intervals), and loading a failed
// list again. Timers run only between start() and stop(), and only while they have something
// to do: the tick is armed for the list's next reminder, the day's timer for the next local
// midnight, the replay while the queue holds operations, the reload while the list's load
// failed in a way that may pass by itself. Nothing wakes an idle program in between.
class PeriodicJobs : public QObject {
    Q_OBJECT

public:
    struct Periods {
        // How often a reminder that is already due (ringing, held) is looked at again.
        std::chrono::milliseconds reminderTick = std::chrono::seconds(5);
        std::chrono::milliseconds drain = std::chrono::seconds(30);
        // After a failed load: the first wait before loading again, doubled after every
        // failure up to the cap, so an unreachable server is not asked over and over.
        std::chrono::milliseconds reloadFirst = std::chrono::seconds(5);
        std::chrono::milliseconds reloadMax = std::chrono::minutes(5);
        // The longest wait for a reminder or for midnight: timers stop while the computer
        // sleeps, and a reminder later than ReminderController::kStaleLimitMs no longer rings.
        std::chrono::milliseconds reminderLongestWait = std::chrono::minutes(4);
        std::chrono::milliseconds dayLongestWait = std::chrono::hours(1);
    };

    PeriodicJobs(AppState& app, Periods periods);

    // Also replays the queue once from the event loop, after what is already queued there
    // (the first frame of a window shown just before). A second start() does nothing.
    void start();
    void stop();
    bool isStarted() const { return m_started; }
    // The tick is armed: the list holds a reminder.
    bool tickRunning() const { return m_tick.isActive(); }
    // The wait the armed tick was given.
    std::chrono::milliseconds tickWait() const { return m_tick.intervalAsDuration(); }
    bool dayTimerRunning() const { return m_day.isActive(); }
    std::chrono::milliseconds dayWait() const { return m_day.intervalAsDuration(); }
    bool drainRunning() const { return m_drain.isActive(); }
    bool reloadPending() const { return m_reload.isActive(); }
    // The wait of the pending reload.
    std::chrono::milliseconds reloadWait() const { return m_reload.intervalAsDuration(); }

    // One reminder tick: the due reminders of the current list ring, and are reported.
    // Nothing rings while reminders are held.
    void tick();

    // Reminders ring only once `setUp` (the notification service's set-up) has ended, or once
    // `bound` has passed without that: a service that hangs must not keep them silent. What
    // came due meanwhile rings at the release.
    void holdRemindersUntil(QCoro::Task<void> setUp, std::chrono::milliseconds bound);
    bool remindersHeld() const { return m_remindersHeld; }

signals:
    // A tick found due reminders; the message to show for them.
    void remindersDue(const QString& title, const QString& body);
    void remindersReleased();
    // The local date has changed since the jobs started or last said so.
    void dayChanged();

private:
    static QCoro::Task<void> releaseAfter(QCoro::Task<void> setUp, QPointer<PeriodicJobs> self);
    void releaseReminders();
    void updateTick();
    void armDay();
    void onDayTimer();
    void updateDrain(int queued);
    void updateReload();
    void drain();
    void reload();

    AppState& m_app;
    Periods m_periods;
    QTimer m_tick;
    QTimer m_drain;
    QTimer m_reload;
    QTimer m_holdBound;
    QTimer m_day;
    QDate m_today; // the local date the screen was last told of
    // The wait before the next reload; back to the first once a list has loaded.
    std::chrono::milliseconds m_nextReloadWait;
    bool m_started = false;
    bool m_remindersHeld = false;
};

} // namespace plodwise
