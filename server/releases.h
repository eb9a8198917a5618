#pragma once

#include "http.h"

#include <QHttpServerRequest>
#include <QString>

namespace plodwise::server {

// A folder of published releases (the manifest, archives and their signatures, as
// scripts/release writes them), served read-only under /updates/. Only plain file names
// directly in the folder are served; nothing outside it can be named or linked to.
class ReleaseFolder {
public:
    explicit ReleaseFolder(QString dir);

    // The answer to a request for `/updates/<name>` (`name` as it stands in the request,
    // percent-encoded). Throws HttpError: 404 for anything but a file of the folder, 405 for
    // anything but GET or HEAD.
    Response answer(QHttpServerRequest::Method method, const QString& name) const;

private:
    QString m_dir;
};

} // namespace plodwise::server
