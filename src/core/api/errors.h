#pragma once

#include "models/parse_error.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <exception>
#include <optional>
#include <stdexcept>

class QNetworkReply;

namespace plodwise {

// The server answered but refused the request (or, from the auth endpoints, no answer came).
class ApiException : public std::exception {
public:
    ApiException(std::optional<int> statusCode, QString message,
                 std::optional<QJsonObject> body = std::nullopt, bool isNetworkError = false);

    const std::optional<int>& statusCode() const { return m_statusCode; }
    const QString& message() const { return m_message; }
    const std::optional<QJsonObject>& body() const { return m_body; }
    bool isNetworkError() const { return m_isNetworkError; }

    // The body's "retryAfterSeconds" when it is a number, cut toward zero.
    std::optional<qint64> retryAfterSeconds() const;

    // "ApiException(<status or null>): <message>"
    QString toString() const;
    const char* what() const noexcept override { return m_what.constData(); }

private:
    std::optional<int> m_statusCode;
    QString m_message;
    std::optional<QJsonObject> m_body;
    bool m_isNetworkError;
    QByteArray m_what;
};

// A failure to get an accepted answer: no answer, a time-out, or a status of 500 or more.
class TransportError : public std::runtime_error {
public:
    enum class Kind {
        connectTimeout,
        sendTimeout,
        receiveTimeout,
        badCertificate,
        badResponse, // status 500 or more, or an answer without a status
        cancelled,
        connectionError,
        unknown,
    };

    TransportError(Kind kind, const QString& message, bool socketCause = false,
                   std::optional<int> statusCode = std::nullopt, QJsonValue body = {});

    Kind kind() const { return m_kind; }
    // The operating system's network layer reported the failure.
    bool hasSocketCause() const { return m_socketCause; }
    // For badResponse: the answer.
    const std::optional<int>& statusCode() const { return m_statusCode; }
    const QJsonValue& body() const { return m_body; }

private:
    Kind m_kind;
    bool m_socketCause;
    std::optional<int> m_statusCode;
    QJsonValue m_body;
};

// What a reply that failed below HTTP (no connection, proxy, time-out, TLS) is to callers: the
// one mapping for the API client and the updater.
TransportError transportErrorOf(const QNetworkReply& reply);

// The server refused feedback for being sent too often.
class FeedbackRateLimited : public std::runtime_error {
public:
    explicit FeedbackRateLimited(qint64 retryAfterSeconds);
    qint64 retryAfterSeconds() const { return m_retryAfterSeconds; }

private:
    qint64 m_retryAfterSeconds;
};

// Whether the failure means the server could not be reached.
bool isNetworkFailure(std::exception_ptr error);

// Whether the failure says nothing against the change itself, so a change the program has
// promised to keep (a check-off, a streak upload) waits in the offline queue rather than being
// undone: no usable answer at all (network failure, time-out, status 500 or more, a broken
// exchange), or an answer that asks to come back later (408, 429) or refuses the token rather
// than the change (401). Every other refusal is definite.
bool isTransientFailure(std::exception_ptr error);

// What the user is shown for a failure: an ApiException in its text form, anything else by its
// own message.
QString errorText(const std::exception_ptr& error);

// Writes one debug line: what was being done, and the failure's text. For failures that are
// dealt with by going on (background work), so none passes unnoticed.
void logFailure(const char* what, const std::exception_ptr& error);

// A decoded answer body as text, for failure messages and logs.
QString bodyText(const QJsonValue& body);

} // namespace plodwise
