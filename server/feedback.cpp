/*
 * Accepts one feedback message per request. It checks the kind, the body and the optional page
 * address, then applies the account's hourly limit. After that it stores the row and counts it
 * against that limit inside one transaction.
 */
#include "feedback.h"

#include "database.h"
#include "options.h"
#include "platform/clock.h"
#include "rate_limiter.h"

namespace plodwise::server {

namespace {
constexpr qsizetype maxBodyLength = 5000;
constexpr qsizetype maxPageUrlLength = 500;
} // namespace

Response Feedback::submit(const RequestContext& request, const Session& session) {
    const QJsonObject body = request.jsonObject();
    const QString kind = body::requiredString(body, QStringLiteral("kind"));
    if (kind != QLatin1String("issue") && kind != QLatin1String("suggestion"))
        throw HttpError::badRequest(QStringLiteral("kind must be \"issue\" or \"suggestion\"."));
    // Trimming happens before the length check. A body of only spaces is refused as empty, and the
    // 5000 limit counts UTF-16 code units of the trimmed text.
    const QString text = body::requiredString(body, QStringLiteral("body")).trimmed();
    if (text.isEmpty() || text.size() > maxBodyLength)
        throw HttpError::badRequest(
            QStringLiteral("body must be 1 to %1 characters.").arg(maxBodyLength));
    const auto pageUrl = body::optionalString(body, QStringLiteral("pageUrl"));
    if (pageUrl && pageUrl->size() > maxPageUrlLength)
        throw HttpError::badRequest(QStringLiteral("pageUrl is too long."));

    const QString bucket = QStringLiteral("feedback:%1").arg(session.userId);
    // Enforced before the transaction, so a refused request writes nothing. record comes after the
    // insert in the same transaction, so an insert that throws is never counted.
    m_s.limiter.enforce(bucket, m_s.options.limits.feedbackPerHour, 3600,
                        QStringLiteral("Too much feedback in a short time; try again later."));
    m_s.db.transaction([&] {
        m_s.db.run(QStringLiteral("INSERT INTO feedback (user_id, kind, body, page_url,"
                                  " created_at) VALUES (?, ?, ?, ?, ?)"),
                   {session.userId, kind, text, nullable(pageUrl), m_s.clock.nowMs()});
        m_s.limiter.record(bucket);
    });
    return Response::noContent();
}

} // namespace plodwise::server
