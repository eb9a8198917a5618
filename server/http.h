#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>

class QHttpServerRequest;

namespace plodwise::server {

// A refused request. Handlers throw it; the dispatcher turns it into a JSON answer with a
// readable "message" (and "retryAfterSeconds" for 429).
class HttpError : public std::exception {
public:
    HttpError(int status, QString message, std::optional<qint64> retryAfterSeconds = {})
        : m_status(status)
        , m_message(std::move(message))
        , m_retryAfter(retryAfterSeconds) {}

    int status() const { return m_status; }
    const QString& message() const { return m_message; }
    std::optional<qint64> retryAfterSeconds() const { return m_retryAfter; }
    const char* what() const noexcept override { return "refused request"; }

    static HttpError badRequest(const QString& message) { return HttpError(400, message); }
    static HttpError notFound(const QString& message) { return HttpError(404, message); }

private:
    int m_status;
    QString m_message;
    std::optional<qint64> m_retryAfter;
};

struct Response {
    int status = 200;
    QByteArray body;
    QByteArray contentType;
    QList<QPair<QByteArray, QByteArray>> headers;

    static Response json(const QJsonObject& object, int status = 200);
    static Response json(const QJsonArray& array, int status = 200);
    static Response noContent();
    static Response error(const HttpError& error);
};

// One API request as the handlers see it. It holds copies of what it needs, so it stays
// valid while a handler waits for password work after the HTTP request object moved on.
class RequestContext {
public:
    RequestContext(const QHttpServerRequest& request, QStringList segments,
                   QHostAddress clientAddress);

    QByteArray header(const char* name) const;
    // The client's X-Device-Id, trimmed; empty when missing.
    QString deviceId() const;
    // The client's address: the peer's, or behind a trusted proxy the one it forwarded.
    const QHostAddress& clientAddress() const { return m_client; }
    const QStringList& segments() const { return m_segments; }
    // The body as a JSON object: 400 when it is missing, malformed or not an object, or
    // when any text in it is not valid UTF-16 (a lone surrogate could not be stored as sent).
    QJsonObject jsonObject() const;

private:
    QList<QPair<QByteArray, QByteArray>> m_headers;
    QByteArray m_body;
    QStringList m_segments;
    QHostAddress m_client;
};

// A subnet as QHostAddress::parseSubnet gives it.
using Subnet = QPair<QHostAddress, int>;

// The address of the client: `peer`, unless `peer` is one of `trustedProxies`; then the
// nearest address in X-Forwarded-For that is not a trusted proxy (the header is read from
// the right, where the proxy appended what it saw). A malformed entry counts as the peer.
QHostAddress clientAddress(const QHostAddress& peer, const QByteArray& forwardedFor,
                           const QList<Subnet>& trustedProxies);

// Typed reads of request members. Absent and null read as nothing; another JSON type, or a
// value outside its range, refuses the request with 400 naming the member.
namespace body {
QString requiredString(const QJsonObject& object, const QString& key);
std::optional<QString> optionalString(const QJsonObject& object, const QString& key);
// A JSON number with no fraction, within [min, max].
std::optional<qint64> optionalInteger(const QJsonObject& object, const QString& key, qint64 min,
                                      qint64 max);
qint64 requiredInteger(const QJsonObject& object, const QString& key, qint64 min, qint64 max);
// A "yyyy-MM-dd" date that exists on the calendar.
bool isDate(const QString& text);
} // namespace body

} // namespace plodwise::server
