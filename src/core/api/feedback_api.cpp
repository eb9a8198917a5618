/*
 * Sends one feedback message to the feedback endpoint. A 429 answer becomes FeedbackRateLimited
 * with the wait read from the body. Any other status outside 200 and 204 throws ApiException
 * through responses::expect.
 */
#include "api/feedback_api.h"

#include "api/responses.h"
#include "models/json_fields.h"

namespace plodwise {

FeedbackApi::FeedbackApi(std::shared_ptr<ApiClient> client)
    : m_client(std::move(client)) {}

QCoro::Task<void> FeedbackApi::submit(QString body, QString kind) {
    const auto client = m_client;
    const QJsonObject message{
        {QStringLiteral("kind"), kind},
        {QStringLiteral("body"), body},
        {QStringLiteral("pageUrl"), QStringLiteral("app://plodwise-desktop")}};
    const ApiResponse response = co_await client->post(QStringLiteral("/feedback"), message);
    // The 429 still throws when the body is not an object or optNumber gives nothing; the wait is
    // then 0.
    if (response.status == 429) {
        qint64 wait = 0;
        if (response.body.isObject())
            wait = json::optNumber(response.body.toObject(), QStringLiteral("retryAfterSeconds"))
                       .value_or(0);
        throw FeedbackRateLimited(wait);
    }
    responses::expect(response, {200, 204}, "feedback failed: ");
}

} // namespace plodwise
