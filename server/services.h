#pragma once

#include <QString>
#include <QVariant>
#include <optional>

namespace plodwise {
class Clock;
}

namespace plodwise::server {

class Database;
class Mailer;
class PasswordWork;
class RateLimiter;
struct ServerOptions;

// What every endpoint group works with; owned by the Server.
struct Services {
    Database& db;
    const Clock& clock;
    RateLimiter& limiter;
    Mailer& mailer;
    PasswordWork& passwords;
    const ServerOptions& options;
};

// The caller of an authenticated request.
struct Session {
    qint64 userId = 0;
    qint64 deviceId = 0; // the server's row id of the caller's device
    bool isGuest = false;
    qint64 syncVersion = 0; // the account's change counter when the request came in
};

// The server's calendar date of now, "yyyy-MM-dd".
QString todayIso(const Clock& clock);

// Grows the account's change counter; called inside every write transaction of its data.
void bumpSyncVersion(Database& db, qint64 userId);

// Values to bind: a typed SQL NULL when absent.
QVariant nullable(const std::optional<QString>& value);
QVariant nullable(const std::optional<qint64>& value);

} // namespace plodwise::server
