/*
 * Makes and revokes the calendar feed address with POST and DELETE on /calendar/link, checks
 * statuses through responses::expect, and checks the returned address before handing it out.
 */
#include "api/calendar_api.h"

#include "api/responses.h"
#include "models/parse_error.h"

namespace plodwise {

CalendarApi::CalendarApi(std::shared_ptr<ApiClient> client)
    : m_client(std::move(client)) {}

QCoro::Task<QUrl> CalendarApi::makeLink() {
    const auto client = m_client;
    const ApiResponse response = co_await client->post(QStringLiteral("/calendar/link"));
    responses::expect(response, {200, 201}, "making the calendar link failed: ");
    // StrictMode rejects an address with stray characters instead of repairing it. A missing "url"
    // yields an empty address, which fails the check below.
    const QUrl url(responses::object(response).value(QStringLiteral("url")).toString(),
                   QUrl::StrictMode);
    // Handed to calendar programs as it stands, so only a web address will do.
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")) ||
        url.host().isEmpty())
        throw ParseError(QString(), QStringLiteral("expected a calendar address"));
    co_return url;
}

QCoro::Task<void> CalendarApi::revokeLink() {
    const auto client = m_client;
    const ApiResponse response = co_await client->del(QStringLiteral("/calendar/link"));
    // Both 200 and 204 count as success.
    responses::expect(response, {200, 204}, "revoking the calendar link failed: ");
}

} // namespace plodwise
