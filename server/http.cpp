#include "http.h"

#include <QDate>
#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <cmath>

namespace plodwise::server {

namespace {
const QByteArray jsonType = QByteArrayLiteral("application/json");
} // namespace

Response Response::json(const QJsonObject& object, int status) {
    return {status, QJsonDocument(object).toJson(QJsonDocument::Compact), jsonType, {}};
}

Response Response::json(const QJsonArray& array, int status) {
    return {status, QJsonDocument(array).toJson(QJsonDocument::Compact), jsonType, {}};
}

Response Response::noContent() {
    return {204, {}, {}, {}};
}

Response Response::error(const HttpError& error) {
    QJsonObject object{{QStringLiteral("message"), error.message()}};
    Response response;
    if (const auto wait = error.retryAfterSeconds()) {
        object.insert(QStringLiteral("retryAfterSeconds"), *wait);
        response.headers.append({QByteArrayLiteral("Retry-After"), QByteArray::number(*wait)});
    }
    response.status = error.status();
    response.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    response.contentType = jsonType;
    return response;
}

RequestContext::RequestContext(const QHttpServerRequest& request, QStringList segments)
    : m_request(request)
    , m_segments(std::move(segments)) {}

QByteArray RequestContext::header(const char* name) const {
    return m_request.value(QByteArray(name));
}

QString RequestContext::deviceId() const {
    return QString::fromUtf8(header("X-Device-Id")).trimmed();
}

QHostAddress RequestContext::remoteAddress() const {
    return m_request.remoteAddress();
}

QJsonObject RequestContext::jsonObject() const {
    const QByteArray raw = m_request.body();
    if (raw.trimmed().isEmpty())
        throw HttpError::badRequest(QStringLiteral("A JSON object body is required."));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(raw, &error);
    if (error.error != QJsonParseError::NoError)
        throw HttpError::badRequest(QStringLiteral("The body is not valid JSON."));
    if (!document.isObject())
        throw HttpError::badRequest(QStringLiteral("The body must be a JSON object."));
    return document.object();
}

namespace body {

QString requiredString(const QJsonObject& object, const QString& key) {
    const auto value = optionalString(object, key);
    if (!value)
        throw HttpError::badRequest(QStringLiteral("%1 is required.").arg(key));
    return *value;
}

std::optional<QString> optionalString(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw HttpError::badRequest(QStringLiteral("%1 must be a string.").arg(key));
    return value.toString();
}

std::optional<qint64> optionalInteger(const QJsonObject& object, const QString& key, qint64 min,
                                      qint64 max) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    const double number = value.toDouble(std::nan(""));
    if (!value.isDouble() || !std::isfinite(number) || std::trunc(number) != number)
        throw HttpError::badRequest(QStringLiteral("%1 must be a whole number.").arg(key));
    if (number < double(min) || number > double(max))
        throw HttpError::badRequest(
            QStringLiteral("%1 must be between %2 and %3.").arg(key).arg(min).arg(max));
    return qint64(number);
}

qint64 requiredInteger(const QJsonObject& object, const QString& key, qint64 min, qint64 max) {
    const auto value = optionalInteger(object, key, min, max);
    if (!value)
        throw HttpError::badRequest(QStringLiteral("%1 is required.").arg(key));
    return *value;
}

bool isDate(const QString& text) {
    if (text.size() != 10 || text[4] != u'-' || text[7] != u'-')
        return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (text[i] < u'0' || text[i] > u'9')
            return false;
    }
    return QDate::fromString(text, Qt::ISODate).isValid();
}

} // namespace body

} // namespace plodwise::server
