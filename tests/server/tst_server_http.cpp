// plodwise-server at the HTTP level: framing of answers, connection handling, the client
// address behind a proxy, and password work that must not hold up other requests.
#include "options.h"
#include "server_fixture.h"

#include <QSemaphore>
#include <QTcpSocket>
#include <QtTest>

using namespace testing;

namespace {

// A connection spoken to byte by byte; the server runs on this thread, so every wait runs
// the event loop (with a watchdog).
class RawConnection {
public:
    explicit RawConnection(quint16 port) { m_socket.connectToHost(QHostAddress::LocalHost, port); }

    bool connected() { return m_socket.waitForConnected(5000); }
    void send(const QByteArray& bytes) { m_socket.write(bytes); }
    // Hands what was sent to the system now.
    bool flush() { return m_socket.bytesToWrite() == 0 || m_socket.waitForBytesWritten(5000); }
    // What has arrived so far and was not read as an answer.
    const QByteArray& peek() {
        m_buffer += m_socket.readAll();
        return m_buffer;
    }

    // The next complete header block; its body (per Content-Length) unless `head`. Empty when
    // none came.
    QByteArray readAnswer(bool head = false) {
        qsizetype end = -1;
        qsizetype length = 0;
        const bool complete = QTest::qWaitFor(
            [&] {
                m_buffer += m_socket.readAll();
                end = m_buffer.indexOf("\r\n\r\n");
                if (end < 0)
                    return false;
                length = head ? 0 : contentLength(m_buffer.left(end));
                return m_buffer.size() >= end + 4 + length;
            },
            5000);
        if (!complete)
            return {};
        const QByteArray answer = m_buffer.left(end + 4 + length);
        m_buffer.remove(0, answer.size());
        return answer;
    }

    // Whether the server closed the connection (whatever it sent before is kept).
    bool waitForClose() {
        return QTest::qWaitFor(
            [&] {
                m_buffer += m_socket.readAll();
                return m_socket.state() == QAbstractSocket::UnconnectedState;
            },
            5000);
    }

    // Bytes that came after the last answer read.
    const QByteArray& rest() const { return m_buffer; }

    static qsizetype contentLength(const QByteArray& head) {
        const QByteArray lower = head.toLower();
        const qsizetype at = lower.indexOf("\r\ncontent-length:");
        if (at < 0)
            return 0;
        const qsizetype from = at + 17;
        const qsizetype to = lower.indexOf("\r\n", from);
        return lower.mid(from, to < 0 ? -1 : to - from).trimmed().toLongLong();
    }

private:
    QTcpSocket m_socket;
    QByteArray m_buffer;
};

QByteArray get(const QByteArray& path, const QByteArray& extra = {}) {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}

// Holds each password check or hash on its worker, before it runs, until the test lets it go:
// while held, the job has certainly not ended. A held worker gives up after a watchdog, so a
// test that fails before releasing does not hang the server's shutdown.
class PasswordGate {
public:
    explicit PasswordGate(ServerFixture& server)
        : m_state(std::make_shared<State>()) {
        server.server().setBeforePasswordWork([state = m_state] {
            state->entered.release();
            state->open.tryAcquire(1, 30000);
        });
    }
    ~PasswordGate() { m_state->open.release(1000); }

    // Runs the event loop until one more job has reached the gate.
    bool waitUntilHeld() {
        return QTest::qWaitFor([&] { return m_state->entered.tryAcquire(); }, 10000);
    }
    // Lets that many held (or later) jobs run.
    void release(int jobs = 1) { m_state->open.release(jobs); }

private:
    struct State {
        QSemaphore entered;
        QSemaphore open;
    };
    std::shared_ptr<State> m_state;
};

} // namespace

class TestServerHttp : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ServerFixture> m_server;
    ServerFixture& s() { return *m_server; }

private slots:
    void initTestCase() {
        m_server = std::make_unique<ServerFixture>(ServerFixture::testOptions(), nullptr);
    }
    void cleanupTestCase() { m_server.reset(); }

    // The answer to HEAD has headers only: a body would be read as the next answer.
    void headAnswersCarryNoBody_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("status");
        QTest::newRow("sign-in page") << QByteArray("/connect.html") << QByteArray("405");
        QTest::newRow("API route") << QByteArray("/api/tasks") << QByteArray("405");
        QTest::newRow("no such path") << QByteArray("/nowhere") << QByteArray("404");
    }

    void headAnswersCarryNoBody() {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, status);
        RawConnection c(s().port());
        QVERIFY(c.connected());
        c.send("HEAD " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        const QByteArray head = c.readAnswer(true);
        QVERIFY2(head.startsWith("HTTP/1.1 " + status), head);
        // The same connection answers the next request, and nothing stands in between.
        c.send(get("/connect.js"));
        const QByteArray next = c.readAnswer();
        QVERIFY2(next.startsWith("HTTP/1.1 200"), next);
        QVERIFY(next.contains("/api/auth/login"));
        QVERIFY(c.rest().isEmpty());
    }

    void connectionsCloseWhenAsked_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<bool>("closes");
        QTest::newRow("HTTP/1.1 keeps the connection") << get("/connect.js") << false;
        QTest::newRow("Connection: close") << get("/connect.js", "Connection: close\r\n") << true;
        QTest::newRow("Connection: Close among other tokens")
            << get("/connect.js", "Connection: TE, Close\r\n") << true;
        QTest::newRow("HTTP/1.0") << QByteArray("GET /connect.js HTTP/1.0\r\n\r\n") << true;
        QTest::newRow("HTTP/1.0 asking for keep-alive")
            << QByteArray("GET /connect.js HTTP/1.0\r\nConnection: keep-alive\r\n\r\n") << true;
        QTest::newRow("refused request with Connection: close")
            << get("/api/tasks", "Connection: close\r\n") << true;
    }

    void connectionsCloseWhenAsked() {
        QFETCH(QByteArray, request);
        QFETCH(bool, closes);
        RawConnection c(s().port());
        QVERIFY(c.connected());
        c.send(request);
        const QByteArray answer = c.readAnswer();
        QVERIFY2(answer.startsWith("HTTP/1.1 "), answer);
        if (closes) {
            QVERIFY2(answer.toLower().contains("\r\nconnection: close\r\n"), answer);
            QVERIFY(c.waitForClose());
            QVERIFY(c.rest().isEmpty());
        } else {
            c.send(get("/connect.js"));
            QVERIFY(c.readAnswer().startsWith("HTTP/1.1 200"));
        }
    }

    void malformedRequestLinesAreRefused_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("status");
        QTest::newRow("no version") << QByteArray("GET /api/tasks") << QByteArray("400");
        QTest::newRow("one word") << QByteArray("HELLO") << QByteArray("400");
        QTest::newRow("two spaces") << QByteArray("GET  /api/tasks HTTP/1.1") << QByteArray("400");
        QTest::newRow("trailing word")
            << QByteArray("GET /api/tasks HTTP/1.1 please") << QByteArray("400");
        QTest::newRow("version garbage")
            << QByteArray("GET /api/tasks HTTP/x.1") << QByteArray("400");
        QTest::newRow("binary") << QByteArray("\x16\x03\x01\x02\x00\x01", 6) << QByteArray("400");
        QTest::newRow("control character in target")
            << QByteArray("GET /api/\x01tasks HTTP/1.1") << QByteArray("400");
        QTest::newRow("lower-case method")
            << QByteArray("get /api/tasks HTTP/1.1") << QByteArray("501");
        QTest::newRow("unknown method") << QByteArray("BREW /pot HTTP/1.1") << QByteArray("501");
        QTest::newRow("HTTP/2.0 in clear text")
            << QByteArray("GET /api/tasks HTTP/2.0") << QByteArray("505");
    }

    void malformedRequestLinesAreRefused() {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, status);
        RawConnection c(s().port());
        QVERIFY(c.connected());
        c.send(line + "\r\nHost: 127.0.0.1\r\n\r\n");
        const QByteArray answer = c.readAnswer();
        QVERIFY2(answer.startsWith("HTTP/1.1 " + status), answer);
        QVERIFY2(answer.contains("\"message\""), answer);
        QVERIFY(c.waitForClose());
        // The server goes on serving.
        QCOMPARE(s().get("/connect.js", Caller{}).status, 200);
    }

    // While a sign-in's password check is held on its worker, other requests are answered.
    void passwordWorkDoesNotHoldUpOtherRequests() {
        ServerFixture server(ServerFixture::testOptions(), nullptr);
        Caller owner{QStringLiteral("device-owner")};
        server.registerAccount(owner, "slow@example.com", "secret123");
        Caller other{QStringLiteral("device-other")};
        server.guest(other);
        PasswordGate gate(server);

        QNetworkReply* login =
            server.start("POST", "/api/auth/login", Caller{QStringLiteral("device-second")},
                         QByteArray(R"({"email":"slow@example.com","password":"secret123"})"));
        QVERIFY(gate.waitUntilHeld());
        const Reply version = server.get("/api/sync/version", other);
        QCOMPARE(version.status, 200);
        const Reply created =
            server.sendJson("POST", "/api/tasks", other, {{"text", "while they wait"}});
        QCOMPARE(created.status, 201);
        QVERIFY2(!login->isFinished(), "the sign-in was answered before its password was checked");
        QCOMPARE(server.server().passwordJobsInFlight(), 1);

        gate.release();
        const Reply signedIn = server.finish(login);
        QCOMPARE(signedIn.status, 200);
        QVERIFY(!signedIn.object().value("token").toString().isEmpty());
        QCOMPARE(server.server().passwordJobsInFlight(), 0);
    }

    // A request that arrives on the same connection while a sign-in's password check is held
    // is answered after it: a client reads the answers in the order it sent the requests.
    void answersKeepTheOrderOfTheirRequests() {
        ServerFixture server(ServerFixture::testOptions(), nullptr);
        Caller owner{QStringLiteral("device-owner")};
        server.registerAccount(owner, "order@example.com", "secret123");
        PasswordGate gate(server);
        const QByteArray headers = "Host: 127.0.0.1\r\nX-Device-Id: device-raw\r\n"
                                   "X-Plodwise-Client: desktop\r\nX-Plodwise-Desktop-Key: " +
                                   QByteArray(ServerFixture::desktopKey) + "\r\n";
        const QByteArray login = R"({"email":"order@example.com","password":"secret123"})";
        RawConnection c(server.port());
        QVERIFY(c.connected());
        c.send("POST /api/auth/login HTTP/1.1\r\n" + headers +
               "Content-Type: application/json\r\nContent-Length: " +
               QByteArray::number(login.size()) + "\r\n\r\n" + login);
        QVERIFY(gate.waitUntilHeld());
        c.send("GET /connect.js HTTP/1.1\r\n" + headers + "\r\n");
        // A round trip on another connection, sent after the second request: once it is
        // answered, the server has read the second request too.
        RawConnection barrier(server.port());
        QVERIFY(barrier.connected());
        QVERIFY(c.flush());
        barrier.send(get("/connect.js"));
        QVERIFY(barrier.readAnswer().startsWith("HTTP/1.1 200"));
        QVERIFY2(c.peek().isEmpty(), c.peek()); // nothing may overtake the held sign-in

        gate.release();
        const QByteArray first = c.readAnswer();
        QVERIFY2(first.startsWith("HTTP/1.1 200") && first.contains("\"token\""), first);
        const QByteArray second = c.readAnswer();
        QVERIFY2(second.startsWith("HTTP/1.1 200") && second.contains("/api/auth/login"), second);
    }

    // One address cannot queue password work beyond its share; other addresses still can.
    void passwordWorkPerAddressIsBounded() {
        auto options = ServerFixture::testOptions();
        options.passwordJobsPerAddress = 1;
        options.trustedProxies = {{QHostAddress(QHostAddress::LocalHost), 32}};
        ServerFixture server(options, nullptr);
        Caller owner{QStringLiteral("device-owner")};
        server.registerAccount(owner, "busy@example.com", "secret123");
        PasswordGate gate(server);
        const QByteArray body = R"({"email":"busy@example.com","password":"secret123"})";
        const auto from = [](const QByteArray& address) {
            return QList<QPair<QByteArray, QByteArray>>{{"X-Forwarded-For", address}};
        };

        QNetworkReply* first = server.start("POST", "/api/auth/login", Caller{QStringLiteral("d1")},
                                            body, from("198.51.100.1"));
        QVERIFY(gate.waitUntilHeld());
        const Reply second = server.send("POST", "/api/auth/login", Caller{QStringLiteral("d2")},
                                         body, from("198.51.100.1"));
        QCOMPARE(second.status, 429);
        QVERIFY(second.object().value("retryAfterSeconds").toInteger() > 0);
        QNetworkReply* elsewhere = server.start(
            "POST", "/api/auth/login", Caller{QStringLiteral("d3")}, body, from("198.51.100.2"));
        gate.release(2);
        QCOMPARE(server.finish(first).status, 200);
        QCOMPARE(server.finish(elsewhere).status, 200);
        // The slot is free again.
        gate.release();
        QCOMPARE(server
                     .send("POST", "/api/auth/login", Caller{QStringLiteral("d2")}, body,
                           from("198.51.100.1"))
                     .status,
                 200);
    }

    // Behind a trusted proxy each client has its own limits; nobody else can pick an address.
    void forwardedAddressesCountOnlyFromTrustedProxies_data() {
        QTest::addColumn<QString>("trusted"); // subnet, or "" for none
        QTest::addColumn<QByteArray>("firstFrom");
        QTest::addColumn<QByteArray>("thirdFrom");
        QTest::addColumn<int>("thirdStatus");
        QTest::newRow("trusted, another client")
            << "127.0.0.1" << QByteArray("203.0.113.5") << QByteArray("203.0.113.6") << 201;
        QTest::newRow("trusted, the same client")
            << "127.0.0.1" << QByteArray("203.0.113.5") << QByteArray("203.0.113.5") << 429;
        QTest::newRow("trusted subnet")
            << "127.0.0.0/8" << QByteArray("203.0.113.5") << QByteArray("203.0.113.6") << 201;
        QTest::newRow("trusted, the proxy's own entry counts, not the client's claim")
            << "127.0.0.1" << QByteArray("10.9.9.9, 203.0.113.5")
            << QByteArray("10.9.9.8, 203.0.113.5") << 429;
        QTest::newRow("not trusted: the header is ignored")
            << "" << QByteArray("203.0.113.5") << QByteArray("203.0.113.6") << 429;
        QTest::newRow("another proxy is trusted")
            << "10.0.0.1" << QByteArray("203.0.113.5") << QByteArray("203.0.113.6") << 429;
        QTest::newRow("trusted, malformed entry falls back to the proxy")
            << "127.0.0.1" << QByteArray("not-an-address") << QByteArray("also/bad") << 429;
    }

    void forwardedAddressesCountOnlyFromTrustedProxies() {
        QFETCH(QString, trusted);
        QFETCH(QByteArray, firstFrom);
        QFETCH(QByteArray, thirdFrom);
        QFETCH(int, thirdStatus);
        auto options = ServerFixture::testOptions();
        options.limits.guestsPerAddressPerHour = 2;
        if (!trusted.isEmpty())
            options.trustedProxies = {QHostAddress::parseSubnet(
                trusted.contains(u'/') ? trusted : trusted + QStringLiteral("/32"))};
        ServerFixture server(options, nullptr);
        const auto guestFrom = [&](const QByteArray& address, const char* device) {
            return server.send("POST", "/api/auth/guest", Caller{QString::fromLatin1(device)},
                               std::nullopt, {{"X-Forwarded-For", address}});
        };
        QCOMPARE(guestFrom(firstFrom, "g1").status, 201);
        QCOMPARE(guestFrom(firstFrom, "g2").status, 201);
        const Reply third = guestFrom(thirdFrom, "g3");
        QCOMPARE(third.status, thirdStatus);
        if (thirdStatus == 201)
            QVERIFY(!third.object().value("token").toString().isEmpty());
    }

    void trustedProxiesAreReadFromTheCommandLine() {
        int exitCode = -1;
        const auto options = plodwise::server::parseCommandLine(
            {"plodwise-server", "--trusted-proxy", "10.0.0.0/8", "--trusted-proxy", "::1"},
            &exitCode);
        QVERIFY(options);
        QCOMPARE(options->trustedProxies.size(), 2);
        QVERIFY(QHostAddress("10.1.2.3").isInSubnet(options->trustedProxies[0]));
        QVERIFY(QHostAddress("::1").isInSubnet(options->trustedProxies[1]));
        QVERIFY(!QHostAddress("::2").isInSubnet(options->trustedProxies[1]));
        QVERIFY(!plodwise::server::parseCommandLine(
            {"plodwise-server", "--trusted-proxy", "proxy.example"}, &exitCode));
        QCOMPARE(exitCode, 2);
    }
};

QTEST_GUILESS_MAIN(TestServerHttp)
#include "tst_server_http.moc"
