/*
 * Browser sign-in through a one-shot loopback HTTP server. signInWithBrowser listens on a free
 * local port and opens the sign-in page with that port, a random state and the device id in its
 * query. HandOverServer accepts the first request whose token is non-empty and whose state
 * matches; it stores the token and emits accepted, which ends the wait. If no such request arrives
 * before the timeout, the result is empty.
 */
#include "auth/browser_sign_in.h"

#include <QAbstractHttpServer>
#include <QCoro/QCoroSignal>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

namespace plodwise {
namespace {

// Answers the page's hand-over; the first request with a token and the right state wins.
class HandOverServer final : public QAbstractHttpServer {
    Q_OBJECT

public:
    explicit HandOverServer(QString state)
        : m_state(std::move(state)) {}

    const std::optional<QString>& token() const { return m_token; }

    // Stops listening now; open connections go when the server is deleted.
    void stopListening() {
        for (QTcpServer* server : servers())
            server->close();
    }

signals:
    void accepted();

protected:
    // Each request is answered: 200 with the success page when it carries a non-empty token and
    // the matching state, otherwise 400 with an empty body. Returning true reports it as handled.
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
        const QUrlQuery query = request.query();
        const QString token = query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
        const bool ok =
            query.hasQueryItem(QStringLiteral("token")) && !token.isEmpty() &&
            query.hasQueryItem(QStringLiteral("state")) &&
            query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) == m_state;
        const QByteArray body = ok ? signInSuccessPage() : QByteArray();
        QHttpServerResponder responder = makeResponder(request, socket);
        responder.writeStatusLine(ok ? QHttpServerResponder::StatusCode::Ok
                                     : QHttpServerResponder::StatusCode::BadRequest);
        // The wildcard origin header lets a script on the sign-in page read this loopback answer.
        responder.writeHeader("Access-Control-Allow-Origin", "*");
        responder.writeHeader("Content-Type", "text/html; charset=utf-8");
        responder.writeHeader("Content-Length", QByteArray::number(body.size()));
        responder.writeBody(body);
        socket->flush();
        // A later valid request still gets the success page, but it neither replaces the first
        // token nor emits again.
        if (ok && !m_token) {
            m_token = token;
            emit accepted();
        }
        return true;
    }

    void missingHandler(const QHttpServerRequest&, QTcpSocket*) override {}

private:
    QString m_state;
    std::optional<QString> m_token;
};

} // namespace

// Draws 24 characters, each one of 16 hex digits picked by the system generator; bounded(16)
// yields 0 to 15, so the string's terminating NUL is never picked.
QString randomSignInState() {
    static const char digits[] = "0123456789abcdef";
    QString state;
    state.reserve(24);
    for (int i = 0; i < 24; ++i)
        state.append(QLatin1Char(digits[QRandomGenerator::system()->bounded(16)]));
    return state;
}

QByteArray signInSuccessPage() {
    return QByteArrayLiteral(
        "<html><body style=\"background:#0a0d14;color:#4ade80;font-family:Segoe UI,sans-serif;"
        "text-align:center;padding-top:48px\"><h2>Signed in &#10003;</h2>"
        "<p style=\"color:#94a3b8\">You can close this tab and return to Plodwise.</p>"
        "</body></html>");
}

QCoro::Task<std::optional<QString>> signInWithBrowser(QString deviceId, QUrl signInPage,
                                                      UrlOpener& opener,
                                                      std::chrono::milliseconds timeout) {
    const QString state = randomSignInState();
    // Deleted later, not here: the wait may end inside one of its own request handlers.
    // Deleting it takes its sockets along, which drops any connection still open.
    std::unique_ptr<HandOverServer, void (*)(HandOverServer*)> server(new HandOverServer(state),
                                                                      [](HandOverServer* s) {
                                                                          s->stopListening();
                                                                          s->deleteLater();
                                                                      });
    // Port 0 asks the system for any free port. listen returns 0 on failure, which throws here;
    // the deleter still stops and schedules deletion of the server.
    const quint16 port = server->listen(QHostAddress::LocalHost, 0);
    if (port == 0)
        throw BrowserSignInError("could not listen on the loopback interface");

    QUrl page = signInPage;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("desktop_auth"), QString::number(port));
    query.addQueryItem(QStringLiteral("state"), state);
    query.addQueryItem(QStringLiteral("did"), QString::fromUtf8(QUrl::toPercentEncoding(deviceId)));
    page.setQuery(query);
    // If no browser opens, the wait simply runs out.
    opener.open(page);

    // A token that is already held needs no wait. Otherwise the await ends on accepted or when the
    // timeout runs out, and the token is read either way, empty when none came.
    if (!server->token())
        co_await qCoro(server.get(), &HandOverServer::accepted, timeout);
    co_return server->token();
}

} // namespace plodwise

#include "browser_sign_in.moc"
