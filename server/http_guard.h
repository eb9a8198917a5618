#pragma once

#include <QByteArray>
#include <QObject>
#include <QTcpServer>
#include <QTimer>
#include <deque>
#include <functional>
#include <map>
#include <utility>

#if QT_CONFIG(ssl)
#include <QSslServer>
#endif

class QTcpSocket;

namespace plodwise::server {

// The body limits of a connection: one for every request but the task import, whose body
// holds up to a full account's tasks.
struct BodyLimits {
    qint64 standard = 0;
    qint64 import = 0;
};

// Qt HttpServer buffers a whole request before it hands it over, so the size limits are
// enforced here, on the raw bytes of each connection, before its parser sees them: a
// Content-Length above the limit answers 413 as soon as the headers are in, a header block
// above 16 KiB answers 431, and a chunked body (whose size is unknown up front) answers 411.
// A request line that is not "METHOD target HTTP/1.x" answers 400 (501 for a method the
// server does not know, 505 for another HTTP version); Qt's parser would drop it without an
// answer. The refused connection is closed. Connections idle for two minutes are closed too.
//
// Answers leave through here as well, in the order of their requests even when one of them
// is finished later than the next, and the connection is closed after an answer whose
// request said "Connection: close" or came as HTTP/1.0.
class ConnectionGuard final : public QObject {
    Q_OBJECT

public:
    ConnectionGuard(QTcpSocket* socket, BodyLimits limits);

    static constexpr qsizetype maxHeaderBytes = 16 * 1024;
    static constexpr int idleTimeoutMs = 120 * 1000;

    // The guard of a connection that a GuardedTcpServer or GuardedSslServer accepted.
    static ConnectionGuard* of(QTcpSocket* socket);

    // Whether the connection ends after the answer to the request being handled.
    bool closesAfterAnswer() const { return m_closeAfter; }
    // The place of the next answer in the connection's order.
    quint64 reserveAnswer() { return m_reserved++; }
    // Sends `answer` once every earlier answer has gone; closes after it when `close`.
    void deliver(quint64 ticket, QByteArray answer, bool close);

    // Requests finished later (a write on another thread, a read answered in a batch) keep
    // the connection's order: a request after one of them runs once it has ended, so that it
    // sees what the earlier one wrote, and an earlier read does not see what a later write did.
    // Whether the next request has to wait.
    bool mustWait() const { return m_running > 0 || !m_held.empty(); }
    // Keeps `work` until the work running has ended and everything held before has run.
    void hold(std::function<void()> work) { m_held.push_back(std::move(work)); }
    void workStarted() { ++m_running; }
    // Runs the held work in order, up to the next one that is finished later again.
    void workEnded();

private:
    enum class State { Headers, Body, Refused };

    void onReadyRead();
    // Returns how many bytes of `data` belong to the header block, or -1 when it goes on.
    qsizetype takeHeaderBytes(const QByteArray& data, qsizetype from);
    void startBody();
    // Checks the request line; false after refusing the request.
    bool acceptRequestLine(const QByteArray& line);
    // The limit for the body of the request whose line was accepted last.
    qint64 bodyLimit() const;
    void refuse(int status, const char* reason, const char* message);

    QTcpSocket* m_socket;
    BodyLimits m_limits;
    QByteArray m_method;
    QByteArray m_target;
    State m_state = State::Headers;
    QByteArray m_headers;
    qint64 m_bodyLeft = 0;
    QTimer m_idle;
    bool m_http10 = false;
    bool m_closeAfter = false;
    quint64 m_reserved = 0;
    quint64 m_nextToSend = 0;
    std::map<quint64, std::pair<QByteArray, bool>> m_waiting; // later answers, ready early
    bool m_closing = false;
    int m_running = 0;
    std::deque<std::function<void()>> m_held;
};

// A TCP server whose connections each get a ConnectionGuard before the HTTP server reads them.
class GuardedTcpServer final : public QTcpServer {
public:
    GuardedTcpServer(BodyLimits limits, QObject* parent = nullptr)
        : QTcpServer(parent)
        , m_limits(limits) {}
    QTcpSocket* nextPendingConnection() override;

private:
    BodyLimits m_limits;
};

#if QT_CONFIG(ssl)
class GuardedSslServer final : public QSslServer {
public:
    GuardedSslServer(BodyLimits limits, QObject* parent = nullptr)
        : QSslServer(parent)
        , m_limits(limits) {}
    QTcpSocket* nextPendingConnection() override;

private:
    BodyLimits m_limits;
};
#endif

} // namespace plodwise::server
