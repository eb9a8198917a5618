/*
 * Serves each account's task list as a calendar at a secret URL. link makes a new secret, replaces
 * the user's previous link and stores only the secret's hash; unlink deletes the link. feed counts
 * every fetch per client address, checks the file name's shape, finds the owner by hash and writes
 * the owner's tasks, in sort order, as iCalendar text. loggedPath keeps secrets out of logged
 * paths.
 */
#include "calendar_feed.h"

#include "crypto.h"
#include "database.h"
#include "rate_limiter.h"
#include "task_row.h"
#include "transfer/ical_tasks.h"

#include <QJsonObject>

namespace plodwise::server {

namespace {

const QLatin1String prefix("/calendar/");
const QLatin1String suffix(".ics");

// A secret as crypto::newToken makes it: 43 characters of unpadded base64url.
bool wellFormed(const QString& secret) {
    // Shape checks reject malformed names before any hashing or lookup; 42 characters, or any '+'
    // or '/', fails.
    if (secret.size() != 43)
        return false;
    for (QChar c : secret) {
        const bool ok = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                        (c >= u'0' && c <= u'9') || c == u'-' || c == u'_';
        if (!ok)
            return false;
    }
    return true;
}

HttpError noSuchFeed() {
    return HttpError::notFound(QStringLiteral("There is no such calendar."));
}

} // namespace

Response CalendarFeed::link(const Session& session) {
    const QString secret = crypto::newToken();
    // Delete then insert in one transaction, so a new link voids the old URL.
    m_s.db.transaction([&] {
        m_s.db.run(QStringLiteral("DELETE FROM calendar_links WHERE user_id = ?"),
                   {session.userId});
        m_s.db.run(QStringLiteral("INSERT INTO calendar_links (user_id, secret_hash, created_at)"
                                  " VALUES (?, ?, ?)"),
                   {session.userId, crypto::tokenHash(secret), m_s.clock.nowMs()});
    });
    // The secret appears only in this reply, between /calendar/ and .ics after m_base.
    return Response::json(QJsonObject{{QStringLiteral("url"), m_base + prefix + secret + suffix}},
                          201);
}

Response CalendarFeed::unlink(const Session& session) {
    m_s.db.run(QStringLiteral("DELETE FROM calendar_links WHERE user_id = ?"), {session.userId});
    return Response::noContent();
}

Response CalendarFeed::feed(const QString& name, const QHostAddress& client) {
    // Every fetch counts, a guess as much as a calendar program's poll.
    const QString bucket = QStringLiteral("calendar-address:") + client.toString();
    m_s.limiter.enforce(bucket, m_s.options.limits.calendarFetchesPerAddressPerHour, 3600,
                        QStringLiteral("Too many calendar requests; try again later."));
    m_s.limiter.record(bucket);

    // A wrong suffix, a malformed secret and an unknown secret all give the same 404; abc.ics
    // loses .ics, leaves abc and fails the 43-character check.
    if (!name.endsWith(suffix))
        throw noSuchFeed();
    const QString secret = name.chopped(suffix.size());
    if (!wellFormed(secret))
        throw noSuchFeed();
    // Looked up by its hash, as the sign-in tokens are: what the lookup's timing could tell is
    // about the hash, which gives nothing of the secret away.
    const auto owner =
        m_s.db.one(QStringLiteral("SELECT user_id FROM calendar_links WHERE secret_hash = ?"),
                   {crypto::tokenHash(secret)});
    if (!owner)
        throw noSuchFeed();
    const qint64 userId = owner->value("user_id").toLongLong();

    const QString today = todayIso(m_s.clock);
    QList<Task> tasks;
    m_s.db.each(taskRows::select() + QStringLiteral(" WHERE user_id = ? ORDER BY sort_order, id"),
                {userId}, [&](const Row& row) { tasks.append(taskRows::read(row).toTask(today)); });
    Response response{200,
                      transfer::writeIcs(tasks, m_s.clock),
                      QByteArrayLiteral("text/calendar; charset=utf-8"),
                      {}};
    // no-referrer keeps browsers from sending this URL, and with it the secret, in Referer
    // headers.
    response.headers.append(
        {QByteArrayLiteral("Referrer-Policy"), QByteArrayLiteral("no-referrer")});
    return response;
}

QString CalendarFeed::loggedPath(const QString& path) {
    // Everything after /calendar/ becomes an ellipsis so the secret does not reach logs; other
    // paths pass unchanged.
    if (path.startsWith(prefix))
        return prefix + QStringLiteral("…");
    return path;
}

} // namespace plodwise::server
