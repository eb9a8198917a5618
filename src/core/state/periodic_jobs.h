#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>

namespace plodwise {

class AppState;

// The program's periodic work while its screen is up: the reminder tick, and the replay of the
// offline queue (once right after start, then at intervals). Timers run only between start()
// and stop(), and only while they have something to do: the tick while the list holds a
// reminder, the replay while the queue holds operations.
class PeriodicJobs : public QObject {
    Q_OBJECT

public:
    struct Periods {
        std::chrono::milliseconds reminderTick = std::chrono::seconds(5);
        std::chrono::milliseconds drain = std::chrono::seconds(30);
    };

    PeriodicJobs(AppState& app, Periods periods);

    // Also replays the queue once from the event loop, after what is already queued there
    // (the first frame of a window shown just before). A second start() does nothing.
    void start();
    void stop();
    bool isStarted() const { return m_started; }
    bool tickRunning() const { return m_tick.isActive(); }
    bool drainRunning() const { return m_drain.isActive(); }

    // One reminder tick: the due reminders of the current list ring, and are reported.
    void tick();

signals:
    // A tick found due reminders; the message to show for them.
    void remindersDue(const QString& title, const QString& body);

private:
    void updateTick();
    void updateDrain(int queued);
    void drain();

    AppState& m_app;
    QTimer m_tick;
    QTimer m_drain;
    bool m_started = false;
};

} // namespace plodwise
