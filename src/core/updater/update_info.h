#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>

namespace plodwise {

// The update manifest: what the latest release is and where to get it.
struct UpdateInfo {
    QString version;
    QString notes;
    QString url;          // zip archive of the program's files
    QString installerUrl; // full installer
    QString manualUrl;    // web page for downloading by hand

    // Every member is read as text: a missing or null member is empty, a number its decimal
    // text. "pub_date", "size" and anything else are ignored.
    static UpdateInfo fromJson(const QJsonObject& json);

    bool hasInstaller() const { return !installerUrl.isEmpty(); }
    // Where a person downloads the release by hand: the manual page, else the installer, else
    // the product's web site.
    QUrl manualDownloadUrl(const QUrl& webSite) const;
};

// A manifest member as text.
QString manifestText(const QJsonValue& value);

} // namespace plodwise
