#pragma once

#include <exception>
#include <optional>

namespace plodwise {

// The value of a state holder: loading, data or error. While loading again, or after a
// failed reload, the previous data is still available; while a failed load is retried, so is
// its error.
template<typename T>
class AsyncValue {
public:
    static AsyncValue loading(std::optional<T> previous = std::nullopt,
                              std::exception_ptr previousError = nullptr,
                              bool dependencyChanged = false) {
        AsyncValue v(std::move(previous), std::move(previousError), true);
        v.m_dependencyChanged = dependencyChanged;
        return v;
    }
    static AsyncValue data(T value) { return AsyncValue(std::move(value), nullptr, false); }
    static AsyncValue error(std::exception_ptr error, std::optional<T> previous = std::nullopt) {
        return AsyncValue(std::move(previous), std::move(error), false);
    }

    bool isLoading() const { return m_loading; }
    // Loading again because something the value is computed from changed (another account,
    // say): the previous data may no longer apply.
    bool isLoadingForNewInputs() const { return m_loading && m_dependencyChanged; }
    // Also true while a failed load is being retried.
    bool hasError() const { return m_error != nullptr; }
    bool hasData() const { return !m_loading && !m_error && m_value; }
    // The data, or while loading or failed, the previous data; null when there is none.
    const T* valueOrNull() const { return m_value ? &*m_value : nullptr; }
    const std::exception_ptr& error() const { return m_error; }

private:
    AsyncValue(std::optional<T> value, std::exception_ptr error, bool loading)
        : m_value(std::move(value))
        , m_error(std::move(error))
        , m_loading(loading) {}

    std::optional<T> m_value;
    std::exception_ptr m_error;
    bool m_loading;
    bool m_dependencyChanged = false;
};

} // namespace plodwise
