#include "platform/single_instance.h"

#include "platform/paths.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDebug>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace plodwise {
namespace {

const QByteArray kActivate = QByteArrayLiteral("activate\n");
const QByteArray kNewTask = QByteArrayLiteral("new-task\n");

// The runtime folder belongs to the user alone; the temporary folder is the fallback (the
// socket itself is owner-only there).
QString socketName(const QString& lockFile) {
    const QByteArray hash =
        QCryptographicHash::hash(QFileInfo(lockFile).absoluteFilePath().toUtf8(),
                                 QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    const QString name = QStringLiteral("plodwise-") + QString::fromLatin1(hash);
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? name : runtime + QLatin1Char('/') + name;
}

} // namespace

SingleInstance::SingleInstance(QString lockFile, QObject* parent)
    : QObject(parent)
    , m_lockFile(std::move(lockFile))
    , m_serverName(socketName(m_lockFile)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultLockFile() {
    return QFileInfo(defaultStorePaths().prefsFile).absolutePath() +
           QStringLiteral("/plodwise.lock");
}

bool SingleInstance::claim() {
    // The lock sits beside the preferences: the first start makes their folder, the user's alone.
    ensureOwnerOnlyFolder(QFileInfo(m_lockFile).absolutePath());
    auto lock = std::make_unique<QLockFile>(m_lockFile);
    // Held for the whole run, so no age makes it stale; a lock whose process is gone is.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        if (lock->error() != QLockFile::LockFailedError)
            qDebug() << "the instance lock could not be taken:" << m_lockFile << lock->error();
        return false;
    }
    m_lock = std::move(lock);

    // We hold the lock, so a socket file left behind belongs to a process that is gone.
    QLocalServer::removeServer(m_serverName);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::onConnection);
    if (!m_server->listen(m_serverName))
        qDebug() << "later starts cannot reach this one:" << m_server->errorString();
    return true;
}

bool SingleInstance::handOver(Request request, int timeoutMs) {
    const QByteArray line = request == Request::newTask ? kNewTask : kActivate;
    // The running program may still be on its way to listening: try until the deadline.
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(m_serverName);
        if (socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime())))) {
            socket.write(line);
            // The answer closes the connection once the request has been read.
            if (socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime()))) &&
                (socket.state() == QLocalSocket::UnconnectedState ||
                 socket.waitForDisconnected(int(qMax<qint64>(1, deadline.remainingTime())))))
                return true;
        }
        QThread::msleep(50);
    }
    qDebug() << "the running Plodwise did not answer";
    return false;
}

void SingleInstance::onConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        const auto read = [this, socket] {
            if (!socket->canReadLine())
                return;
            const QByteArray line = socket->readLine();
            socket->disconnectFromServer();
            // Anything else comes from no start of ours and is dropped.
            if (line == kActivate)
                emit activationRequested();
            else if (line == kNewTask)
                emit newTaskRequested();
        };
        connect(socket, &QLocalSocket::readyRead, this, read);
        read(); // the request may have arrived with the connection
    }
}

} // namespace plodwise
