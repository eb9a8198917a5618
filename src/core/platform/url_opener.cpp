/*
 * Hands only http and https addresses, in any letter case, to xdg-open as a detached process with
 * the fully encoded address.
 */
#include "platform/url_opener.h"

#include <QProcess>

namespace plodwise {

bool XdgUrlOpener::open(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return false;
    return QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}

} // namespace plodwise
