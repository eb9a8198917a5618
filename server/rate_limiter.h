#pragma once

#include <QString>
#include <optional>

namespace plodwise {
class Clock;
}

namespace plodwise::server {

class Database;

// Sliding-window counters kept in the database, so they hold across restarts and are shared
// by every server process on one database. A bucket is a name such as "login-email:a@b.c".
class RateLimiter {
public:
    RateLimiter(Database& db, const Clock& clock)
        : m_db(db)
        , m_clock(clock) {}

    // When `limit` events of the bucket already lie within the window: the whole seconds
    // until the oldest of them leaves it (at least 1). Otherwise nothing.
    std::optional<qint64> retryAfter(const QString& bucket, int limit, qint64 windowSeconds);
    // Throws a 429 refusal when retryAfter gives a wait.
    void enforce(const QString& bucket, int limit, qint64 windowSeconds, const QString& message);
    void record(const QString& bucket);
    void clear(const QString& bucket);
    // Forgets events older than the longest window in use.
    void prune(qint64 olderThanSeconds);

private:
    Database& m_db;
    const Clock& m_clock;
};

} // namespace plodwise::server
