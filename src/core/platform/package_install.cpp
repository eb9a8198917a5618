#include "platform/package_install.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace plodwise {
namespace {

// The installation prefix: the folder above the executable's bin folder.
QString prefixOf(const QString& executablePath) {
    return QFileInfo(QFileInfo(executablePath).absolutePath()).path();
}

} // namespace

QString packageManagerOf(const QString& executablePath) {
    QFile note(prefixOf(executablePath) + QStringLiteral("/share/plodwise/installed-by"));
    if (!note.open(QIODevice::ReadOnly))
        return {};
    // A short name; anything else is no note of ours, but still says "packaged".
    const QString name = QString::fromUtf8(note.read(64)).trimmed();
    static const QRegularExpression plain(QStringLiteral("^[a-z0-9.+-]{1,32}$"));
    return plain.match(name).hasMatch() ? name : QStringLiteral("package manager");
}

QString packagedSettingsFile(const QString& executablePath) {
    const QString prefix = prefixOf(executablePath);
    const QString etc =
        prefix == QLatin1String("/usr") ? QStringLiteral("/etc") : prefix + QStringLiteral("/etc");
    return etc + QStringLiteral("/plodwise/plodwise.json");
}

} // namespace plodwise
