/*
 * Counts a code dialog's cooldown down once a second with a QTimer and emits changed at each step.
 * startFor also stores the countdown through the account rules, so restore can take up the time
 * left for the same address later. A stored countdown for another address, or one that cannot be
 * read, leaves the button free.
 */
#include "account/code_cooldown.h"

#include "logic/account_rules.h"
#include "state/app_state.h"

namespace plodwise {

CodeCooldown::CodeCooldown(AppState& app, CodePurpose purpose, QObject* parent)
    : QObject(parent)
    , m_app(app)
    , m_purpose(purpose) {
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &CodeCooldown::tick);
}

void CodeCooldown::start(qint64 seconds) {
    m_timer.stop();
    m_seconds = seconds;
    // Zero or less starts no timer, so the button is free at once.
    if (m_seconds > 0)
        m_timer.start();
    emit changed();
}

void CodeCooldown::startFor(const QString& email, qint64 seconds) {
    start(seconds);
    try {
        persistCooldown(m_purpose, email, seconds, m_app.clock());
    } catch (...) {
        // The countdown still runs in this dialog; only a restart would forget it.
        logFailure("keeping a code cooldown", std::current_exception());
    }
}

void CodeCooldown::restore(const QString& email) {
    std::optional<Cooldown> stored;
    try {
        stored = storedCooldown(m_purpose);
    } catch (...) {
        logFailure("reading a code cooldown", std::current_exception());
    }
    // An empty address never matches, even when a countdown was stored.
    if (stored && !email.isEmpty() && stored->email == email) {
        const qint64 left = cooldownSecondsLeft(stored->endsAtMs, m_app.clock().nowMs());
        if (left > 0) {
            start(left);
            return;
        }
    }
    // Emits only on a real change, because restore runs on every edit of the e-mail field.
    if (m_seconds != 0) {
        m_timer.stop();
        m_seconds = 0;
        emit changed();
    }
}

void CodeCooldown::tick() {
    --m_seconds;
    // The timer stops at zero, so start(3) emits 3, then 2, 1 and 0 from the ticks, and rests.
    if (m_seconds <= 0)
        m_timer.stop();
    emit changed();
}

} // namespace plodwise
