#include "reminders/chime_player.h"

#include <QAudioDevice>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>

namespace plodwise {

namespace {

// The file behind a qrc: or file: URL; empty for anything else.
QString localPath(const QUrl& url) {
    if (url.scheme() == QLatin1String("qrc"))
        return QLatin1Char(':') + url.path();
    if (url.isLocalFile())
        return url.toLocalFile();
    return {};
}

} // namespace

SoundEffectPlayer::SoundEffectPlayer(QUrl source, QObject* parent)
    : ChimePlayer(parent)
    , m_source(std::move(source)) {}

void SoundEffectPlayer::stop() {
    m_playWhenLoaded = false;
    if (m_effect)
        m_effect->stop();
}

void SoundEffectPlayer::play() {
    // QSoundEffect itself stays silent on both faults, so they are caught here.
    const QString path = localPath(m_source);
    if (!path.isEmpty() && !QFileInfo::exists(path)) {
        fail(QStringLiteral("sound asset not found: %1").arg(m_source.toString()));
        return;
    }
    if (QMediaDevices::defaultAudioOutput().isNull()) {
        fail(QStringLiteral("no audio output device"));
        return;
    }
    if (!m_effect) {
        m_effect = new QSoundEffect(this);
        connect(m_effect, &QSoundEffect::statusChanged, this, &SoundEffectPlayer::onStatusChanged);
        m_effect->setSource(m_source);
    }
    switch (m_effect->status()) {
    case QSoundEffect::Ready:
        m_effect->play();
        break;
    case QSoundEffect::Error:
        fail(QStringLiteral("cannot load sound %1").arg(m_source.toString()));
        break;
    case QSoundEffect::Null:
    case QSoundEffect::Loading:
        m_playWhenLoaded = true;
        break;
    }
}

void SoundEffectPlayer::onStatusChanged() {
    if (!m_playWhenLoaded)
        return;
    if (m_effect->status() == QSoundEffect::Ready) {
        m_playWhenLoaded = false;
        m_effect->play();
    } else if (m_effect->status() == QSoundEffect::Error) {
        fail(QStringLiteral("cannot load sound %1").arg(m_source.toString()));
    }
}

void SoundEffectPlayer::fail(const QString& error) {
    m_playWhenLoaded = false;
    if (m_effect && m_effect->status() == QSoundEffect::Error) {
        // A fresh effect on the next play gets another chance to load the sound.
        m_effect->deleteLater();
        m_effect = nullptr;
    }
    emit failed(error);
}

} // namespace plodwise
