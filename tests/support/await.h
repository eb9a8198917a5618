#pragma once

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTimer>
#include <QtTest>
#include <chrono>
#include <exception>
#include <optional>

namespace testing {

namespace detail {
template<typename T>
QCoro::Task<void> runInto(QCoro::Task<T> task, std::optional<T>& out, std::exception_ptr& error,
                          bool& done, QEventLoop& loop) {
    try {
        out.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

inline QCoro::Task<void> runVoid(QCoro::Task<void> task, std::exception_ptr& error, bool& done,
                                 QEventLoop& loop) {
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}
} // namespace detail

// Runs the task to its end on a local event loop and returns its value (rethrowing its
// exception). Fails the test instead of hanging when it takes longer than the watchdog.
template<typename T>
T await(QCoro::Task<T> task, int watchdogMs = 10000) {
    QEventLoop loop;
    std::optional<T> out;
    std::exception_ptr error;
    bool done = false;
    auto runner = detail::runInto(std::move(task), out, error, done, loop);
    if (!done) {
        QTimer::singleShot(watchdogMs, &loop, [&loop] { loop.exit(1); });
        if (loop.exec() != 0)
            qFatal("await: the task did not finish within %d ms", watchdogMs);
    }
    if (error)
        std::rethrow_exception(error);
    return std::move(*out);
}

inline void await(QCoro::Task<void> task, int watchdogMs = 10000) {
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    auto runner = detail::runVoid(std::move(task), error, done, loop);
    if (!done) {
        QTimer::singleShot(watchdogMs, &loop, [&loop] { loop.exit(1); });
        if (loop.exec() != 0)
            qFatal("await: the task did not finish within %d ms", watchdogMs);
    }
    if (error)
        std::rethrow_exception(error);
}

// Returns once a timer started now for `duration` has fired; timers of the same length started
// earlier (a ring, a retry) have fired by then. Waits on that deadline, not on a guess.
inline void waitPast(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace testing
