#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class QSoundEffect;

namespace plodwise {

// Plays the reminder chime. An interface so that tests can see what the notifier asked for.
class ChimePlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Cuts off a chime that is still sounding.
    virtual void stop() = 0;
    // Starts the sound from its beginning; failed() reports when it cannot be played.
    virtual void play() = 0;

signals:
    void failed(const QString& error);
};

// The real player: one QSoundEffect on the source, created on first use.
class SoundEffectPlayer : public ChimePlayer {
    Q_OBJECT
public:
    explicit SoundEffectPlayer(QUrl source, QObject* parent = nullptr);

    void stop() override;
    void play() override;

private:
    void onStatusChanged();
    void fail(const QString& error);

    QUrl m_source;
    QSoundEffect* m_effect = nullptr;
    bool m_playWhenLoaded = false;
};

} // namespace plodwise
