#pragma once

#include <QByteArray>
#include <QObject>
#include <QTcpServer>
#include <QTimer>

#if QT_CONFIG(ssl)
#include <QSslServer>
#endif

class QTcpSocket;

namespace plodwise::server {

// Qt HttpServer buffers a whole request before it hands it over, so the size limits are
// enforced here, on the raw bytes of each connection, before its parser sees them: a
// Content-Length above the limit answers 413 as soon as the headers are in, a header block
// above 16 KiB answers 431, and a chunked body (whose size is unknown up front) answers 411.
// The refused connection is closed. Connections idle for two minutes are closed too.
class ConnectionGuard final : public QObject {
public:
    ConnectionGuard(QTcpSocket* socket, qint64 maxBodyBytes);

    static constexpr qsizetype maxHeaderBytes = 16 * 1024;
    static constexpr int idleTimeoutMs = 120 * 1000;

private:
    enum class State { Headers, Body, Refused };

    void onReadyRead();
    // Returns how many bytes of `data` belong to the header block, or -1 when it goes on.
    qsizetype takeHeaderBytes(const QByteArray& data, qsizetype from);
    void startBody();
    void refuse(int status, const char* reason, const char* message);

    QTcpSocket* m_socket;
    qint64 m_maxBody;
    State m_state = State::Headers;
    QByteArray m_headers;
    qint64 m_bodyLeft = 0;
    QTimer m_idle;
};

// A TCP server whose connections each get a ConnectionGuard before the HTTP server reads them.
class GuardedTcpServer final : public QTcpServer {
public:
    GuardedTcpServer(qint64 maxBodyBytes, QObject* parent = nullptr)
        : QTcpServer(parent)
        , m_maxBody(maxBodyBytes) {}
    QTcpSocket* nextPendingConnection() override;

private:
    qint64 m_maxBody;
};

#if QT_CONFIG(ssl)
class GuardedSslServer final : public QSslServer {
public:
    GuardedSslServer(qint64 maxBodyBytes, QObject* parent = nullptr)
        : QSslServer(parent)
        , m_maxBody(maxBodyBytes) {}
    QTcpSocket* nextPendingConnection() override;

private:
    qint64 m_maxBody;
};
#endif

} // namespace plodwise::server
