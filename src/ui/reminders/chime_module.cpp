// The chime's sound output, built as a module of its own: QtMultimedia and the audio
// libraries behind it (about 1.4 MiB resident) are loaded on the first chime, not at start.
// SoundEffectPlayer loads this file and talks to it through Qt's meta-object calls.
#include <QAudioDevice>
#include <QMediaDevices>
#include <QObject>
#include <QSoundEffect>
#include <QUrl>

namespace {

class SoundEffectChime : public QObject {
    Q_OBJECT
public:
    SoundEffectChime(QUrl source, QObject* parent)
        : QObject(parent)
        , m_source(std::move(source)) {}

    Q_INVOKABLE void play() {
        // QSoundEffect itself stays silent without a device, so it is caught here.
        if (QMediaDevices::defaultAudioOutput().isNull()) {
            fail(QStringLiteral("no audio output device"));
            return;
        }
        if (!m_effect) {
            m_effect = new QSoundEffect(this);
            connect(m_effect, &QSoundEffect::statusChanged, this,
                    &SoundEffectChime::onStatusChanged);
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

    Q_INVOKABLE void stop() {
        m_playWhenLoaded = false;
        if (m_effect)
            m_effect->stop();
    }

signals:
    void failed(const QString& error);

private:
    void onStatusChanged() {
        if (!m_playWhenLoaded)
            return;
        if (m_effect->status() == QSoundEffect::Ready) {
            m_playWhenLoaded = false;
            m_effect->play();
        } else if (m_effect->status() == QSoundEffect::Error) {
            fail(QStringLiteral("cannot load sound %1").arg(m_source.toString()));
        }
    }

    void fail(const QString& error) {
        m_playWhenLoaded = false;
        if (m_effect && m_effect->status() == QSoundEffect::Error) {
            // A fresh effect on the next play gets another chance to load the sound.
            m_effect->deleteLater();
            m_effect = nullptr;
        }
        emit failed(error);
    }

    QUrl m_source;
    QSoundEffect* m_effect = nullptr;
    bool m_playWhenLoaded = false;
};

} // namespace

extern "C" Q_DECL_EXPORT QObject* plodwise_create_chime(const QUrl* source, QObject* parent) {
    return new SoundEffectChime(*source, parent);
}

#include "chime_module.moc"
