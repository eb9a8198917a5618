#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

namespace plodwise {

// One running program per user and preferences file: two processes writing the same file
// could drop each other's queued check-offs. The first start holds a lock beside the
// preferences and listens on a local socket; a later start finds the lock taken, asks the
// running program to come to the front (or to open a new task) and exits. A lock left by a
// crashed process is stale and taken over.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // `lockFile`: the lock's path; its folder is created when missing.
    explicit SingleInstance(QString lockFile, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The lock beside the default preferences file.
    static QString defaultLockFile();

    // What a later start asks of the running program.
    enum class Request {
        activate, // come to the front
        newTask,  // come to the front and open the editor for a new task
    };

    // True when this process is now the only one; it then answers later starts.
    bool claim();
    // Passes the request to the running program; false when none answered in time.
    bool handOver(int timeoutMs = 5000) { return handOver(Request::activate, timeoutMs); }
    bool handOver(Request request, int timeoutMs = 5000);

    // The socket name both sides derive from the lock's path.
    QString serverName() const { return m_serverName; }

signals:
    // A later start asked this program to come to the front.
    void activationRequested();
    // A later start asked for a new task (the desktop entry's "New task" action).
    void newTaskRequested();

private:
    void onConnection();

    QString m_lockFile;
    QString m_serverName;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLocalServer> m_server;
};

} // namespace plodwise
