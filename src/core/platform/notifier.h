#pragma once

#include <QList>
#include <QString>
#include <functional>

namespace plodwise {

// What a user may do from a reminder's system notification without opening the window.
enum class ReminderAction {
    done,   // add one check to each task and end its ringing
    snooze, // ring again in ten minutes
};

// How a ringing reminder reaches the user outside the window: a sound and a system
// notification.
class Notifier {
public:
    using ActionHandler = std::function<void(ReminderAction, const QList<qint64>& taskIds)>;

    virtual ~Notifier() = default;
    virtual void chime() = 0;
    // `taskIds`: the ringing tasks the message speaks of; a notifier that can offer actions
    // on them does so.
    virtual void showToast(const QString& title, const QString& body,
                           const QList<qint64>& taskIds) = 0;

    // Where the user's choices go; set by the state that rings the reminders.
    void setActionHandler(ActionHandler handler) { m_actionHandler = std::move(handler); }

protected:
    void act(ReminderAction action, const QList<qint64>& taskIds) const {
        if (m_actionHandler)
            m_actionHandler(action, taskIds);
    }

private:
    ActionHandler m_actionHandler;
};

} // namespace plodwise
