#pragma once

#include "api/errors.h"

#include <QCoro/QCoroTask>
#include <exception>

namespace plodwise {

namespace detail {
template<typename T>
QCoro::Task<void> awaitAndLog(QCoro::Task<T> task, const char* what) {
    try {
        co_await std::move(task);
    } catch (...) {
        logFailure(what, std::current_exception());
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
