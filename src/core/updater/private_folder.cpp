/*
 * Creates, or checks, a folder only the effective user can use, with POSIX calls, and throws
 * UnsafeFolderError with the strerror text for every failure. mkdir's EEXIST is tolerated, so an
 * existing path is then checked with lstat, which does not follow a link. It must be a directory
 * owned by geteuid() with no group or other permission bits. Example: an existing folder with mode
 * 0750 fails with "mode 750".
 */
#include "updater/private_folder.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace plodwise {

QString ensurePrivateFolder(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    // Created with its final rights in one step, so there is no moment at which another user
    // could open it.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw UnsafeFolderError(QStringLiteral("cannot create %1: %2")
                                    .arg(path, QString::fromLocal8Bit(std::strerror(errno)))
                                    .toStdString());
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        throw UnsafeFolderError(QStringLiteral("cannot inspect %1: %2")
                                    .arg(path, QString::fromLocal8Bit(std::strerror(errno)))
                                    .toStdString());
    if (!S_ISDIR(st.st_mode))
        throw UnsafeFolderError(
            QStringLiteral("%1 is not a folder (a link or a file)").arg(path).toStdString());
    if (st.st_uid != ::geteuid())
        throw UnsafeFolderError(
            QStringLiteral("%1 belongs to another user").arg(path).toStdString());
    if ((st.st_mode & 077) != 0)
        throw UnsafeFolderError(QStringLiteral("%1 is open to other users (mode %2)")
                                    .arg(path, QString::number(st.st_mode & 0777, 8))
                                    .toStdString());
    return path;
}

} // namespace plodwise
