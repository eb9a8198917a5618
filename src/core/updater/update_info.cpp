/*
 * Reads the update manifest into UpdateInfo. manifestText turns any JSON value into text, so each
 * member is a plain string whatever type it arrived as. manualDownloadUrl then picks the first
 * non-empty of the manual page and the installer, else the given web site.
 */
#include "updater/update_info.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <cmath>

namespace plodwise {

QString manifestText(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Whole numbers without a fraction or an exponent: 2 is "2", not "2.0".
        if (std::trunc(d) == d && std::fabs(d) < 9007199254740992.0)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        // Arrays and objects come back as compact JSON text.
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        // A missing member arrives as Undefined; it, like null, gives an empty string.
        break;
    }
    return {};
}

UpdateInfo UpdateInfo::fromJson(const QJsonObject& json) {
    UpdateInfo info;
    info.version = manifestText(json.value(QLatin1String("version")));
    info.notes = manifestText(json.value(QLatin1String("notes")));
    info.url = manifestText(json.value(QLatin1String("url")));
    info.installerUrl = manifestText(json.value(QLatin1String("installer_url")));
    info.manualUrl = manifestText(json.value(QLatin1String("manual_url")));
    return info;
}

QUrl UpdateInfo::manualDownloadUrl(const QUrl& webSite) const {
    if (!manualUrl.isEmpty())
        return QUrl(manualUrl);
    if (!installerUrl.isEmpty())
        return QUrl(installerUrl);
    return webSite;
}

} // namespace plodwise
