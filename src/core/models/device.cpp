/*
 * Reads one signed-in device from the server's JSON. The id is accepted as a string or a number
 * and kept as text; the other members go through the json helpers, which throw ParseError on a
 * wrong type and leave absent ones empty.
 */
#include "models/device.h"

#include "models/json_fields.h"
#include "models/parse_error.h"

#include <cmath>

namespace plodwise {

using namespace json;

DeviceItem DeviceItem::fromJson(const QJsonObject& json) {
    DeviceItem d;
    const QJsonValue id = json.value(QStringLiteral("id"));
    if (id.isString()) {
        d.id = id.toString();
    } else if (id.isDouble()) {
        const double n = id.toDouble();
        // A whole number within the 64-bit range prints as an integer, 42.0 becoming "42", and
        // toInteger keeps every digit of a parsed integer. A fraction or a huge value keeps 17
        // significant digits, 1.5 becoming "1.5".
        d.id = std::trunc(n) == n && std::abs(n) < 9.2e18
                   ? QString::number(id.toInteger(static_cast<qint64>(n)))
                   : QString::number(n, 'g', 17);
    } else if (!id.isNull() && !id.isUndefined()) {
        throw ParseError(QStringLiteral("id"), QStringLiteral("expected a string or a number"));
    }
    d.isCurrent = optBool(json, QStringLiteral("isCurrent")).value_or(false);
    d.deviceType = optString(json, QStringLiteral("deviceType"));
    d.browserName = optString(json, QStringLiteral("browserName"));
    d.osName = optString(json, QStringLiteral("osName"));
    d.lastLoginAt = optNumber(json, QStringLiteral("lastLoginAt"));
    d.lastLoginCity = optString(json, QStringLiteral("lastLoginCity"));
    d.lastLoginCountry = optString(json, QStringLiteral("lastLoginCountry"));
    return d;
}

} // namespace plodwise
