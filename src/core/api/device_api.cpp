/*
 * Lists the account's signed-in devices from GET /devices and signs one out with DELETE
 * /devices/<id>, turning a wrongly shaped list into a ParseError.
 */
#include "api/device_api.h"

#include "api/responses.h"

#include <QJsonArray>

namespace plodwise {

DeviceApi::DeviceApi(std::shared_ptr<ApiClient> client)
    : m_client(std::move(client)) {}

QCoro::Task<QList<DeviceItem>> DeviceApi::list() {
    const auto client = m_client;
    const ApiResponse response = co_await client->get(QStringLiteral("/devices"));
    responses::expect(response, {200}, "list devices failed: ");
    // A body that is not an array, or any entry that is not an object, fails the whole call; no
    // partial list is returned.
    if (!response.body.isArray())
        throw ParseError(QString(), QStringLiteral("expected a JSON array of devices"));
    QList<DeviceItem> devices;
    for (const QJsonValue& entry : response.body.toArray()) {
        if (!entry.isObject())
            throw ParseError(QString(), QStringLiteral("expected a device object"));
        devices.append(DeviceItem::fromJson(entry.toObject()));
    }
    co_return devices;
}

QCoro::Task<void> DeviceApi::revoke(QString id) {
    const auto client = m_client;
    // The id goes into the path as one segment, so it cannot reach another route.
    const QString segment = QString::fromUtf8(QUrl::toPercentEncoding(id));
    const ApiResponse response = co_await client->del(QStringLiteral("/devices/") + segment);
    // Both 200 and 204 count as success.
    responses::expect(response, {200, 204}, "revoke device failed: ");
}

} // namespace plodwise
