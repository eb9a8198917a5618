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

// One API request as the handlers see it.
class RequestContext {
public:
    RequestContext(const QHttpServerRequest& request, QStringList segments);

    QByteArray header(const char* name) const;
    // The client's X-Device-Id, trimmed; empty when missing.
    QString deviceId() const;
    QHostAddress remoteAddress() const;
    const QStringList& segments() const { return m_segments; }
    // The body as a JSON object: 400 when it is missing, malformed or not an object.
    QJsonObject jsonObject() const;

private:
    const QHttpServerRequest& m_request;
    QStringList m_segments;
};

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
