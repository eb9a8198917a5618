/*
 * Plays the chime through a separately built module that is loaded on the first play. play first
 * checks that a local or resource sound file exists. It then resolves the module's factory,
 * creates the module's player as a child and forwards that player's failed signal. Every play and
 * stop after that is a meta-object call by name on that object. The factory is cached once found,
 * so setModuleFolders only matters before the first successful load.
 */
#include "reminders/chime_player.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace plodwise {

namespace {

// The file behind a qrc: or file: URL; empty for anything else.
QString localPath(const QUrl& url) {
    // A qrc URL maps to its resource path, so qrc:/x.wav becomes :/x.wav.
    if (url.scheme() == QLatin1String("qrc"))
        return QLatin1Char(':') + url.path();
    if (url.isLocalFile())
        return url.toLocalFile();
    // No path means play skips the existence check and leaves the source to the module.
    return {};
}

using CreateChime = QObject* (*)(const QUrl*, QObject*);

QStringList& moduleFolders() {
    static QStringList folders;
    return folders;
}

// The sound module: beside the program (the build tree), or where the package installs it.
CreateChime chimeFactory(QString* error) {
    // Kept once found; a failed search is repeated on the next play.
    static CreateChime factory = nullptr;
    if (factory)
        return factory;
    const QString appDir = QCoreApplication::applicationDirPath();
    QStringList folders = moduleFolders();
    // Folders given to setModuleFolders are tried first, then the program's folder, then the
    // installed modules folder.
    folders << appDir << appDir + QStringLiteral("/../lib/plodwise/modules");
    QStringList tried;
    for (const QString& folder : folders) {
        // QLibrary tries the base name with the platform's usual library prefixes and suffixes.
        QLibrary module(QDir(folder).filePath(QStringLiteral("plodwise_chime")));
        // A QLibrary going out of scope does not unload the library, so the resolved pointer stays
        // valid.
        factory = reinterpret_cast<CreateChime>(module.resolve("plodwise_create_chime"));
        if (factory)
            return factory;
        tried << module.errorString();
    }
    *error = QStringLiteral("cannot load the sound module: ") + tried.join(QStringLiteral("; "));
    return nullptr;
}

} // namespace

void SoundEffectPlayer::setModuleFolders(const QStringList& folders) {
    moduleFolders() = folders;
}

SoundEffectPlayer::SoundEffectPlayer(QUrl source, QObject* parent)
    : ChimePlayer(parent)
    , m_source(std::move(source)) {}

void SoundEffectPlayer::stop() {
    if (m_output)
        QMetaObject::invokeMethod(m_output, "stop");
}

void SoundEffectPlayer::play() {
    // QSoundEffect itself stays silent on a missing file, so it is caught here.
    const QString path = localPath(m_source);
    if (!path.isEmpty() && !QFileInfo::exists(path)) {
        emit failed(QStringLiteral("sound asset not found: %1").arg(m_source.toString()));
        return;
    }
    if (!m_output) {
        QString error;
        const CreateChime create = chimeFactory(&error);
        if (!create) {
            emit failed(error);
            return;
        }
        // Created once with this object as parent; later plays reuse it.
        m_output = create(&m_source, this);
        // Connected by signal string because the module's type is not known in this file.
        connect(m_output, SIGNAL(failed(QString)), this, SIGNAL(failed(QString)));
    }
    QMetaObject::invokeMethod(m_output, "play");
}

} // namespace plodwise
