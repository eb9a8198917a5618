#include "platform/paths.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plodwise {

StorePaths defaultStorePaths() {
    const QString appData = qEnvironmentVariable("APPDATA");
    const QString durableBase =
        appData.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                          : appData;
    return {
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
            QStringLiteral("/Plodwise/preferences.json"),
        durableBase.isEmpty() ? QString() : durableBase + QStringLiteral("/Plodwise"),
    };
}

bool syncToDisk(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

bool ensureOwnerOnlyFolder(const QString& dir) {
    const QString path = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray native = QFile::encodeName(path);
    // Created with its final rights in one step, so it is never open to others for a moment.
    if (::mkdir(native.constData(), 0700) == 0) {
        // A new folder's name is on disk only once its parent is synced: what is written in
        // it (the offline queue among it) must not vanish with it in a power cut.
        syncToDisk(QFileInfo(path).absolutePath());
    } else if (errno != EEXIST) {
        qDebug().noquote() << "cannot create" << path << ":" << std::strerror(errno);
        return false;
    }
    // Opened without following a link, so the rights changed are those of the folder looked at.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        qDebug().noquote() << "not narrowing the rights of" << path << ":" << std::strerror(errno);
        return QFileInfo(path).isDir();
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0) {
        if (st.st_uid != ::geteuid())
            qDebug().noquote() << path << "belongs to another user; its rights stay as they are";
        else if (::fchmod(fd, 0700) != 0)
            qDebug().noquote() << "cannot narrow the rights of" << path << ":"
                               << std::strerror(errno);
    }
    ::close(fd);
    return true;
}

} // namespace plodwise
