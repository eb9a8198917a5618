#pragma once

#include <QMetaObject>
#include <QObject>
#include <coroutine>
#include <memory>

namespace plodwise {

// Waits for the next emission of a parameterless signal. Resumes from the event loop, never
// inside the signal, and only once however often the signal fires meanwhile (QCoro 0.8's signal
// awaiter runs a queued call per emission, and the second one would touch a finished wait).
template<typename Sender>
class NextSignal {
public:
    using Signal = void (Sender::*)();

    NextSignal(Sender* sender, Signal signal)
        : m_sender(sender)
        , m_signal(signal) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) {
        struct Wait {
            QMetaObject::Connection connection;
            bool fired = false;
        };
        auto wait = std::make_shared<Wait>();
        Sender* sender = m_sender;
        wait->connection = QObject::connect(sender, m_signal, sender, [wait, sender, waiting] {
            if (wait->fired)
                return;
            wait->fired = true;
            QObject::disconnect(wait->connection);
            QMetaObject::invokeMethod(
                sender, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
        });
    }
    void await_resume() const noexcept {}

private:
    Sender* m_sender;
    Signal m_signal;
};

// Lets everything already queued on the event loop run first, then resumes.
class NextTurn {
public:
    explicit NextTurn(QObject* context)
        : m_context(context) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) {
        QMetaObject::invokeMethod(
            m_context, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}

private:
    QObject* m_context;
};

} // namespace plodwise
