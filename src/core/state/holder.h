#pragma once

#include "state/async_value.h"
#include "state/next_signal.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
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
    // A build ended, published or overtaken.
    void buildEnded();
};

// Waits for the holder's next change (from the event loop, once).
class NextChange : public NextSignal<HolderSignals> {
public:
    explicit NextChange(HolderSignals* holder)
        : NextSignal(holder, &HolderSignals::changed) {}
};

// A state holder: computes its value on first use and keeps it (data or error) until it is
// invalidated. Readers that arrive during a build share it; a build overtaken by an
// invalidation never publishes. Controllers may replace the value directly.
//
// A build starts from the event loop, not inside the read that asked for it: an account change
// invalidates several holders in a row, and a reader woken by the first invalidation must not
// start a build (of the session, say, with its guest request) that the next one overtakes.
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
        co_await settled();
        if (m_value.hasError())
            std::rethrow_exception(m_value.error());
        co_return *m_value.valueOrNull();
    }

    // Waits until the value is data or error, starting a build when there is none.
    QCoro::Task<void> settled() {
        for (;;) {
            ensureBuilt();
            if (!m_value.isLoading())
                co_return;
            co_await NextChange(this);
        }
    }

    // A build is asked for, runs, or still finishes after being overtaken.
    bool isBusy() const { return m_building || m_running > 0; }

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
        const quint64 generation = m_generation;
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                if (generation != m_generation)
                    return; // an invalidation meanwhile asked for a build of its own
                if (!m_stale) {
                    // A controller set the value meanwhile: nothing left to build.
                    m_building = false;
                    emit buildEnded();
                    return;
                }
                run(generation);
            },
            Qt::QueuedConnection);
    }

    QCoro::Task<void> run(quint64 generation) {
        ++m_running;
        std::optional<T> result;
        std::exception_ptr error;
        try {
            result.emplace(co_await m_build());
        } catch (...) {
            error = std::current_exception();
        }
        --m_running;
        if (generation != m_generation) {
            emit buildEnded(); // overtaken: the newer build publishes
            co_return;
        }
        m_building = false;
        m_stale = false;
        m_value = error ? AsyncValue<T>::error(error, previous())
                        : AsyncValue<T>::data(std::move(*result));
        emit changed();
        emit buildEnded();
    }

    Build m_build;
    AsyncValue<T> m_value = AsyncValue<T>::loading();
    quint64 m_generation = 0;
    bool m_stale = true;     // no value of the current generation yet
    bool m_building = false; // asked for or running, for the current generation
    int m_running = 0;       // builds of any generation still running
    QList<QMetaObject::Connection> m_watches;
};

} // namespace plodwise
