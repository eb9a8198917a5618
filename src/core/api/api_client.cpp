/*
 * Sends the HTTP requests of a session. send() counts each one in the process-wide RequestTally
 * and has prepare() build the request with the stored token and identifying headers. It then
 * starts the reply on the QNetworkAccessManager and awaits its finished signal while
 * ReplyDeadlines watches the connect and receive time-outs. answerOf() sorts the outcome:
 * time-outs, network-layer errors, missing statuses and statuses of 500 or more are thrown as
 * TransportError, and any other answer is returned with its body decoded by decodeBody().
 */
#include "api/api_client.h"

#include "platform/os_info.h"

#include <QCoro/QCoroSignal>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

namespace plodwise {
namespace {

// Deleter for the reply's unique_ptr. It uses deleteLater rather than delete, because the
// coroutine resumes from the reply's own finished signal and may end while that emission is still
// running.
struct DeleteLater {
    void operator()(QObject* o) const { o->deleteLater(); }
};

// Empty or whitespace-only bodies become null. Example: body 7 parses as [7] and yields 7. Body
// a,b fails to parse and comes back as the string "a,b". Body 1,2 parses to a two-element array,
// so the size check rejects it and the raw text is returned.
QJsonValue decodeBody(const QByteArray& bytes) {
    if (bytes.trimmed().isEmpty())
        return QJsonValue(QJsonValue::Null);
    QJsonParseError error{};
    // Wrapped in an array so that scalar answers ("7", "\"ok\"") decode too.
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray("[") + bytes + QByteArray("]"), &error);
    if (error.error == QJsonParseError::NoError && doc.array().size() == 1)
        return doc.array().first();
    return QString::fromUtf8(bytes);
}

// Reply errors that come from the network layer rather than from an HTTP status.
bool isTransportLevel(QNetworkReply::NetworkError e) {
    // Relies on Qt's numbering of NetworkError. Codes from ContentAccessDenied upward (content,
    // protocol and server errors) are left to the status check in answerOf.
    return e > QNetworkReply::NoError && e < QNetworkReply::ContentAccessDenied;
}

// The time-outs of one reply: a connect time-out until the request is on its way, then a
// receive time-out that every arriving byte restarts.
class ReplyDeadlines {
public:
    using Kind = TransportError::Kind;

    // Lives on the stack of send(). The reply connections use m_receiveTimer as their context, so
    // they are dropped when this object is destroyed.
    ReplyDeadlines(QNetworkReply* reply, const ApiClient::Timeouts& timeouts)
        : m_reply(reply)
        , m_receive(timeouts.receive) {
        m_connectTimer.setSingleShot(true);
        m_receiveTimer.setSingleShot(true);
        QObject::connect(&m_connectTimer, &QTimer::timeout,
                         [this] { expire(Kind::connectTimeout); });
        QObject::connect(&m_receiveTimer, &QTimer::timeout,
                         [this] { expire(Kind::receiveTimeout); });
        // Once the request is fully sent, the connect deadline ends and the receive deadline
        // starts. Headers and each chunk of data restart it, so with a 20 s receive time-out a
        // reply that sends something every 10 s never expires.
        QObject::connect(reply, &QNetworkReply::requestSent, &m_receiveTimer, [this] {
            m_connectTimer.stop();
            m_receiveTimer.start(m_receive);
        });
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &m_receiveTimer,
                         [this] { m_receiveTimer.start(m_receive); });
        QObject::connect(reply, &QNetworkReply::readyRead, &m_receiveTimer,
                         [this] { m_receiveTimer.start(m_receive); });
        // Started only after the connections exist; it covers everything up to requestSent.
        m_connectTimer.start(timeouts.connect);
    }
    ReplyDeadlines(const ReplyDeadlines&) = delete;
    ReplyDeadlines& operator=(const ReplyDeadlines&) = delete;

    // Which time-out ended the reply, if one did; no time-out runs afterwards.
    std::optional<Kind> stop() {
        m_connectTimer.stop();
        m_receiveTimer.stop();
        return m_expired;
    }

private:
    // Aborting is deferred to the event loop: abort() finishes the reply at once, which would
    // resume the waiting coroutine inside the timer's own signal.
    void expire(Kind kind) {
        // Recorded before aborting, so stop() reports the time-out rather than the
        // OperationCanceledError that the abort produces.
        m_expired = kind;
        // The reply is the context object and the QPointer is checked, so nothing runs if the
        // reply was deleted in the meantime.
        QTimer::singleShot(0, m_reply.data(), [reply = m_reply] {
            if (reply)
                reply->abort();
        });
    }

    QPointer<QNetworkReply> m_reply;
    std::chrono::milliseconds m_receive;
    QTimer m_connectTimer;
    QTimer m_receiveTimer;
    std::optional<Kind> m_expired;
};

// The status rule: an answer below 500 is delivered, everything else is a transport failure.
ApiResponse answerOf(QNetworkReply& reply, std::optional<TransportError::Kind> timedOut) {
    using K = TransportError::Kind;
    // Checked first, because an expired deadline leaves the reply with a cancel error that would
    // otherwise be reported.
    if (timedOut)
        throw TransportError(*timedOut, *timedOut == K::connectTimeout
                                            ? QStringLiteral("connecting took too long")
                                            : QStringLiteral("the server took too long to answer"));
    const QNetworkReply::NetworkError error = reply.error();
    if (isTransportLevel(error))
        throw transportErrorOf(reply);
    // With no status attribute there was no HTTP answer. A remaining non-network error is
    // described by transportErrorOf; otherwise the answer is malformed.
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        if (error != QNetworkReply::NoError)
            throw transportErrorOf(reply);
        throw TransportError(K::badResponse, QStringLiteral("answer without a status"));
    }
    // Statuses below 500, 4xx refusals included, are returned for the caller to judge.
    ApiResponse response{status.toInt(), decodeBody(reply.readAll())};
    // The status and decoded body travel in the error, so callers can still read the server's
    // message.
    if (response.status >= 500)
        throw TransportError(K::badResponse, QStringLiteral("server error %1").arg(response.status),
                             false, response.status, response.body);
    return response;
}

} // namespace

RequestTally& RequestTally::instance() {
    static RequestTally tally;
    return tally;
}

RequestTally::Counted::~Counted() {
    RequestTally& tally = instance();
    --tally.m_inFlight;
    emit tally.requestEnded();
}

bool mayCarryToken(const QUrl& url) {
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        return true;
    const QString host = url.host();
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           QHostAddress(host).isLoopback();
}

ApiClient::ApiClient(LocalStore store, DeploymentSettings settings, Timeouts timeouts)
    : m_store(std::move(store))
    , m_settings(std::move(settings))
    , m_timeouts(timeouts) {
    // send() owns each reply through its unique_ptr, so automatic deletion would free it behind
    // that holder.
    m_http.setAutoDeleteReplies(false);
}

ApiClient::ApiClient(LocalStore store, DeploymentSettings settings)
    : ApiClient(std::move(store), std::move(settings), Timeouts{}) {}

QUrl ApiClient::urlFor(const QString& path) const {
    QString base = m_settings.apiBaseUrl.toString(QUrl::FullyEncoded);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return QUrl(base + path, QUrl::StrictMode);
}

QCoro::Task<QNetworkRequest> ApiClient::prepare(QUrl url) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // Read now, so a request made right after a sign-in carries the new token.
    const std::optional<QString> token = co_await m_store.getToken();
    // An empty stored token sends no Authorization header at all, the same as having no token.
    if (token && !token->isEmpty()) {
        // Throws before any request exists, so the token is never put on a plain-http request to a
        // remote host.
        if (!mayCarryToken(url))
            throw TransportError(TransportError::Kind::unknown,
                                 QStringLiteral("refusing to send the sign-in token unencrypted "
                                                "to %1")
                                     .arg(url.host()));
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    }
    // These headers go on every request, signed in or not.
    request.setRawHeader("X-Device-Id", m_store.deviceId().toUtf8());
    request.setRawHeader("X-Plodwise-Client", m_settings.clientKind.toUtf8());
    request.setRawHeader("X-Plodwise-Desktop-Key", m_settings.desktopKey.toUtf8());
    request.setRawHeader("X-Plodwise-OS", osName().toUtf8());
    request.setRawHeader("X-Plodwise-OS-Version", osVersion().toUtf8());
    co_return request;
}

QCoro::Task<ApiResponse> ApiClient::send(QByteArray method, QString path,
                                         std::optional<QJsonObject> body) {
    // Declared first, so the tally covers the whole call, token read included, and drops again on
    // every exit, whether thrown or returned.
    const RequestTally::Counted counted;
    const QNetworkRequest request = co_await prepare(urlFor(path));
    std::unique_ptr<QNetworkReply, DeleteLater> reply(
        body ? m_http.sendCustomRequest(request, method,
                                        QJsonDocument(*body).toJson(QJsonDocument::Compact))
             : m_http.sendCustomRequest(request, method));
    // Declared after `reply`, so it is destroyed first, while the reply it watches is still alive.
    ReplyDeadlines deadlines(reply.get(), m_timeouts);
    // A reply can already be finished here, and its finished signal would then never arrive.
    if (!reply->isFinished())
        co_await qCoro(reply.get(), &QNetworkReply::finished);
    // The timers are stopped before the reply is examined, so no abort can land while answerOf
    // reads it.
    const std::optional<TransportError::Kind> timedOut = deadlines.stop();
    co_return answerOf(*reply, timedOut);
}

} // namespace plodwise
