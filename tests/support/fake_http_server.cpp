/*
 * Serves scripted replies to HTTP requests on a local port and records each request. handleRequest
 * logs the method, encoded path, query, lower-cased headers and body, then asks nextReply for the
 * reply to the route "METHOD path". That reply is written at once, written after a delay, or
 * replaced by aborting the socket. countOf, lastOf and waitForRequests all read the request log
 * that handleRequest appends to.
 */
#include "fake_http_server.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <algorithm>

FakeHttpServer::Reply FakeHttpServer::Reply::json(int status, const QJsonValue& body) {
    QByteArray bytes;
    // Only an object or an array is serialized; any other value leaves the body empty.
    if (body.isObject())
        bytes = QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    else if (body.isArray())
        bytes = QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    return {status, bytes};
}

QJsonValue FakeHttpServer::Request::json() const {
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (doc.isObject())
        return doc.object();
    if (doc.isArray())
        return doc.array();
    return {};
}

// Port 0 lets the system pick a free port, and listen returns the one it got.
FakeHttpServer::FakeHttpServer() {
    m_port = listen(QHostAddress::LocalHost, 0);
}

QUrl FakeHttpServer::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(m_port));
}

bool FakeHttpServer::waitForRequests(qsizetype count, int watchdogMs) {
    return QTest::qWaitFor([&] { return m_requests.size() >= count; }, watchdogMs);
}

qsizetype FakeHttpServer::countOf(const QString& route) const {
    return std::count_if(m_requests.cbegin(), m_requests.cend(), [&](const Request& r) {
        return QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path == route;
    });
}

const FakeHttpServer::Request& FakeHttpServer::lastOf(const QString& route) const {
    for (auto it = m_requests.crbegin(); it != m_requests.crend(); ++it) {
        if (QString::fromLatin1(it->method) + QLatin1Char(' ') + it->path == route)
            return *it;
    }
    // qFatal ends the process, so the function never returns without a request.
    qFatal("no request to %s", qPrintable(route));
}

// Lookup order: the route's one-shot replies, then its standing reply, then the general queue,
// then m_default. With nothing set, that is status 200 with an empty body.
FakeHttpServer::Reply FakeHttpServer::nextReply(const QString& route) {
    if (auto it = m_routeScripts.find(route); it != m_routeScripts.end() && !it->isEmpty())
        return it->takeFirst();
    if (auto it = m_routeDefaults.constFind(route); it != m_routeDefaults.constEnd())
        return *it;
    return m_script.isEmpty() ? m_default : m_script.takeFirst();
}

bool FakeHttpServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    Request recorded;
    static const QHash<QHttpServerRequest::Method, QByteArray> methods{
        {QHttpServerRequest::Method::Get, "GET"},
        {QHttpServerRequest::Method::Post, "POST"},
        {QHttpServerRequest::Method::Put, "PUT"},
        {QHttpServerRequest::Method::Patch, "PATCH"},
        {QHttpServerRequest::Method::Delete, "DELETE"},
    };
    // Methods outside the table are recorded as OTHER, so only routes for these five methods can
    // match.
    recorded.method = methods.value(request.method(), "OTHER");
    recorded.path = request.url().path(QUrl::FullyEncoded);
    recorded.query = request.query();
    for (const auto& [name, value] : request.headers())
        recorded.headers.insert(name.toLower(), value);
    recorded.body = request.body();
    // The request is recorded before the reply is chosen, so dropped requests are counted too.
    m_requests.append(recorded);

    const Reply reply =
        nextReply(QString::fromLatin1(recorded.method) + QLatin1Char(' ') + recorded.path);
    if (reply.drop) {
        socket->abort();
        return true;
    }
    // Held by a shared pointer so that the answer lambda can be copied into a timer.
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    // A delayed answer first checks that the socket still exists and is connected, since the
    // client may have gone in the meantime.
    const auto answer = [responder, reply, socket = QPointer<QTcpSocket>(socket)] {
        if (!socket || socket->state() != QAbstractSocket::ConnectedState)
            return;
        responder->writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
        responder->writeHeader("Content-Type", "application/json");
        for (const auto& [name, value] : reply.headers)
            responder->writeHeader(name, value);
        // Without a Content-Length, the client finds the end of the body only when the connection
        // closes.
        if (reply.unsized) {
            responder->writeHeader("Connection", "close");
            responder->writeBody(reply.body);
            socket->disconnectFromHost();
            return;
        }
        responder->writeHeader("Content-Length", QByteArray::number(reply.body.size()));
        responder->writeBody(reply.body);
    };
    if (reply.delayMs > 0)
        QTimer::singleShot(reply.delayMs, this, answer);
    else
        answer();
    // Returns true in every case, so each request counts as handled.
    return true;
}
