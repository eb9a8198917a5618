/*
 * Serves an account's streak record as JSON and replaces its completed dates. put checks the sent
 * list and stores it sorted and deduplicated as compact JSON, with today as the last visit. It
 * bumps the sync counter in the same transaction, then answers through load, so its reply has the
 * same shape as get's.
 */
#include "streak.h"

#include "database.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <set>

namespace plodwise::server {

namespace {
// Caps the sent array before any per-item check, bounding both the work done and the stored size.
constexpr qsizetype maxDates = 20000;
} // namespace

QJsonObject Streaks::load(qint64 userId) {
    const auto row = m_s.db.one(QStringLiteral("SELECT u.created_date, s.start_date,"
                                               " s.completed_dates, s.last_visit_date"
                                               " FROM users u"
                                               " LEFT JOIN streaks s ON s.user_id = u.id"
                                               " WHERE u.id = ?"),
                                {userId});
    // No users row means the session's account no longer exists, so it is answered as a sign-in
    // failure.
    if (!row)
        throw HttpError(401, QStringLiteral("The sign-in has expired or was revoked."));
    const QString created = row->value("created_date").toString();
    const QVariant start = row->value("start_date");
    const QVariant dates = row->value("completed_dates");
    const QVariant lastVisit = row->value("last_visit_date");
    // Without a streak row the LEFT JOIN yields nulls: the start falls back to the creation date
    // and the dates to an empty array.
    QJsonObject object{{QStringLiteral("startDate"), start.isNull() ? created : start.toString()},
                       {QStringLiteral("completedDates"),
                        dates.isNull()
                            ? QJsonArray()
                            : QJsonDocument::fromJson(dates.toString().toUtf8()).array()},
                       {QStringLiteral("accountCreatedDate"), created}};
    if (!lastVisit.isNull())
        object.insert(QStringLiteral("lastVisitDate"), lastVisit.toString());
    return object;
}

Response Streaks::get(const Session& session) {
    return Response::json(load(session.userId));
}

Response Streaks::put(const RequestContext& request, const Session& session) {
    const QJsonValue value = request.jsonObject().value(QStringLiteral("completedDates"));
    if (!value.isArray())
        throw HttpError::badRequest(QStringLiteral("completedDates must be an array of dates."));
    const QJsonArray sent = value.toArray();
    if (sent.size() > maxDates)
        throw HttpError::badRequest(QStringLiteral("completedDates holds too many dates."));
    // The set both folds duplicates and orders the dates. Three entries with one repeated are
    // stored as two, in ascending text order, which for yyyy-MM-dd is calendar order.
    std::set<QString> dates;
    for (const QJsonValue& date : sent) {
        if (!date.isString() || !body::isDate(date.toString()))
            throw HttpError::badRequest(
                QStringLiteral("completedDates must hold dates (yyyy-MM-dd)."));
        dates.insert(date.toString());
    }
    QJsonArray stored;
    for (const QString& date : dates)
        stored.append(date);
    const QString json = QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact));
    const QString today = todayIso(m_s.clock);
    m_s.db.transaction([&] {
        // Selecting from users sets start_date to the creation date only on first insert; on
        // conflict start_date is kept and only the dates and last visit change. With no user row,
        // nothing is inserted.
        m_s.db.run(QStringLiteral("INSERT INTO streaks (user_id, start_date, completed_dates,"
                                  " last_visit_date)"
                                  " SELECT id, created_date, ?, ? FROM users WHERE id = ?"
                                  " ON CONFLICT (user_id) DO UPDATE SET"
                                  " completed_dates = excluded.completed_dates,"
                                  " last_visit_date = excluded.last_visit_date"),
                   {json, today, session.userId});
        bumpSyncVersion(m_s.db, session.userId);
    });
    return Response::json(load(session.userId));
}

} // namespace plodwise::server
