/*
 * Sits in front of Qt's HTTP server on every accepted socket. onReadyRead peeks at incoming bytes
 * without consuming them and follows request boundaries: first the header block, then
 * Content-Length body bytes. A bad request is refused by writing the guard's own answer and
 * draining the socket. Both server subclasses attach a guard as the socket's child in
 * nextPendingConnection, and of finds it again. Answers go out through deliver in ticket order,
 * and held work runs from workEnded.
 */
#include "http_guard.h"

#include <QTcpSocket>
#include <algorithm>
#include <cctype>
#include <sys/socket.h>

namespace plodwise::server {

namespace {
const QByteArray headerEnd = QByteArrayLiteral("\r\n\r\n");
// How long a refused connection may go on sending before it is cut.
constexpr int drainMs = 2000;
} // namespace

ConnectionGuard::ConnectionGuard(QTcpSocket* socket, BodyLimits limits)
    : QObject(socket)
    , m_socket(socket)
    , m_limits(limits) {
    // Connected before the HTTP server connects its own reader, so this sees every byte first.
    connect(socket, &QTcpSocket::readyRead, this, &ConnectionGuard::onReadyRead);
    // Outgoing writes also count as activity, so a long answer that goes out slowly does not trip
    // the idle timer.
    connect(socket, &QTcpSocket::bytesWritten, this, [this] { m_idle.start(); });
    m_idle.setSingleShot(true);
    m_idle.setInterval(idleTimeoutMs);
    connect(&m_idle, &QTimer::timeout, this, [this] { m_socket->abort(); });
    m_idle.start();
}

void ConnectionGuard::onReadyRead() {
    if (m_state == State::Refused) {
        // After a refusal, everything the client sends is read and discarded here, so the HTTP
        // server's reader gets nothing more.
        m_socket->readAll();
        return;
    }
    m_idle.start();
    // peek leaves the bytes in the socket for the HTTP server's own reader. The guard only tracks
    // where each request ends.
    const QByteArray data = m_socket->peek(m_socket->bytesAvailable());
    qsizetype pos = 0;
    // One read can hold several pipelined requests. Each pass takes either the rest of a header
    // block or up to m_bodyLeft body bytes. For example, headers, a 10-byte body and the next
    // header block in one read go Headers, then Body for 10 bytes, then Headers again.
    while (pos < data.size() && m_state != State::Refused) {
        if (m_state == State::Headers) {
            const qsizetype used = takeHeaderBytes(data, pos);
            // -1 means either the header block is still incomplete, with its bytes kept in
            // m_headers, or the request was refused.
            if (used < 0)
                return;
            pos += used;
            startBody();
        } else {
            const qint64 take = qMin<qint64>(m_bodyLeft, data.size() - pos);
            m_bodyLeft -= take;
            pos += take;
            if (m_bodyLeft == 0)
                m_state = State::Headers;
        }
    }
}

qsizetype ConnectionGuard::takeHeaderBytes(const QByteArray& data, qsizetype from) {
    const qsizetype before = m_headers.size();
    // Search from a little before the new bytes: the blank line may straddle two reads.
    const qsizetype searchFrom = qMax<qsizetype>(0, before - 3);
    m_headers.append(data.constData() + from, data.size() - from);
    const qsizetype end = m_headers.indexOf(headerEnd, searchFrom);
    if (end < 0) {
        if (m_headers.size() > maxHeaderBytes)
            refuse(431, "Request Header Fields Too Large", "The request headers are too large.");
        return -1;
    }
    // Only bytes from this read are counted. With 100 bytes held before and the blank line found
    // at 150, 154 - 100 = 54 bytes of data belong to the headers. The truncate drops the body
    // bytes appended with them.
    const qsizetype used = end + headerEnd.size() - before;
    m_headers.truncate(end + headerEnd.size());
    // Checked again because a block that ends in this read can still exceed 16 KiB in total.
    if (m_headers.size() > maxHeaderBytes) {
        refuse(431, "Request Header Fields Too Large", "The request headers are too large.");
        return -1;
    }
    return used;
}

ConnectionGuard* ConnectionGuard::of(QTcpSocket* socket) {
    return socket->findChild<ConnectionGuard*>(QString(), Qt::FindDirectChildrenOnly);
}

bool ConnectionGuard::acceptRequestLine(const QByteArray& line) {
    static const QList<QByteArray> methods{"GET",   "HEAD",   "POST",   "PUT",
                                           "PATCH", "DELETE", "OPTIONS"};
    // Split on single spaces, so a doubled or trailing space yields a fourth part and is refused
    // as malformed.
    const QList<QByteArray> parts = line.split(' ');
    // char is signed here, so bytes above 0x7f compare below zero and fail as well.
    const auto printable = [](const QByteArray& text) {
        return !text.isEmpty() &&
               std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7f; });
    };
    if (parts.size() != 3 || !printable(parts[0]) || !printable(parts[1]) ||
        !(parts[1].startsWith('/') || parts[1] == "*" || parts[1].startsWith("http://") ||
          parts[1].startsWith("https://"))) {
        refuse(400, "Bad Request", "The request line is malformed.");
        return false;
    }
    const QByteArray& version = parts[2];
    // The shape is checked before the version value. "HTTP/2.0" therefore gets 505, while
    // "HTTP/11" gets 400.
    if (version.size() != 8 || !version.startsWith("HTTP/") || !std::isdigit(version[5]) ||
        version[6] != '.' || !std::isdigit(version[7])) {
        refuse(400, "Bad Request", "The request line is malformed.");
        return false;
    }
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        refuse(505, "HTTP Version Not Supported", "Only HTTP/1.0 and HTTP/1.1 are served.");
        return false;
    }
    if (!methods.contains(parts[0])) {
        refuse(501, "Not Implemented", "The server does not know this method.");
        return false;
    }
    m_http10 = version == "HTTP/1.0";
    m_method = parts[0];
    m_target = parts[1];
    return true;
}

qint64 ConnectionGuard::bodyLimit() const {
    const qsizetype query = m_target.indexOf('?');
    QByteArray path = query < 0 ? m_target : m_target.left(query);
    // The absolute form names the host first: only the path counts.
    if (path.startsWith("http://") || path.startsWith("https://")) {
        const qsizetype slash = path.indexOf('/', path.indexOf("//") + 2);
        path = slash < 0 ? QByteArray("/") : path.mid(slash);
    }
    // Only a POST to exactly this path gets the import limit, and any query string is ignored.
    return m_method == "POST" && path == "/api/tasks/import" ? m_limits.import : m_limits.standard;
}

void ConnectionGuard::startBody() {
    qint64 length = 0;
    int lengths = 0;
    bool expectContinue = false;
    QList<QByteArray> lines = m_headers.split('\n');
    m_headers.clear();
    // Empty lines before a request are allowed and skipped.
    while (!lines.isEmpty() && lines.front().trimmed().isEmpty())
        lines.removeFirst();
    if (lines.isEmpty())
        return;
    QByteArray requestLine = lines.takeFirst();
    if (requestLine.endsWith('\r'))
        requestLine.chop(1);
    if (!acceptRequestLine(requestLine))
        return;
    // HTTP/1.0 closes after its answer by default. A "close" token in Connection does the same for
    // HTTP/1.1.
    m_closeAfter = m_http10;
    for (const QByteArray& rawLine : lines) {
        const qsizetype colon = rawLine.indexOf(':');
        // Lines without a colon, or starting with one, are skipped. Names are lowercased, so
        // matching ignores case.
        if (colon <= 0)
            continue;
        const QByteArray name = rawLine.left(colon).trimmed().toLower();
        const QByteArray value = rawLine.mid(colon + 1).trimmed();
        if (name == "content-length") {
            bool ok = false;
            length = value.toLongLong(&ok);
            ++lengths;
            // A second Content-Length is refused even when it repeats the same value.
            if (!ok || length < 0 || lengths > 1) {
                refuse(400, "Bad Request", "The Content-Length header is not valid.");
                return;
            }
        } else if (name == "transfer-encoding") {
            // Any Transfer-Encoding is refused whatever its value, since the guard counts body
            // bytes only by Content-Length.
            refuse(411, "Length Required", "A request body needs a Content-Length header.");
            return;
        } else if (name == "expect" && value.toLower() == "100-continue") {
            expectContinue = true;
        } else if (name == "connection") {
            for (const QByteArray& token : value.toLower().split(',')) {
                if (token.trimmed() == "close")
                    m_closeAfter = true;
            }
        }
    }
    if (length > bodyLimit()) {
        refuse(413, "Payload Too Large", "The request body is too large.");
        return;
    }
    // 100 Continue goes out only for a nonzero length within the limit; a body that is too large
    // has already been answered with 413.
    if (expectContinue && length > 0)
        m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    m_bodyLeft = length;
    // A zero length goes straight back to Headers, so the next bytes are read as a new request.
    m_state = length > 0 ? State::Body : State::Headers;
}

void ConnectionGuard::deliver(quint64 ticket, QByteArray answer, bool close) {
    if (m_closing)
        return;
    // Answers wait in m_waiting by ticket, and the loop sends consecutive tickets from
    // m_nextToSend up to the first gap. For example, if tickets 1 and 2 arrive before 0, they
    // wait; when 0 arrives, all three go out in order.
    m_waiting.emplace(ticket, std::pair(std::move(answer), close));
    for (auto it = m_waiting.begin(); it != m_waiting.end() && it->first == m_nextToSend;
         it = m_waiting.erase(it), ++m_nextToSend) {
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            return;
        m_socket->write(it->second.first);
        if (it->second.second) {
            // Sends what is buffered, then closes; nothing after this answer goes out.
            m_closing = true;
            m_waiting.clear();
            m_socket->disconnectFromHost();
            return;
        }
    }
}

void ConnectionGuard::workEnded() {
    --m_running;
    // Held work runs only while nothing is running. If a piece of work calls workStarted, the loop
    // stops and the rest waits for its workEnded.
    while (m_running == 0 && !m_held.empty()) {
        std::function<void()> work = std::move(m_held.front());
        m_held.pop_front();
        work();
    }
}

void ConnectionGuard::refuse(int status, const char* reason, const char* message) {
    m_state = State::Refused;
    m_socket->readAll(); // the HTTP parser must not see the rest
    const QByteArray body = QByteArrayLiteral("{\"message\":\"") + message + "\"}";
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    answer += "Content-Type: application/json\r\nConnection: close\r\nContent-Length: ";
    answer += QByteArray::number(body.size()) + "\r\n\r\n" + body;
    m_socket->write(answer);
    m_socket->flush();
    // Close only our side and keep reading for a moment: closing with unread input would
    // reset the connection and the client might lose the answer.
    if (m_socket->socketDescriptor() >= 0)
        ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
    m_idle.stop();
    // The timer uses the socket as context, so it does not fire once the socket has been
    // destroyed.
    QTimer::singleShot(drainMs, m_socket, [socket = m_socket] { socket->abort(); });
}

QTcpSocket* GuardedTcpServer::nextPendingConnection() {
    QTcpSocket* socket = QTcpServer::nextPendingConnection();
    // The guard is parented to the socket and goes away with it, so this server keeps no pointer
    // to it.
    if (socket)
        new ConnectionGuard(socket, m_limits);
    return socket;
}

#if QT_CONFIG(ssl)
QTcpSocket* GuardedSslServer::nextPendingConnection() {
    QTcpSocket* socket = QSslServer::nextPendingConnection();
    if (socket)
        new ConnectionGuard(socket, m_limits);
    return socket;
}
#endif

} // namespace plodwise::server
