#pragma once

#include <QtGlobal>

namespace plodwise {

// Decides when user activity after a quiet spell should replay the queue and poll.
class ActivityClock {
public:
    static constexpr qint64 kQuietMs = 30'000;

    explicit ActivityClock(qint64 startMs)
        : m_lastMs(startMs) {}

    // Records activity at `nowMs`; true when it ends at least kQuietMs of quiet.
    bool touch(qint64 nowMs) {
        const bool afterQuiet = nowMs - m_lastMs >= kQuietMs;
        m_lastMs = nowMs;
        return afterQuiet;
    }

private:
    qint64 m_lastMs;
};

} // namespace plodwise
