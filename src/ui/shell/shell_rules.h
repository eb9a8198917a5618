#pragma once

#include "platform/launch_at_login.h"
#include "storage/local_store.h"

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

// The first run turns launch at login on; an installer's choice overrides once; otherwise the
// user's own setting stays. Returns whether launch at login is on afterwards.
bool applyAutostartRules(LocalStore& store, LaunchAtLogin& launch);

} // namespace plodwise
