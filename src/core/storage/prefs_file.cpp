#include "storage/prefs_file.h"

#include "platform/paths.h"
#include "storage/store_error.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

namespace plodwise {

PrefsFile::PrefsFile(QString path, QJsonObject values)
    : m_path(std::move(path))
    , m_values(std::move(values)) {}

PrefsFile PrefsFile::load(const QString& path) {
    // A folder made before it was kept to its owner (or by another program) is narrowed now.
    const QString dir = QFileInfo(path).absolutePath();
    if (QFileInfo(dir).isDir())
        ensureOwnerOnlyFolder(dir);
    QFile file(path);
    if (!file.exists())
        return PrefsFile(path, {});
    if (!file.open(QIODevice::ReadOnly))
        throw StoreError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw StoreError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    file.close();

    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error == QJsonParseError::NoError && doc.isObject())
        return PrefsFile(path, doc.object());

    // Keep the damaged file for inspection rather than overwrite it on the next change.
    const QString aside = path + QStringLiteral(".corrupt");
    QFile::remove(aside);
    if (!QFile::rename(path, aside))
        throw StoreError(QStringLiteral("cannot move aside corrupt %1").arg(path));
    qDebug().noquote() << "preferences file was corrupt, moved to" << aside;
    return PrefsFile(path, {});
}

void PrefsFile::set(const QString& key, const QJsonValue& value) {
    QJsonObject next = m_values;
    next.insert(key, value);
    write(next);
    m_values = std::move(next);
}

void PrefsFile::remove(const QString& key) {
    if (!m_values.contains(key))
        return;
    QJsonObject next = m_values;
    next.remove(key);
    write(next);
    m_values = std::move(next);
}

void PrefsFile::write(const QJsonObject& values) const {
    const QFileInfo info(m_path);
    const QString dir = info.absolutePath();
    if (!QFileInfo::exists(dir) && !ensureOwnerOnlyFolder(dir))
        throw StoreError(QStringLiteral("cannot create %1").arg(dir));

    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        throw StoreError(QStringLiteral("cannot write %1: %2").arg(m_path, file.errorString()));
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(values).toJson(QJsonDocument::Compact));
    // commit() flushes the data to disk before it renames the file into place.
    if (!file.commit())
        throw StoreError(QStringLiteral("cannot write %1: %2").arg(m_path, file.errorString()));
    syncToDisk(dir); // the rename outlives a power cut only once its folder is synced
}

} // namespace plodwise
