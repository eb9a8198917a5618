/*
 * Keeps sliding-window limits as rows of the rate_events table, one timestamped row per event of a
 * bucket. record adds a row, retryAfter reads the limit-th newest row inside the window to tell
 * how long to wait, enforce turns that wait into a 429, clear forgets one bucket, and prune drops
 * rows older than a given age.
 */
#include "rate_limiter.h"

#include "database.h"
#include "http.h"
#include "platform/clock.h"

namespace plodwise::server {

std::optional<qint64> RateLimiter::retryAfter(const QString& bucket, int limit,
                                              qint64 windowSeconds) {
    const qint64 now = m_clock.nowMs();
    const qint64 windowMs = windowSeconds * 1000;
    // The limit-th newest event inside the window decides when a slot frees up.
    const auto row = m_db.one(QStringLiteral("SELECT at FROM rate_events"
                                             " WHERE bucket = ? AND at > ?"
                                             " ORDER BY at DESC LIMIT 1 OFFSET ?"),
                              {bucket, now - windowMs, limit - 1});
    // Fewer than `limit` events inside the window: the OFFSET skips past every row, no row comes
    // back, and nothing is refused.
    if (!row)
        return std::nullopt;
    const qint64 freeAt = row->value("at").toLongLong() + windowMs;
    // Rounds up to whole seconds: a slot freeing 10 500 ms from now gives (10500 + 999) / 1000 =
    // 11. The floor of 1 covers a slot that frees within this millisecond.
    return qMax<qint64>(1, (freeAt - now + 999) / 1000);
}

void RateLimiter::enforce(const QString& bucket, int limit, qint64 windowSeconds,
                          const QString& message) {
    if (const auto wait = retryAfter(bucket, limit, windowSeconds))
        throw HttpError(429, message, *wait);
}

void RateLimiter::record(const QString& bucket) {
    m_db.run(QStringLiteral("INSERT INTO rate_events (bucket, at) VALUES (?, ?)"),
             {bucket, m_clock.nowMs()});
}

void RateLimiter::clear(const QString& bucket) {
    m_db.run(QStringLiteral("DELETE FROM rate_events WHERE bucket = ?"), {bucket});
}

void RateLimiter::prune(qint64 olderThanSeconds) {
    m_db.run(QStringLiteral("DELETE FROM rate_events WHERE at < ?"),
             {m_clock.nowMs() - olderThanSeconds * 1000});
}

} // namespace plodwise::server
