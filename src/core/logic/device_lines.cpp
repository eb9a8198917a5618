/*
 * Turns device records into what the devices dialog shows: a kind for the icon, two text lines per
 * device and the list order. The sub-line's time comes from lastActive, which measures age against
 * the Clock it is given, so the result depends only on that clock. Every text goes through I18n
 * keys, and fields the server left empty fall back through nonEmpty.
 */
#include "logic/device_lines.h"

#include "i18n/date_format.h"
#include "i18n/i18n.h"

#include <algorithm>

namespace plodwise {
namespace {

// A value that is present but empty counts as missing, the same as nullopt.
QString nonEmpty(const std::optional<QString>& value, const QString& otherwise) {
    return value && !value->isEmpty() ? *value : otherwise;
}

} // namespace

DeviceKind deviceKind(const std::optional<QString>& deviceType) {
    // A missing type becomes an empty string, which matches no name and so falls through to
    // computer.
    const QString type = deviceType.value_or(QString()).toLower();
    if (type == QLatin1String("mobile") || type == QLatin1String("phone"))
        return DeviceKind::phone;
    if (type == QLatin1String("tablet"))
        return DeviceKind::tablet;
    return DeviceKind::computer;
}

QList<DeviceItem> orderDevices(QList<DeviceItem> devices) {
    // stable_sort keeps the incoming order among devices with the same current flag and the same
    // sign-in time.
    std::stable_sort(devices.begin(), devices.end(), [](const DeviceItem& a, const DeviceItem& b) {
        if (a.isCurrent != b.isCurrent)
            return a.isCurrent;
        // A missing sign-in time counts as 0 ms, which sorts below any later epoch time.
        return a.lastLoginAt.value_or(0) > b.lastLoginAt.value_or(0);
    });
    return devices;
}

QString deviceMainLine(const DeviceItem& device) {
    return I18n::t(
        QStringLiteral("devicesModal.browserOnOs"),
        {{"browser",
          nonEmpty(device.browserName, I18n::t(QStringLiteral("devicesModal.unknownBrowser")))},
         {"os", nonEmpty(device.osName, I18n::t(QStringLiteral("devicesModal.unknownOs")))}});
}

QString deviceSubLine(const DeviceItem& device, const Clock& clock) {
    QStringList parts;
    // The city wins over the country. The inner fallback is empty, so a device with neither gives
    // an empty place and adds no part.
    const QString place = nonEmpty(device.lastLoginCity, nonEmpty(device.lastLoginCountry, {}));
    if (!place.isEmpty())
        parts.append(place);
    if (device.lastLoginAt)
        parts.append(I18n::t(QStringLiteral("devicesModal.signedInTime"),
                             {{"time", lastActive(*device.lastLoginAt, clock)}}));
    return parts.isEmpty() ? QStringLiteral("—") : parts.join(QStringLiteral(" · "));
}

QString lastActive(qint64 lastLoginAtMs, const Clock& clock) {
    // A negative age, meaning a time ahead of this clock, is below 60 000 and reads as just now.
    const qint64 age = clock.nowMs() - lastLoginAtMs;
    if (age < 60'000)
        return I18n::t(QStringLiteral("devicesModal.justNow"));
    if (age < 3'600'000)
        return I18n::t(QStringLiteral("devicesModal.minutesAgo"), {{"n", age / 60'000}});
    if (age < 86'400'000)
        return I18n::t(QStringLiteral("devicesModal.hoursAgo"), {{"n", age / 3'600'000}});
    if (age < 604'800'000)
        return I18n::t(QStringLiteral("devicesModal.daysAgo"), {{"n", age / 86'400'000}});
    // From seven days (604 800 000 ms) on, the text is the calendar date in the clock's local
    // time.
    const QDate day = clock.toLocal(lastLoginAtMs).date();
    return dateformat::bySkeleton(day, QStringLiteral("yMMMd"), I18n::intlLocale());
}

} // namespace plodwise
