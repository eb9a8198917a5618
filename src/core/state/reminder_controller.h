#pragma once

#include "models/task.h"
#include "platform/notifier.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <chrono>
#include <map>
#include <memory>
#include <optional>

namespace plodwise {

class AppState;

// Rings due reminders: the home screen hands it the list every few seconds; a due task rings
// for a while and is then rewritten with its next reminder, or with none.
class ReminderController : public QObject {
    Q_OBJECT

public:
    // A reminder later than this is settled without ringing (the computer slept, say).
    static constexpr qint64 kStaleLimitMs = 300'000;

    ReminderController(AppState& app, std::chrono::milliseconds ringDuration);

    // Ids of the tasks ringing now.
    const QSet<qint64>& ringing() const { return m_ringing; }

    // The tasks that start ringing now, in list order.
    QList<Task> checkDue(const QList<Task>& tasks);
    // Ends the ringing of one task and settles its reminder.
    void settle(qint64 id);
    // The user silenced it; nothing when it is not ringing.
    void stopRinging(qint64 id);
    // The user chose an action on a reminder's notification (also after the ringing ended).
    void act(ReminderAction action, const QList<qint64>& ids);

    // How far a snooze puts the reminder off.
    static constexpr qint64 kSnoozeMs = 10 * 60'000;

signals:
    void ringingChanged(const QSet<qint64>& ringing);

private:
    std::optional<qint64> computeNext(const Task& task) const;
    void arm(const Task& task, std::optional<qint64> next);
    void notify(const QList<Task>& due);
    void setRinging(QSet<qint64> ringing);
    // Ends the ringing without settling: the caller rewrites the reminder itself.
    void disarm(qint64 id);
    // Rewrites the task with its next reminder; the task is not rung again meanwhile.
    void rewrite(qint64 id, std::optional<qint64> next);
    QCoro::Task<void> rewriteAndRelease(qint64 id, std::optional<qint64> next);

    AppState& m_app;
    std::chrono::milliseconds m_ringDuration;
    QSet<qint64> m_ringing;
    std::map<qint64, std::unique_ptr<QTimer>> m_timers;
    std::map<qint64, std::optional<qint64>> m_pendingNext;
    // Tasks whose rewrite is on its way: their old reminder must not ring a second time.
    QSet<qint64> m_settling;
};

} // namespace plodwise
