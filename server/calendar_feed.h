#pragma once

#include "http.h"
#include "services.h"

#include <QHostAddress>

namespace plodwise::server {

// The account's tasks as a read-only iCalendar feed at a private address, for calendar
// programs that subscribe to it. The address holds 256 random bits; only their hash is stored,
// so the database alone does not give the feed away. An account has at most one address:
// making a new one drops the old one, and revoking it ends it at once.
class CalendarFeed {
public:
    explicit CalendarFeed(Services services)
        : m_s(services) {}

    // Where the addresses handed out point: known once the server listens, set before it
    // answers anything.
    void setPublicBase(const QString& base) { m_base = base; }

    // POST /api/calendar/link: {"url": "<base>/calendar/<secret>.ics"}.
    Response link(const Session& session);
    // DELETE /api/calendar/link: 204, also when there was none.
    Response unlink(const Session& session);
    // GET /calendar/<name>: `name` is "<secret>.ics" as it stood in the encoded path. 404 for
    // anything but a live address, with the same answer whatever was wrong with it.
    Response feed(const QString& name, const QHostAddress& client);

    // The path as it may be logged: the secret left out.
    static QString loggedPath(const QString& path);

private:
    Services m_s;
    QString m_base;
};

} // namespace plodwise::server
