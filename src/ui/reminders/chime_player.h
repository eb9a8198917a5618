#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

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

// The real player: one QSoundEffect on the source, in a module loaded on the first play so
// that the audio libraries stay out of memory until a reminder rings.
class SoundEffectPlayer : public ChimePlayer {
    Q_OBJECT
public:
    explicit SoundEffectPlayer(QUrl source, QObject* parent = nullptr);

    void stop() override;
    void play() override;

    // Folders searched for the module before the program's own (for programs that are not
    // the installed one, such as tests).
    static void setModuleFolders(const QStringList& folders);

private:
    QUrl m_source;
    QObject* m_output = nullptr; // the module's player, a child
};

} // namespace plodwise
