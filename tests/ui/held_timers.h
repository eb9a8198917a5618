#pragma once

// Holds back the timeouts of every QTimer of one interval until the test releases them, so a
// pause of the code under test ends when the test says rather than when the wall clock does:
// a hand-over waits until it is let go, a countdown stays on its first number.

#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QTimerEvent>
#include <chrono>

class HeldTimers final : public QObject {
public:
    explicit HeldTimers(std::chrono::milliseconds interval)
        : m_interval(interval) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~HeldTimers() override { QCoreApplication::instance()->removeEventFilter(this); }

    // Timers of the interval that have run out and wait to be released.
    qsizetype held() {
        m_held.removeAll(QPointer<QTimer>());
        return m_held.size();
    }

    // The timer that ran out first times out now.
    void releaseOldest() {
        if (held() == 0)
            qFatal("HeldTimers: nothing to release");
        QTimer* timer = m_held.takeFirst();
        m_passing = timer;
        QTimerEvent event(timer->timerId());
        QCoreApplication::sendEvent(timer, &event);
        m_passing = nullptr;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Timer)
            return false;
        auto* timer = qobject_cast<QTimer*>(watched);
        if (!timer || timer == m_passing || timer->intervalAsDuration() != m_interval)
            return false;
        // Ran out: the timeout waits for the test. The timer keeps running meanwhile, and each
        // later expiry is held as the same one.
        if (!m_held.contains(timer))
            m_held.append(timer);
        return true;
    }

private:
    std::chrono::milliseconds m_interval;
    QList<QPointer<QTimer>> m_held;
    QPointer<QTimer> m_passing;
};
