#pragma once

#include "state/async_value.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <coroutine>
#include <functional>
#include <memory>

namespace plodwise {

// The signals of every holder (templates cannot declare signals).
class HolderSignals : public QObject {
    Q_OBJECT

signals:
    // The value was replaced (including: a build started, finished or was discarded).
    void changed();
    // The value was thrown away; holders that watched this one rebuild.
    void invalidated();
};

// Waits for the holder's next change. Resumes from the event loop, never inside the signal,
// and only once however often the signal fires meanwhile (QCoro 0.8's signal awaiter runs a
// queued call per emission, and the second one would touch a finished wait).
class NextChange {
public:
    explicit NextChange(HolderSignals* holder)
        : m_holder(holder) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) {
        struct Wait {
            QMetaObject::Connection connection;
            bool fired = false;
        };
        auto wait = std::make_shared<Wait>();
        HolderSignals* holder = m_holder;
        wait->connection =
            QObject::connect(holder, &HolderSignals::changed, holder, [wait, holder, waiting] {
                if (wait->fired)
                    return;
                wait->fired = true;
                QObject::disconnect(wait->connection);
                QMetaObject::invokeMethod(
                    holder, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
            });
    }
    void await_resume() const noexcept {}

private:
    HolderSignals* m_holder;
};

// A state holder: computes its value on first use and keeps it (data or error) until it is
// invalidated. Readers that arrive during a build share it; a build overtaken by an
// invalidation never publishes. Controllers may replace the value directly.
template<typename T>
class Holder : public HolderSignals {
public:
    // The build: a coroutine, usually a member of the controller, that may throw.
    using Build = std::function<QCoro::Task<T>()>;

    explicit Holder(Build build, QObject* parent = nullptr)
        : m_build(std::move(build)) {
        setParent(parent);
    }

    // The current value; starts the build when there is none yet.
    const AsyncValue<T>& value() {
        ensureBuilt();
        return m_value;
    }

    // The current value without starting anything.
    const AsyncValue<T>& peek() const { return m_value; }

    // The data, waiting for a build (and for the build that replaces an overtaken one);
    // throws the build's error.
    QCoro::Task<T> future() {
        for (;;) {
            ensureBuilt();
            if (!m_value.isLoading()) {
                if (m_value.hasError())
                    std::rethrow_exception(m_value.error());
                co_return *m_value.valueOrNull();
            }
            co_await NextChange(this);
        }
    }

    // Throws the value away; the next read builds it again. Watchers rebuild too.
    // `inputsChanged`: because a holder this one watches was invalidated.
    void invalidate(bool inputsChanged = false) {
        ++m_generation;
        m_building = false;
        m_stale = true;
        dropWatches();
        // Stays "for new inputs" until a build finishes, whatever invalidates it meanwhile.
        const bool newInputs = inputsChanged || m_value.isLoadingForNewInputs();
        m_value = AsyncValue<T>::loading(previous(), m_value.error(), newInputs);
        emit invalidated();
        emit changed();
    }

    void setData(T value) {
        m_stale = false;
        m_value = AsyncValue<T>::data(std::move(value));
        emit changed();
    }

    void setError(std::exception_ptr error) {
        m_stale = false;
        m_value = AsyncValue<T>::error(std::move(error), previous());
        emit changed();
    }

    // For use inside the build: rebuild this holder when `other` is invalidated, and wait for
    // its data.
    template<typename U>
    QCoro::Task<U> watch(Holder<U>& other) {
        const quint64 generation = m_generation;
        m_watches.append(
            QObject::connect(&other, &HolderSignals::invalidated, this, [this, generation] {
                if (generation == m_generation)
                    invalidate(true);
            }));
        return other.future();
    }

private:
    std::optional<T> previous() const {
        const T* v = m_value.valueOrNull();
        return v ? std::optional<T>(*v) : std::nullopt;
    }

    void dropWatches() {
        for (const auto& c : m_watches)
            QObject::disconnect(c);
        m_watches.clear();
    }

    void ensureBuilt() {
        if (!m_stale || m_building)
            return;
        m_building = true;
        if (!m_value.isLoading()) {
            m_value = AsyncValue<T>::loading(previous(), m_value.error());
            emit changed();
        }
        run(m_generation);
    }

    QCoro::Task<void> run(quint64 generation) {
        std::optional<T> result;
        std::exception_ptr error;
        try {
            result.emplace(co_await m_build());
        } catch (...) {
            error = std::current_exception();
        }
        if (generation != m_generation)
            co_return; // overtaken: the newer build publishes
        m_building = false;
        m_stale = false;
        m_value = error ? AsyncValue<T>::error(error, previous())
                        : AsyncValue<T>::data(std::move(*result));
        emit changed();
    }

    Build m_build;
    AsyncValue<T> m_value = AsyncValue<T>::loading();
    quint64 m_generation = 0;
    bool m_stale = true; // no value of the current generation yet
    bool m_building = false;
    QList<QMetaObject::Connection> m_watches;
};

} // namespace plodwise
