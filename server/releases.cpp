#include "releases.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace plodwise::server {
namespace {

QByteArray contentTypeOf(const QString& name) {
    if (name.endsWith(QLatin1String(".json")))
        return QByteArrayLiteral("application/json");
    if (name.endsWith(QLatin1String(".zip")))
        return QByteArrayLiteral("application/zip");
    return QByteArrayLiteral("application/octet-stream");
}

HttpError notFound() {
    return HttpError::notFound(QStringLiteral("There is no such release file."));
}

} // namespace

ReleaseFolder::ReleaseFolder(QString dir)
    : m_dir(QFileInfo(dir).canonicalFilePath()) {}

Response ReleaseFolder::answer(QHttpServerRequest::Method method, const QString& name) const {
    if (method != QHttpServerRequest::Method::Get && method != QHttpServerRequest::Method::Head)
        throw HttpError(405, QStringLiteral("Release files can only be read."));
    // A plain name: no separators, no escapes, no hidden files, no "." or "..".
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]*$"));
    if (m_dir.isEmpty() || !plain.match(name).hasMatch())
        throw notFound();
    // A link that leads out of the folder is as good as a path that does.
    const QFileInfo file(QDir(m_dir).filePath(name));
    const QString real = file.canonicalFilePath();
    if (real.isEmpty() || !real.startsWith(m_dir + QLatin1Char('/')) || !QFileInfo(real).isFile())
        throw notFound();
    QFile content(real);
    if (!content.open(QIODevice::ReadOnly))
        throw notFound();
    return {200, content.readAll(), contentTypeOf(name), {}};
}

} // namespace plodwise::server
