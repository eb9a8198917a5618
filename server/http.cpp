/*
 * Builds the JSON answers that handlers return and copies each request into a RequestContext. It
 * also reads typed members from the JSON body and works out the client address from the peer and
 * X-Forwarded-For. Every failed check throws HttpError, which Response::error turns into a JSON
 * message. The required readers build on optionalString and optionalInteger, so absent and null
 * read the same everywhere.
 */
#include "http.h"

#include <QDate>
#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <algorithm>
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
    // Only an error carrying a wait gets both the JSON field and the header. For example, a wait
    // of 120 adds "retryAfterSeconds":120 to the body and "Retry-After: 120" to the headers.
    if (const auto wait = error.retryAfterSeconds()) {
        object.insert(QStringLiteral("retryAfterSeconds"), *wait);
        response.headers.append({QByteArrayLiteral("Retry-After"), QByteArray::number(*wait)});
    }
    response.status = error.status();
    response.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    response.contentType = jsonType;
    return response;
}

RequestContext::RequestContext(const QHttpServerRequest& request, QStringList segments,
                               QHostAddress clientAddress)
    : m_headers(request.headers())
    , m_body(request.body())
    , m_segments(std::move(segments))
    , m_client(std::move(clientAddress)) {}

QByteArray RequestContext::header(const char* name) const {
    // Names compare without case and the first match wins. A missing header reads as an empty
    // array, which deviceId turns into an empty string.
    for (const auto& [key, value] : m_headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QString RequestContext::deviceId() const {
    return QString::fromUtf8(header("X-Device-Id")).trimmed();
}

namespace {

// Walks the whole JSON tree. Strings and object keys must be valid UTF-16, and arrays and objects
// are checked recursively. Numbers, booleans and null always pass.
bool validText(const QJsonValue& value) {
    if (value.isString())
        return value.toString().isValidUtf16();
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        return std::all_of(array.begin(), array.end(),
                           [](const QJsonValue& item) { return validText(item); });
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!it.key().isValidUtf16() || !validText(it.value()))
                return false;
        }
    }
    return true;
}

// Accepts a bare address or one in brackets, such as "[::1]", with surrounding spaces allowed.
// Empty or unparsable text gives nothing, which ends the walk in clientAddress.
std::optional<QHostAddress> parseAddress(QByteArray text) {
    text = text.trimmed();
    if (text.startsWith('[') && text.endsWith(']'))
        text = text.mid(1, text.size() - 2);
    QHostAddress address;
    if (text.isEmpty() || !address.setAddress(QString::fromLatin1(text)))
        return std::nullopt;
    return address;
}

// IPv4 peers of a dual-stack listener come as ::ffff:a.b.c.d.
QHostAddress plain(const QHostAddress& address) {
    bool isV4 = false;
    // A v4-mapped address such as ::ffff:a.b.c.d comes back as plain a.b.c.d. This lets IPv4 proxy
    // subnets match peers from a dual-stack listener.
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4) : address;
}

bool trusted(const QHostAddress& address, const QList<Subnet>& proxies) {
    return std::any_of(proxies.begin(), proxies.end(),
                       [&](const Subnet& subnet) { return address.isInSubnet(subnet); });
}

} // namespace

QJsonObject RequestContext::jsonObject() const {
    // Checked before parsing, so an empty body gets its own message rather than the parse error.
    if (m_body.trimmed().isEmpty())
        throw HttpError::badRequest(QStringLiteral("A JSON object body is required."));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(m_body, &error);
    if (error.error != QJsonParseError::NoError)
        throw HttpError::badRequest(QStringLiteral("The body is not valid JSON."));
    if (!document.isObject())
        throw HttpError::badRequest(QStringLiteral("The body must be a JSON object."));
    const QJsonObject object = document.object();
    if (!validText(object))
        throw HttpError::badRequest(
            QStringLiteral("Text in the body holds a lone surrogate (\\uD800 to \\uDFFF "
                           "without its pair); it cannot be stored as it was sent."));
    return object;
}

QHostAddress clientAddress(const QHostAddress& peer, const QByteArray& forwardedFor,
                           const QList<Subnet>& trustedProxies) {
    QHostAddress client = plain(peer);
    // With no proxies configured, or a peer outside every listed subnet, X-Forwarded-For is
    // ignored altogether.
    if (trustedProxies.isEmpty() || !trusted(client, trustedProxies))
        return client;
    const QList<QByteArray> hops = forwardedFor.split(',');
    // Consider peer P in a proxy subnet and the header "C, Q". Reading from the right, Q is
    // checked first; if Q is also in a proxy subnet, the walk goes on to C. C is returned when it
    // is outside them. If every hop matches a proxy subnet, the leftmost hop is returned.
    for (auto it = hops.crbegin(); it != hops.crend(); ++it) {
        const auto hop = parseAddress(*it);
        // A malformed hop stops the walk and returns the last address reached, which may be a
        // proxy's.
        if (!hop)
            return client;
        client = plain(*hop);
        if (!trusted(client, trustedProxies))
            return client;
    }
    return client;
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
    // The NaN default covers every non-number, so the isfinite test fails along with isDouble. For
    // example, 3.5 fails the trunc test, while 1e300 passes these tests and is then refused by the
    // range check.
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
    // The shape check accepts exactly four, two and two ASCII digits with dashes between them.
    // QDate then refuses days that do not exist, such as the thirtieth of February.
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
