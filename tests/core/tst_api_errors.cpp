/*
 * Checks how failures are sorted and shown by code that ApiClient and UpdaterService share.
 * QNetworkReply errors become TransportError kinds, and isNetworkFailure, isTransientFailure and
 * errorText read any captured exception_ptr. The file also covers mayCarryToken,
 * detectWindowsOsVersion, the text and retry hint of ApiException, and how DeploymentSettings
 * reads its file. Most slots are tables: the _data method adds rows, and the slot of the same name
 * fetches each row with QFETCH and compares one helper call. Only the proxy slot sends real
 * requests, through a local server that closes every connection.
 */
#include "api/api_client.h"
#include "api_fixture.h"
#include "platform/os_info.h"
#include "updater/updater_service.h"

#include <QFile>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace plodwise;
using Kind = TransportError::Kind;

namespace {

// A reply that failed as the network layer says; nothing is read from it.
class FailedReply : public QNetworkReply {
public:
    // Sets the error before opening, so transportErrorOf sees an open reply that has already
    // failed. readData returns -1, so no body can be read, and abort does nothing because nothing
    // is in flight.
    explicit FailedReply(QNetworkReply::NetworkError error) {
        setError(error, QStringLiteral("failed"));
        open(QIODevice::ReadOnly);
    }
    void abort() override {}

protected:
    qint64 readData(char*, qint64) override { return -1; }
};


} // namespace

class ApiErrorsTest : public QObject {
    Q_OBJECT

private slots:
    // The API client and the updater read failures alike: a proxy that cannot be reached is
    // no connection (the check-off waits in the queue), not an unknown failure.
    void replyFailuresMapToTheirKind_data() {
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("kind");
        // Whether the mapped error must report a socket cause: true for refusals, lookups, proxy
        // failures and time-outs, false for TLS, cancel and protocol failures.
        QTest::addColumn<bool>("socket");
        using R = QNetworkReply;
        QTest::newRow("refused") << int(R::ConnectionRefusedError) << int(Kind::connectionError)
                                 << true;
        QTest::newRow("host not found")
            << int(R::HostNotFoundError) << int(Kind::connectionError) << true;
        QTest::newRow("proxy refused")
            << int(R::ProxyConnectionRefusedError) << int(Kind::connectionError) << true;
        QTest::newRow("proxy closed")
            << int(R::ProxyConnectionClosedError) << int(Kind::connectionError) << true;
        QTest::newRow("proxy not found")
            << int(R::ProxyNotFoundError) << int(Kind::connectionError) << true;
        QTest::newRow("time-out") << int(R::TimeoutError) << int(Kind::receiveTimeout) << true;
        QTest::newRow("proxy time-out")
            << int(R::ProxyTimeoutError) << int(Kind::receiveTimeout) << true;
        QTest::newRow("tls") << int(R::SslHandshakeFailedError) << int(Kind::badCertificate)
                             << false;
        QTest::newRow("cancelled")
            << int(R::OperationCanceledError) << int(Kind::cancelled) << false;
        QTest::newRow("protocol") << int(R::ProtocolFailure) << int(Kind::unknown) << false;
    }
    void replyFailuresMapToTheirKind() {
        QFETCH(int, error);
        QFETCH(int, kind);
        QFETCH(bool, socket);
        // Built on the stack with no network manager; only the error code set in its constructor
        // reaches transportErrorOf.
        const FailedReply reply{QNetworkReply::NetworkError(error)};
        const TransportError e = transportErrorOf(reply);
        QCOMPARE(int(e.kind()), kind);
        QCOMPARE(e.hasSocketCause(), socket);
    }

    // The same through the clients themselves, each request sent through a proxy that hangs up
    // at once: the updater as well as the API client reports no connection.
    void proxyThatHangsUpIsNoConnection_data() {
        QTest::addColumn<QString>("client");
        QTest::newRow("api client") << "api client";
        QTest::newRow("updater") << "updater";
    }
    void proxyThatHangsUpIsNoConnection() {
        QFETCH(QString, client);
        // Listens on a loopback port the OS picks and closes each connection at once, so any
        // request sent through it ends without an answer.
        QTcpServer proxy;
        QVERIFY(proxy.listen(QHostAddress::LocalHost));
        connect(&proxy, &QTcpServer::newConnection, &proxy, [&proxy] {
            // Drains every pending socket, since one newConnection signal can stand for several
            // connections; deleteLater frees each socket after the handler returns.
            while (QTcpSocket* socket = proxy.nextPendingConnection()) {
                socket->close();
                socket->deleteLater();
            }
        });
        // The application proxy applies to every network request in the process. The scope guard
        // below resets it to NoProxy when the slot ends, even when a QVERIFY returns early, so
        // later slots connect directly.
        QNetworkProxy::setApplicationProxy(QNetworkProxy(
            QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.serverPort()));
        const auto noProxy = qScopeGuard(
            [] { QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy)); });
        QTemporaryDir dir;
        std::exception_ptr failure;
        // The updater needs only a manifest URL and a temporary root. The API client needs a
        // LocalStore, so the store is pointed into the temporary directory with a fake secret
        // store rather than at the user's files.
        if (client == "updater") {
            UpdaterService::Config config;
            config.manifestUrl =
                QUrl(QStringLiteral("https://updates.example.invalid/latest.json"));
            config.tempRoot = dir.path();
            UpdaterService service(config);
            failure = failureOf(service.check(QStringLiteral("1.0.0")));
        } else {
            LocalStore::configure({{dir.filePath("preferences.json"), dir.filePath("Plodwise")},
                                   std::make_shared<FakeSecretStore>()});
            DeploymentSettings settings;
            settings.apiBaseUrl = QUrl(QStringLiteral("https://api.example.invalid/api"));
            ApiClient api(LocalStore::open(), settings);
            failure = failureOf(api.get(QStringLiteral("/tasks")));
        }
        QVERIFY(failure);
        // The failure must be a TransportError of kind connectionError with a socket cause; any
        // other exception fails the slot.
        try {
            std::rethrow_exception(failure);
        } catch (const TransportError& e) {
            QCOMPARE(int(e.kind()), int(Kind::connectionError));
            QVERIFY(e.hasSocketCause());
        } catch (...) {
            QFAIL("not a transport failure");
        }
        QVERIFY(isNetworkFailure(failure));
    }

    // Time-outs and connection errors count as network failures. Unknown counts only with a socket
    // cause, and an ApiException only when its last argument is true; a null exception_ptr counts
    // as none.
    void isNetworkFailureDrawsTheLine_data() {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<bool>("network");
        // Builds a TransportError with the given kind, the message x and the socket flag, captured
        // as an exception_ptr just as the helpers receive it.
        const auto t = [](Kind k, bool socket = false) {
            return std::make_exception_ptr(TransportError(k, "x", socket));
        };
        QTest::newRow("connect time-out") << t(Kind::connectTimeout) << true;
        QTest::newRow("send time-out") << t(Kind::sendTimeout) << true;
        QTest::newRow("receive time-out") << t(Kind::receiveTimeout) << true;
        QTest::newRow("connection error") << t(Kind::connectionError) << true;
        QTest::newRow("unknown with socket cause") << t(Kind::unknown, true) << true;
        QTest::newRow("unknown") << t(Kind::unknown) << false;
        QTest::newRow("bad certificate") << t(Kind::badCertificate) << false;
        QTest::newRow("bad response") << t(Kind::badResponse) << false;
        QTest::newRow("cancelled") << t(Kind::cancelled) << false;
        QTest::newRow("api network")
            << std::make_exception_ptr(ApiException(std::nullopt, "x", std::nullopt, true)) << true;
        QTest::newRow("api refused") << std::make_exception_ptr(ApiException(404, "x")) << false;
        QTest::newRow("parse") << std::make_exception_ptr(ParseError("id", "x")) << false;
        QTest::newRow("other") << std::make_exception_ptr(std::runtime_error("x")) << false;
        QTest::newRow("nothing") << std::exception_ptr() << false;
    }
    void isNetworkFailureDrawsTheLine() {
        QFETCH(std::exception_ptr, error);
        QFETCH(bool, network);
        QCOMPARE(isNetworkFailure(error), network);
    }

    // Only a definite refusal undoes a kept change; anything that says nothing against the
    // change itself keeps it queued.
    void transientFailuresKeepTheChange_data() {
        // Every TransportError here is transient, even a bad certificate or an answer without a
        // status. Of the refusals, 401, 408, 429 and 500 stay transient, while 400, 403, 404 and
        // 409 undo the change, as do a ParseError, any other exception and a null pointer.
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<bool>("transient");
        // Builds a TransportError with no socket cause and an optional HTTP status, as a bad
        // response would carry.
        const auto t = [](Kind k, std::optional<int> status = std::nullopt) {
            return std::make_exception_ptr(TransportError(k, "x", false, status));
        };
        const auto refused = [](int status) {
            return std::make_exception_ptr(ApiException(status, "x"));
        };
        QTest::newRow("connection error") << t(Kind::connectionError) << true;
        QTest::newRow("503 answer") << t(Kind::badResponse, 503) << true;
        QTest::newRow("answer without status") << t(Kind::badResponse) << true;
        QTest::newRow("bad certificate") << t(Kind::badCertificate) << true;
        QTest::newRow("cancelled") << t(Kind::cancelled) << true;
        QTest::newRow("api network")
            << std::make_exception_ptr(ApiException(std::nullopt, "x", std::nullopt, true)) << true;
        QTest::newRow("api 500") << refused(500) << true;
        QTest::newRow("408") << refused(408) << true;
        QTest::newRow("429") << refused(429) << true;
        QTest::newRow("401") << refused(401) << true;
        QTest::newRow("400") << refused(400) << false;
        QTest::newRow("403") << refused(403) << false;
        QTest::newRow("404") << refused(404) << false;
        QTest::newRow("409") << refused(409) << false;
        QTest::newRow("parse") << std::make_exception_ptr(ParseError("id", "x")) << false;
        QTest::newRow("other") << std::make_exception_ptr(std::runtime_error("x")) << false;
        QTest::newRow("nothing") << std::exception_ptr() << false;
    }
    void transientFailuresKeepTheChange() {
        QFETCH(std::exception_ptr, error);
        QFETCH(bool, transient);
        QCOMPARE(isTransientFailure(error), transient);
    }

    // errorText shows an ApiException as its toString and a TransportError as its own message. A
    // ParseError becomes the quoted field, a colon and the message, a thrown non-exception becomes
    // unknown error, and no exception gives an empty string.
    void errorTextForTheUser_data() {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("text");
        QTest::newRow("refused") << std::make_exception_ptr(ApiException(401, "me failed"))
                                 << "ApiException(401): me failed";
        QTest::newRow("no answer") << std::make_exception_ptr(ApiException(
                                          std::nullopt, "Network error", std::nullopt, true))
                                   << "ApiException(null): Network error";
        QTest::newRow("server error") << std::make_exception_ptr(TransportError(
                                             Kind::badResponse, "server error 503", false, 503))
                                      << "server error 503";
        QTest::newRow("wrong shape")
            << std::make_exception_ptr(ParseError("id", "missing")) << "\"id\": missing";
        QTest::newRow("not an exception") << std::make_exception_ptr(7) << "unknown error";
        QTest::newRow("nothing") << std::exception_ptr() << "";
    }
    void errorTextForTheUser() {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, text);
        QCOMPARE(errorText(error), text);
    }

    // https may always carry the token, but plain http only to loopback: the whole 127 range, ::1
    // and localhost in any case. A LAN address is refused, as is a host name that merely begins
    // with 127.0.0.1.
    void mayCarryToken_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://api.example.com/api" << true;
        QTest::newRow("loopback v4") << "http://127.0.0.1:8787/api" << true;
        QTest::newRow("loopback range") << "http://127.1.2.3/api" << true;
        QTest::newRow("loopback v6") << "http://[::1]:8787/api" << true;
        QTest::newRow("localhost") << "http://LocalHost/api" << true;
        QTest::newRow("lan") << "http://192.168.1.5/api" << false;
        QTest::newRow("lookalike") << "http://127.0.0.1.example.com/api" << false;
    }
    void mayCarryToken() {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(plodwise::mayCarryToken(QUrl(url)), allowed);
    }

    // The label is 11 from build 22000 up and 10 below it, whatever product name the text gives; a
    // number too large for an integer still gives 11. Text with no digits comes back as it is, cut
    // to 32 characters. Windows 0 also comes back unchanged, so a zero does not yield 10.
    void windowsVersionLabel_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        QTest::newRow("build 22000") << "Windows 10 Pro 10.0 (Build 22000)"
                                     << "11";
        QTest::newRow("build 22631") << "\"Windows 11 Home\" 10.0 (Build 22631)"
                                     << "11";
        QTest::newRow("build 21999") << "Windows 10 Pro 10.0 (Build 21999)"
                                     << "10";
        QTest::newRow("small number") << "Windows 7"
                                      << "10";
        QTest::newRow("huge number") << "build 999999999999999999999999"
                                     << "11";
        QTest::newRow("no digits long") << QString(40, 'x') << QString(32, 'x');
        QTest::newRow("no digits short") << "Windows"
                                         << "Windows";
        QTest::newRow("zero") << "Windows 0"
                              << "Windows 0";
    }
    void windowsVersionLabel() {
        QFETCH(QString, text);
        QFETCH(QString, label);
        QCOMPARE(detectWindowsOsVersion(text), label);
    }

    // toString and what() agree: ApiException, then the status in brackets or null when there is
    // none, a colon and the message.
    void apiExceptionText() {
        QCOMPARE(ApiException(404, "delete failed: x").toString(),
                 QStringLiteral("ApiException(404): delete failed: x"));
        QCOMPARE(ApiException(std::nullopt, "Network error").toString(),
                 QStringLiteral("ApiException(null): Network error"));
        QCOMPARE(QString::fromUtf8(ApiException(401, "no").what()),
                 QStringLiteral("ApiException(401): no"));
    }

    // The retry hint comes only from a numeric retryAfterSeconds member, cut down to whole
    // seconds, so 59.7 gives 59. A missing body, a missing member or a string value gives no hint.
    void retryAfterSeconds_data() {
        QTest::addColumn<std::optional<QJsonObject>>("body");
        QTest::addColumn<std::optional<qint64>>("seconds");
        using B = std::optional<QJsonObject>;
        using S = std::optional<qint64>;
        QTest::newRow("no body") << B() << S();
        QTest::newRow("no member") << B(QJsonObject{{"message", "x"}}) << S();
        QTest::newRow("string") << B(QJsonObject{{"retryAfterSeconds", "60"}}) << S();
        QTest::newRow("fraction") << B(QJsonObject{{"retryAfterSeconds", 59.7}}) << S(59);
        QTest::newRow("whole") << B(QJsonObject{{"retryAfterSeconds", 60}}) << S(60);
    }
    void retryAfterSeconds() {
        QFETCH(std::optional<QJsonObject>, body);
        QFETCH(std::optional<qint64>, seconds);
        QCOMPARE(ApiException(429, "x", body).retryAfterSeconds(), seconds);
    }

    // A missing file yields the defaults, with the loopback base URL on port 8787. A written file
    // replaces only members of the right type that parse: desktopKey given as a number and webSite
    // given as text that is not a URL both keep their defaults.
    void deploymentSettingsFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath("plodwise.json");
        QCOMPARE(DeploymentSettings::fromFile(path).apiBaseUrl, QUrl("http://127.0.0.1:8787/api"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Written out by hand: the meta-object compiler misreads "//" inside raw strings.
        file.write("{\"apiBaseUrl\": \"https://api.example.com/api\", \"desktopKey\": 5,"
                   " \"clientKind\": \"desktop-beta\", \"webSite\": \"not a url\"}");
        file.close();
        const DeploymentSettings s = DeploymentSettings::fromFile(path);
        QCOMPARE(s.apiBaseUrl, QUrl("https://api.example.com/api"));
        QCOMPARE(s.clientKind, QStringLiteral("desktop-beta"));
        QCOMPARE(s.desktopKey, DeploymentSettings().desktopKey); // wrong type keeps default
        QCOMPARE(s.webSite, DeploymentSettings().webSite);
    }

    // The sign-in dialog offers a browser sign-in only where the deployment names one.
    void browserSignInSetting_data() {
        // Only the exact string google offers browser sign-in; an absent member, an empty or
        // differently cased string, or a non-string value offers none.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<BrowserSignIn>("offered");
        QTest::newRow("absent") << QByteArray("{}") << BrowserSignIn::none;
        QTest::newRow("empty") << QByteArray(R"({"browserSignIn": ""})") << BrowserSignIn::none;
        QTest::newRow("google") << QByteArray(R"({"browserSignIn": "google"})")
                                << BrowserSignIn::google;
        QTest::newRow("unknown") << QByteArray(R"({"browserSignIn": "Google"})")
                                 << BrowserSignIn::none;
        QTest::newRow("not a string")
            << QByteArray(R"({"browserSignIn": true})") << BrowserSignIn::none;
    }
    void browserSignInSetting() {
        QFETCH(QByteArray, json);
        QFETCH(BrowserSignIn, offered);
        QTemporaryDir dir;
        QFile file(dir.filePath("plodwise.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(json);
        file.close();
        QCOMPARE(DeploymentSettings::fromFile(file.fileName()).browserSignIn, offered);
    }
};

// Runs the slots without a GUI, under a QCoreApplication whose event loop the proxy slot needs.
QTEST_GUILESS_MAIN(ApiErrorsTest)
#include "tst_api_errors.moc"
