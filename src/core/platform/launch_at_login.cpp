/*
 * Keeps a desktop entry in the user's autostart folder to start the program at login. enable
 * writes the whole entry anew, disable deletes it, and isEnabled reads it back. isEnabled accepts
 * the entry only when its Exec line equals what enable would write for the same executable path,
 * so quotedExec serves both directions and any change to it must keep them equal.
 */
#include "platform/launch_at_login.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace plodwise {
namespace {

// Desktop entries quote arguments with double quotes and escape these characters inside.
QString quotedExec(const QString& path) {
    // Each special character is preceded by a backslash, and percent signs are doubled afterwards;
    // e.g. /home/a$b/100%/app becomes "/home/a\$b/100%%/app", quotes included.
    QString escaped;
    for (QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    // A literal percent sign is a field code otherwise.
    escaped.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

XdgLaunchAtLogin::XdgLaunchAtLogin(QString appName, QString executablePath)
    : m_appName(std::move(appName))
    , m_executablePath(std::move(executablePath)) {}

QString XdgLaunchAtLogin::entryPath() const {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/plodwise.desktop");
}

bool XdgLaunchAtLogin::enable() {
    // Creates the autostart folder if it is missing. QSaveFile writes to a temporary file and
    // renames it on commit, so an existing entry is replaced whole or not at all.
    QDir().mkpath(QFileInfo(entryPath()).absolutePath());
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=%1\n"
                                         "Exec=%2\n"
                                         "Icon=plodwise\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(m_appName, quotedExec(m_executablePath));
    // A failed write makes commit fail, so the returned result covers both the write and the
    // rename.
    file.write(entry.toUtf8());
    return file.commit();
}

bool XdgLaunchAtLogin::disable() {
    // A missing entry counts as success, so disabling twice returns true both times.
    return !QFile::exists(entryPath()) || QFile::remove(entryPath());
}

bool XdgLaunchAtLogin::isEnabled() const {
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // The last Exec line decides ours, since each one overwrites it. Either switch-off line counts
    // wherever it appears; both are compared case-insensitively against the whole trimmed line.
    bool ours = false;
    bool switchedOff = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1String("Exec=")))
            ours = line.mid(5) == quotedExec(m_executablePath);
        else if (line.compare(QLatin1String("Hidden=true"), Qt::CaseInsensitive) == 0 ||
                 line.compare(QLatin1String("X-GNOME-Autostart-enabled=false"),
                              Qt::CaseInsensitive) == 0)
            switchedOff = true;
    }
    return ours && !switchedOff;
}

} // namespace plodwise
