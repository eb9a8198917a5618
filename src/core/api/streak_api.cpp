/*
 * Reads and uploads the streak record. Each call keeps its own reference to the shared client and
 * accepts only status 200. The answered object is decoded as StreakData, so a refusal throws
 * ApiException and a body that is not an object throws ParseError.
 */
#include "api/streak_api.h"

#include "api/responses.h"

namespace plodwise {

StreakApi::StreakApi(std::shared_ptr<ApiClient> client)
    : m_client(std::move(client)) {}

QCoro::Task<StreakData> StreakApi::get() {
    const auto client = m_client;
    const ApiResponse response = co_await client->get(QStringLiteral("/streak"));
    responses::expect(response, {200}, "get streak failed: ");
    co_return StreakData::fromJson(responses::object(response));
}

QCoro::Task<StreakData> StreakApi::put(StreakData data) {
    const auto client = m_client;
    const ApiResponse response = co_await client->put(QStringLiteral("/streak"), data.toJson());
    responses::expect(response, {200}, "put streak failed: ");
    co_return StreakData::fromJson(responses::object(response));
}

} // namespace plodwise
