/*
 * Tests signInWithBrowser, which opens a page through a UrlOpener and then waits on a loopback
 * port for a request that carries a token and the matching state. RecordingOpener stores the URL
 * instead of opening a browser. The tests read the port (desktop_auth), the state and the device
 * id (did) from its query, then act as the browser with fetch() and probe the port with accepts().
 * The slots cover the state format, which hand-overs are refused, the first token winning, timeout
 * with closing of the port, and two calls running side by side.
 */
#include "auth/browser_sign_in.h"
#include "await.h"

#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>

using namespace plodwise;
using namespace std::chrono_literals;

namespace {

// Stands in for the browser: remembers the page it was asked to open.
struct RecordingOpener final : UrlOpener {
    QUrl opened;
    bool open(const QUrl& url) override {
        opened = url;
        return true;
    }
};

struct Answer {
    int status = 0;
    QByteArray allowOrigin;
    QByteArray contentType;
    QByteArray body;
};

// Returns a zeroed Answer (status 0) if the reply has not finished within 5 s, so a hung listener
// fails the status comparisons instead of blocking the test. The unique_ptr deletes the reply.
Answer fetch(QNetworkAccessManager& http, const QUrl& url) {
    std::unique_ptr<QNetworkReply> reply(http.get(QNetworkRequest(url)));
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 5000))
        return {};
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
            reply->rawHeader("Access-Control-Allow-Origin"), reply->rawHeader("Content-Type"),
            reply->readAll()};
}

// True when a TCP connection is made within 2 s. It is used to tell whether the sign-in port is
// listening.
bool accepts(const QHostAddress& address, quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(address, port);
    return socket.waitForConnected(2000);
}

} // namespace

class BrowserSignInTest : public QObject {
    Q_OBJECT

    QNetworkAccessManager m_http;

    // Builds the URL the browser would call back on. The path defaults to "/", but
    // firstAcceptableTokenWins shows that any path is accepted.
    static QUrl handOver(quint16 port, const QString& query, const QString& path = "/") {
        QUrl url(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path));
        url.setQuery(query);
        return url;
    }

private slots:
    // Two draws must each be exactly 24 lower-case hex digits and must differ.
    void stateIs24HexDigits() {
        static const QRegularExpression hex("^[0-9a-f]{24}$");
        const QString a = randomSignInState();
        const QString b = randomSignInState();
        QVERIFY2(hex.match(a).hasMatch(), qPrintable(a));
        QVERIFY(hex.match(b).hasMatch());
        QVERIFY(a != b);
    }

    void firstAcceptableTokenWins() {
        RecordingOpener browser;
        // The id contains &, =, a space, + and %, so reading it back fully decoded proves it was
        // percent-encoded into the query.
        const QString deviceId = QStringLiteral("dev&id=1 +%");
        auto signIn = signInWithBrowser(deviceId, QUrl("http://127.0.0.1:8787/connect.html?x=1"),
                                        browser, 10s);

        const QUrlQuery query(browser.opened);
        QCOMPARE(browser.opened.path(), QStringLiteral("/connect.html"));
        // Exactly three items, so the page's own "x=1" is replaced rather than kept, while the
        // path is kept.
        QCOMPARE(query.queryItems().size(), 3);
        const quint16 port = query.queryItemValue("desktop_auth").toUShort();
        const QString state = query.queryItemValue("state");
        QCOMPARE(query.queryItemValue("did", QUrl::FullyDecoded), deviceId);
        QVERIFY(port != 0);
        QVERIFY(accepts(QHostAddress::LocalHost, port));

        // It listens on the loopback interface only.
        for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
            if (!address.isLoopback() && address.protocol() == QAbstractSocket::IPv4Protocol)
                QVERIFY2(!accepts(address, port), qPrintable(address.toString()));
        }

        // The state comparison is case-sensitive: an upper-cased state is refused even though it
        // names the same hex digits.
        const QStringList refused = {
            "token=abc",                                // no state
            "state=" + state,                           // no token
            "token=&state=" + state,                    // empty token
            "token=abc&state=" + state.toUpper() + "X", // wrong state
            "token=abc&state=" + state.toUpper(),       // differs in case only
        };
        // Each refusal answers 400 with an open CORS header and an empty body, and the listener
        // stays up for the next request.
        for (const QString& q : refused) {
            const Answer a = fetch(m_http, handOver(port, q));
            QCOMPARE(a.status, 400);
            QCOMPARE(a.allowOrigin, QByteArray("*"));
            QVERIFY(a.body.isEmpty());
        }

        // The accepted hand-over uses an unrelated path, and the answer is the shared success page
        // served as UTF-8 HTML.
        const Answer ok = fetch(m_http, handOver(port, "token=tok-1&state=" + state, "/any/path"));
        QCOMPARE(ok.status, 200);
        QCOMPARE(ok.allowOrigin, QByteArray("*"));
        QCOMPARE(ok.contentType, QByteArray("text/html; charset=utf-8"));
        QCOMPARE(ok.body, signInSuccessPage());
        QVERIFY(ok.body.contains("<h2>Signed in &#10003;</h2>"));

        // The awaited task yields the token. The port then closes, which is polled because closing
        // may happen after the result is delivered.
        QCOMPARE(testing::await(std::move(signIn)), std::optional<QString>("tok-1"));
        QVERIFY(QTest::qWaitFor([&] { return !accepts(QHostAddress::LocalHost, port); }));
    }

    void laterAcceptableRequestChangesNothing() {
        RecordingOpener browser;
        auto signIn =
            signInWithBrowser("dev", QUrl("http://127.0.0.1:8787/connect.html"), browser, 10s);
        const QUrlQuery query(browser.opened);
        const quint16 port = query.queryItemValue("desktop_auth").toUShort();
        const QString state = query.queryItemValue("state");
        // Two hand-overs on one connection each, arriving together.
        std::unique_ptr<QNetworkReply> first(
            m_http.get(QNetworkRequest(handOver(port, "token=first&state=" + state))));
        std::unique_ptr<QNetworkReply> second(
            m_http.get(QNetworkRequest(handOver(port, "token=second&state=" + state))));
        QCOMPARE(testing::await(std::move(signIn)), std::optional<QString>("first"));
    }

    void timeOutGivesNothingAndClosesThePort() {
        RecordingOpener browser;
        auto signIn =
            signInWithBrowser("dev", QUrl("http://127.0.0.1:8787/connect.html"), browser, 300ms);
        const quint16 port = QUrlQuery(browser.opened).queryItemValue("desktop_auth").toUShort();
        // Opened and left without a request, to show the timeout also drops connections still
        // waiting.
        QTcpSocket idle; // a connection that is still open when the wait ends
        idle.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(idle.waitForConnected(2000));
        // After 300 ms with no hand-over, the task yields an empty optional rather than throwing.
        QCOMPARE(testing::await(std::move(signIn)), std::optional<QString>());
        QVERIFY(QTest::qWaitFor([&] { return idle.state() == QAbstractSocket::UnconnectedState; },
                                2000));
        QVERIFY(!accepts(QHostAddress::LocalHost, port));
    }

    // Two sign-ins running at once get their own port and state. The short timeouts let both end
    // with nothing before the slot returns.
    void twoCallsUseDifferentPortsAndStates() {
        RecordingOpener a;
        RecordingOpener b;
        auto first = signInWithBrowser("dev", QUrl("http://127.0.0.1/connect.html"), a, 100ms);
        auto second = signInWithBrowser("dev", QUrl("http://127.0.0.1/connect.html"), b, 100ms);
        QVERIFY(QUrlQuery(a.opened).queryItemValue("desktop_auth") !=
                QUrlQuery(b.opened).queryItemValue("desktop_auth"));
        QVERIFY(QUrlQuery(a.opened).queryItemValue("state") !=
                QUrlQuery(b.opened).queryItemValue("state"));
        testing::await(std::move(first));
        testing::await(std::move(second));
    }
};

QTEST_GUILESS_MAIN(BrowserSignInTest)
#include "tst_browser_sign_in.moc"
