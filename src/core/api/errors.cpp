/*
 * Defines the two failure types of the API layer and the helpers that classify them.
 * TransportError covers exchanges with no usable answer and is built from a QNetworkReply by
 * transportErrorOf. ApiException covers a refusal with a status and an optional JSON body.
 * isNetworkFailure, isTransientFailure and errorText take a std::exception_ptr and sort it by
 * rethrowing and catching, so any exception can be passed in; unrecognised ones get a default
 * answer.
 */
#include "api/errors.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <cmath>

namespace plodwise {

ApiException::ApiException(std::optional<int> statusCode, QString message,
                           std::optional<QJsonObject> body, bool isNetworkError)
    : m_statusCode(statusCode)
    , m_message(std::move(message))
    , m_body(std::move(body))
    , m_isNetworkError(isNetworkError)
    , m_what(toString().toUtf8()) {}

std::optional<qint64> ApiException::retryAfterSeconds() const {
    if (!m_body)
        return std::nullopt;
    const QJsonValue v = m_body->value(QStringLiteral("retryAfterSeconds"));
    if (!v.isDouble())
        return std::nullopt;
    const double seconds = std::trunc(v.toDouble());
    if (!(std::abs(seconds) < 9.2e18))
        return std::nullopt;
    return static_cast<qint64>(seconds);
}

QString ApiException::toString() const {
    return QStringLiteral("ApiException(%1): %2")
        .arg(m_statusCode ? QString::number(*m_statusCode) : QStringLiteral("null"), m_message);
}

TransportError::TransportError(Kind kind, const QString& message, bool socketCause,
                               std::optional<int> statusCode, QJsonValue body)
    : std::runtime_error(message.toStdString())
    , m_kind(kind)
    , m_socketCause(socketCause)
    , m_statusCode(statusCode)
    , m_body(std::move(body)) {}

TransportError transportErrorOf(const QNetworkReply& reply) {
    using K = TransportError::Kind;
    const QString message = reply.errorString();
    // Refused or closed connections, an unreachable host and proxy trouble count as connection
    // errors with a socket cause. Qt's own time-outs count as receive time-outs; unmatched codes
    // become unknown.
    switch (reply.error()) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
        return TransportError(K::connectionError, message, true);
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return TransportError(K::receiveTimeout, message, true);
    case QNetworkReply::SslHandshakeFailedError:
        return TransportError(K::badCertificate, message);
    case QNetworkReply::OperationCanceledError:
        return TransportError(K::cancelled, message);
    default:
        return TransportError(K::unknown, message);
    }
}

FeedbackRateLimited::FeedbackRateLimited(qint64 retryAfterSeconds)
    : std::runtime_error("feedback rate limited")
    , m_retryAfterSeconds(retryAfterSeconds) {}

// Time-out and connection kinds always count. Other TransportError kinds count only when
// socket-caused, and ApiException only when flagged. Null and any other exception never count.
bool isNetworkFailure(std::exception_ptr error) {
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const TransportError& e) {
        using K = TransportError::Kind;
        switch (e.kind()) {
        case K::connectTimeout:
        case K::sendTimeout:
        case K::receiveTimeout:
        case K::connectionError:
            return true;
        default:
            return e.hasSocketCause();
        }
    } catch (const ApiException& e) {
        return e.isNetworkError();
    } catch (...) {
        return false;
    }
}

// Broader than isNetworkFailure: every TransportError counts, and so does an ApiException that is
// flagged as a network error or has no status.
bool isTransientFailure(std::exception_ptr error) {
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const TransportError&) {
        return true;
    } catch (const ApiException& e) {
        if (e.isNetworkError() || !e.statusCode())
            return true;
        const int status = *e.statusCode();
        // Example: 401, 408, 429 and 503 count as transient, while 400 and 404 do not.
        return status >= 500 || status == 401 || status == 408 || status == 429;
    } catch (...) {
        return false;
    }
}

// ApiException is caught before the general std::exception branch so its text keeps the status.
// Other exceptions give what() or a fixed text, and null gives an empty string.
QString errorText(const std::exception_ptr& error) {
    if (!error)
        return QString();
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        return e.toString();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

void logFailure(const char* what, const std::exception_ptr& error) {
    // Prints, for example: sync failed: ApiException(500): Server error.
    qDebug().noquote() << what << "failed:" << errorText(error);
}

// Objects and arrays come out as compact JSON, strings as they are, numbers through
// QString::number (so 3.0 prints 3), and booleans as true or false. Null and undefined give an
// empty string.
QString bodyText(const QJsonValue& body) {
    switch (body.type()) {
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::String:
        return body.toString();
    case QJsonValue::Double:
        return QString::number(body.toDouble());
    case QJsonValue::Bool:
        return body.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return QString();
    }
}

} // namespace plodwise
