#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QUrl>
#include <QUrlQuery>

// A scriptable HTTP server on 127.0.0.1 for tests: answers each request with the next scripted
// reply (or the default one) and records what it received.
class FakeHttpServer final : public QAbstractHttpServer {
    Q_OBJECT

public:
    struct Reply {
        int status = 200;
        QByteArray body;
        int delayMs = 0;   // answer this much later
        bool drop = false; // close the connection without answering
        // Extra headers, and an answer without a Content-Length (ended by closing).
        QList<QPair<QByteArray, QByteArray>> headers = {};
        bool unsized = false;

        static Reply json(int status, const QJsonValue& body);
        static Reply empty(int status) { return {status, {}}; }
        static Reply dropped() { return {0, {}, 0, true}; }
        static Reply late(int delayMs, int status = 200, QByteArray body = "{}") {
            return {status, std::move(body), delayMs};
        }
    };

    struct Request {
        QByteArray method;
        QString path;
        QUrlQuery query;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;

        QJsonValue json() const;
        bool hasHeader(const char* name) const { return headers.contains(name); }
        QByteArray header(const char* name) const { return headers.value(name); }
    };

    FakeHttpServer();

    quint16 port() const { return m_port; }
    QUrl baseUrl() const; // http://127.0.0.1:<port>/api

    void enqueue(Reply reply) { m_script.append(std::move(reply)); }
    void setDefault(Reply reply) { m_default = std::move(reply); }
    // Replies for one route ("GET /api/tasks"): one-shot replies first, then the standing one,
    // then the general script.
    void enqueueFor(const QString& route, Reply reply) { m_routeScripts[route].append(reply); }
    void setFor(const QString& route, Reply reply) { m_routeDefaults.insert(route, reply); }
    qsizetype countOf(const QString& route) const;
    // The latest request to the route; fails the test when there is none.
    const Request& lastOf(const QString& route) const;

    const QList<Request>& requests() const { return m_requests; }
    // Runs the event loop until `count` requests have arrived; false after the watchdog.
    bool waitForRequests(qsizetype count, int watchdogMs = 5000);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest&, QTcpSocket*) override {}

private:
    quint16 m_port = 0;
    Reply nextReply(const QString& route);

    QList<Reply> m_script;
    QHash<QString, QList<Reply>> m_routeScripts;
    QHash<QString, Reply> m_routeDefaults;
    Reply m_default;
    QList<Request> m_requests;
};
