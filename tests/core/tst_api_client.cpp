/*
 * Drives ApiClient against the FakeHttpServer of ApiFixture and checks both what goes on the wire
 * and what the caller gets back. Each slot builds its own fixture and sends requests. It then
 * either waits for the result with testing::await or takes the failure with failureOf, and reads
 * the requests the server recorded or the TransportError thrown. Slots ending in _data fill a
 * table, and QTest feeds each row, one run at a time, into the slot of the same name through
 * QFETCH.
 */
#include "api_fixture.h"
#include "platform/os_info.h"

#include <QJsonDocument>
#include <QTest>

using namespace plodwise;
using Kind = TransportError::Kind;

// Lets FakeHttpServer::Reply serve as a QTest data column in networkFailures.
Q_DECLARE_METATYPE(FakeHttpServer::Reply)

namespace {

// Rethrows a captured failure so the test can inspect it as E; a std::exception of another type
// stops the run with its message. The last qFatal only keeps every path from ending without a
// return value.
template<typename E>
E thrown(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const E& e) {
        return e;
    } catch (const std::exception& other) {
        qFatal("unexpected failure: %s", other.what());
    }
    qFatal("unexpected failure");
}

} // namespace

class ApiClientTest : public QObject {
    Q_OBJECT

private slots:
    // One GET with a token set must carry the token as a Bearer header, the device id that
    // LocalStore holds, the client and OS headers, and a JSON content type.
    void everyRequestCarriesTheClientHeaders() {
        ApiFixture f;
        f.setToken("tok-1");
        testing::await(f.client->get("/tasks"));
        QVERIFY(f.server.waitForRequests(1));
        const auto& r = f.server.requests().front();
        QCOMPARE(r.method, QByteArray("GET"));
        QCOMPARE(r.path, QStringLiteral("/api/tasks"));
        QCOMPARE(r.header("authorization"), QByteArray("Bearer tok-1"));
        QCOMPARE(r.header("x-device-id"), LocalStore::open().deviceId().toUtf8());
        QCOMPARE(r.header("x-plodwise-client"), QByteArray("desktop"));
        QCOMPARE(r.header("x-plodwise-desktop-key"),
                 QByteArray("56f66e62c8da46ed5111d7fff81924bb6a38ecaad8cc2f36"));
        // Expects the Linux name, so this check passes only when the suite runs on Linux.
        QCOMPARE(r.header("x-plodwise-os"), QByteArray("Linux"));
        // The version text is free-form; the test only bounds it to between 1 and 32 bytes.
        QVERIFY(!r.header("x-plodwise-os-version").isEmpty());
        QVERIFY(r.header("x-plodwise-os-version").size() <= 32);
        QCOMPARE(r.header("content-type"), QByteArray("application/json"));
    }

    // Neither a token that was never set nor an empty one may yield an Authorization header; a
    // POST without a body also goes out with an empty body.
    void noTokenNoAuthorization_data() {
        QTest::addColumn<std::optional<QString>>("token");
        QTest::newRow("none") << std::optional<QString>();
        QTest::newRow("empty") << std::optional<QString>("");
    }
    void noTokenNoAuthorization() {
        QFETCH(std::optional<QString>, token);
        ApiFixture f;
        if (token)
            f.setToken(*token);
        testing::await(f.client->post("/auth/guest"));
        QVERIFY(!f.server.requests().front().hasHeader("authorization"));
        QVERIFY(f.server.requests().front().body.isEmpty());
    }

    // The token is read as each request is sent, not when the client is made: after
    // setToken("new") the second request carries the new value.
    void tokenIsReadWhenSending() {
        ApiFixture f;
        f.setToken("old");
        testing::await(f.client->get("/auth/me"));
        f.setToken("new");
        testing::await(f.client->get("/auth/me"));
        QCOMPARE(f.server.requests().at(1).header("authorization"), QByteArray("Bearer new"));
    }

    void jsonBodyIsSent() {
        ApiFixture f;
        testing::await(f.client->patch("/tasks/5/check", QJsonObject{{"checkedCount", 2}}));
        const auto& r = f.server.requests().front();
        QCOMPARE(r.method, QByteArray("PATCH"));
        QCOMPARE(r.json(), QJsonValue(QJsonObject{{"checkedCount", 2}}));
    }

    // Any status below 500 resolves as a response, not a failure. The body is decoded as JSON
    // where it parses, an empty body becomes Null, and plain text such as Not Found becomes a
    // string.
    void answersBelow500AreResponses_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QJsonValue>("decoded");
        QTest::newRow("200 object")
            << 200 << QByteArray(R"({"a":1})") << QJsonValue(QJsonObject{{"a", 1}});
        QTest::newRow("204 empty") << 204 << QByteArray() << QJsonValue(QJsonValue::Null);
        QTest::newRow("404 text") << 404 << QByteArray("Not Found") << QJsonValue("Not Found");
        QTest::newRow("499 array") << 499 << QByteArray("[1]") << QJsonValue(QJsonArray{1});
    }
    void answersBelow500AreResponses() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QJsonValue, decoded);
        ApiFixture f;
        f.server.enqueue({status, body});
        const ApiResponse response = testing::await(f.client->get("/x"));
        QCOMPARE(response.status, status);
        QCOMPARE(response.body, decoded);
    }

    // Statuses from 500 up fail as badResponse, which is not a network failure; a late reply, a
    // dropped connection or a closed port fail as network failures.
    void networkFailures_data() {
        QTest::addColumn<FakeHttpServer::Reply>("reply");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("network");
        QTest::newRow("503") << FakeHttpServer::Reply::json(503, QJsonObject{{"message", "busy"}})
                             << true << int(Kind::badResponse) << false;
        QTest::newRow("500 empty")
            << FakeHttpServer::Reply::empty(500) << true << int(Kind::badResponse) << false;
        QTest::newRow("receive time-out")
            << FakeHttpServer::Reply::late(600) << true << int(Kind::receiveTimeout) << true;
        QTest::newRow("dropped") << FakeHttpServer::Reply::dropped() << true
                                 << int(Kind::connectionError) << true;
        QTest::newRow("refused") << FakeHttpServer::Reply() << false << int(Kind::connectionError)
                                 << true;
    }
    void networkFailures() {
        QFETCH(FakeHttpServer::Reply, reply);
        QFETCH(bool, reachable);
        QFETCH(int, kind);
        QFETCH(bool, network);
        // The 600 ms delay of the late row outlasts the second setting, 150 ms, so that row
        // expects receiveTimeout.
        ApiFixture f({std::chrono::seconds(5), std::chrono::milliseconds(150)});
        // Every attempt gets it: the HTTP stack retries once on a dropped connection.
        f.server.setDefault(reply);
        std::shared_ptr<ApiClient> client = f.client;
        // The refused row sends to a port nothing listens on, so the default reply is never used.
        if (!reachable)
            client = std::make_shared<ApiClient>(
                LocalStore::open(), ApiFixture::settingsFor(ApiFixture::closedPortUrl()));
        const std::exception_ptr error = failureOf(client->get("/tasks"));
        QVERIFY(error);
        const auto e = thrown<TransportError>(error);
        QCOMPARE(int(e.kind()), kind);
        QCOMPARE(isNetworkFailure(error), network);
        // Only a badResponse carries an HTTP status to compare.
        if (e.kind() == Kind::badResponse)
            QCOMPARE(e.statusCode(), reply.status);
    }

    // A failed answer keeps its decoded body, so a caller can still read the server's message.
    void badResponseKeepsTheAnswer() {
        ApiFixture f;
        f.server.enqueue(FakeHttpServer::Reply::json(503, QJsonObject{{"message", "busy"}}));
        const auto e = thrown<TransportError>(failureOf(f.client->get("/tasks")));
        QCOMPARE(e.body(), QJsonValue(QJsonObject{{"message", "busy"}}));
    }

    // A plain http base URL on a non-loopback host fails as Kind::unknown rather than as a
    // connection error, so isNetworkFailure does not treat it as a lost connection.
    void tokenNeverTravelsUnencryptedToAnotherHost() {
        ApiFixture f;
        f.setToken("secret");
        ApiClient remote(LocalStore::open(),
                         ApiFixture::settingsFor(QUrl("http://plodwise.invalid/api")));
        const std::exception_ptr error = failureOf(remote.get("/tasks"));
        const auto e = thrown<TransportError>(error);
        QCOMPARE(int(e.kind()), int(Kind::unknown));
        QVERIFY(!isNetworkFailure(error));
    }
};

// Runs the slots under a QCoreApplication, giving the network replies an event loop without a GUI.
QTEST_GUILESS_MAIN(ApiClientTest)
#include "tst_api_client.moc"
