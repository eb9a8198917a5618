/*
 * Builds DeploymentSettings from a JSON file. fromFile starts from the struct's defaults and lets
 * each known member of the top-level object overwrite its own field through the take overloads,
 * which accept only a value of the expected shape and otherwise keep the default. load picks the
 * file by asking whether a package manager installed the running executable, and records that
 * manager's name in the result.
 */
#include "platform/deployment_settings.h"

#include "platform/package_install.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace plodwise {
namespace {

// An absent member keeps the default silently; any other non-string value, JSON null included,
// keeps the default and is logged.
void take(const QJsonObject& json, const char* key, QString& into) {
    const QJsonValue v = json.value(QLatin1String(key));
    if (v.isString())
        into = v.toString();
    else if (!v.isUndefined())
        qDebug() << "plodwise.json:" << key << "is not a string; using the default";
}

// A URL is taken only when its text is non-empty, parses in strict mode and has a scheme, so text
// such as "example/api" with no scheme keeps the default.
void take(const QJsonObject& json, const char* key, QUrl& into) {
    QString text;
    take(json, key, text);
    const QUrl url(text, QUrl::StrictMode);
    if (!text.isEmpty() && url.isValid() && !url.scheme().isEmpty())
        into = url;
}

// Only the exact lower-case "google" is recognised; any other non-empty name is logged and leaves
// the field at its default of none.
void take(const QJsonObject& json, const char* key, BrowserSignIn& into) {
    QString text;
    take(json, key, text);
    if (text.isEmpty())
        return;
    if (text == QLatin1String("google"))
        into = BrowserSignIn::google;
    else
        qDebug() << "plodwise.json:" << key << "names no known sign-in:" << text
                 << "; offering none";
}

} // namespace

DeploymentSettings DeploymentSettings::fromFile(const QString& path) {
    DeploymentSettings settings;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return settings;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject()) {
        qDebug() << "plodwise.json is not a JSON object; using the defaults";
        return settings;
    }
    const QJsonObject json = doc.object();
    take(json, "apiBaseUrl", settings.apiBaseUrl);
    take(json, "signInPageUrl", settings.signInPageUrl);
    take(json, "updateManifestUrl", settings.updateManifestUrl);
    take(json, "webSite", settings.webSite);
    take(json, "clientKind", settings.clientKind);
    take(json, "desktopKey", settings.desktopKey);
    take(json, "publisherKey", settings.publisherKey);
    take(json, "browserSignIn", settings.browserSignIn);
    return settings;
}

// A copy with no installer note reads plodwise.json from its own folder; a packaged one reads the
// file packagedSettingsFile names, e.g. /etc/plodwise/plodwise.json for an executable in /usr/bin.
DeploymentSettings DeploymentSettings::load() {
    const QString executable = QCoreApplication::applicationFilePath();
    const QString manager = packageManagerOf(executable);
    if (manager.isEmpty())
        return fromFile(QCoreApplication::applicationDirPath() + QStringLiteral("/plodwise.json"));
    DeploymentSettings settings = fromFile(packagedSettingsFile(executable));
    // Set after reading, since the file never supplies this field.
    settings.packageManager = manager;
    return settings;
}

} // namespace plodwise
