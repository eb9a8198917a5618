#pragma once

#include <QCoro/QCoroTask>
#include <QDebug>
#include <exception>

namespace plodwise {

namespace detail {
template<typename T>
QCoro::Task<void> awaitAndLog(QCoro::Task<T> task, const char* what) {
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        qDebug().noquote() << what << "failed:" << e.what();
    } catch (...) {
        qDebug().noquote() << what << "failed";
    }
}
} // namespace detail

// Runs a task nobody waits for: an exception that escapes it is logged, never lost silently
// and never fatal. `what` names the work in the log line (a string literal).
template<typename T>
void fireAndForget(QCoro::Task<T> task, const char* what) {
    detail::awaitAndLog(std::move(task), what);
}

} // namespace plodwise
