#pragma once

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <coroutine>

namespace plodwise {

// co_await of a D-Bus call: resumes when the call has its answer, a reply, an error or its
// time-out (a pending call always ends). The watcher belongs to the wait, not to whoever made
// the call, so an owner deleted meanwhile cannot strand the coroutine.
class DBusReply {
public:
    explicit DBusReply(QDBusPendingCall call)
        : m_call(std::move(call)) {}

    bool await_ready() const { return m_call.isFinished(); }
    void await_suspend(std::coroutine_handle<> waiting) {
        m_watcher = new QDBusPendingCallWatcher(m_call);
        QObject::connect(m_watcher, &QDBusPendingCallWatcher::finished, m_watcher,
                         [waiting] { waiting.resume(); });
    }
    QDBusMessage await_resume() {
        // Resumed inside the watcher's signal: it may not be deleted now.
        if (m_watcher)
            m_watcher->deleteLater();
        m_watcher = nullptr;
        return m_call.reply();
    }

private:
    QDBusPendingCall m_call;
    QDBusPendingCallWatcher* m_watcher = nullptr;
};

} // namespace plodwise
