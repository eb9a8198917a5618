/*
 * Checks the task, device, feedback and streak API wrappers against the fake HTTP server from
 * ApiFixture. run turns an operation name into one call with fixed arguments. requestsOnTheWire
 * checks the method, path and JSON body the server recorded. outcomes enqueues one reply per row
 * and compares describe's one-string summary of the failure, or "ok". Other slots check how
 * replies are parsed into tasks, devices, streaks and the sync version, how a device id is kept in
 * one path segment, and what happens when nothing listens.
 */
#include "api/auth_api.h"
#include "api/device_api.h"
#include "api/feedback_api.h"
#include "api/streak_api.h"
#include "api/task_api.h"
#include "api_fixture.h"

#include <QJsonDocument>
#include <QTest>
#include <functional>

using namespace plodwise;
using Reply = FakeHttpServer::Reply;
using Op = std::function<QCoro::Task<void>(ApiClient&)>;

// Lets Reply values be stored in QTest data columns and read back with QFETCH.
Q_DECLARE_METATYPE(FakeHttpServer::Reply)
Q_DECLARE_METATYPE(Op)

namespace {

// A small task object, used as the successful reply body in outcomes and parsed in tasksAreParsed.
const QJsonObject kTask{{"id", 5}, {"text", "Walk"}, {"checkedCount", 1}};

// Each endpoint operation with a fixed argument, reduced to "did it succeed".
QCoro::Task<void> run(std::shared_ptr<ApiClient> client, QString op) {
    // The client and op are taken by value, so the coroutine frame keeps its own copies while it
    // is suspended at a co_await.
    TaskApi tasks(client);
    // Arguments are built before any co_await: GCC 12 cannot carry braced lists of string
    // literals across one.
    const QJsonObject created{{"text", "Walk"}, {"targetCount", 1}};
    const QJsonObject edited{{"text", "Run"}};
    const StreakData streak{"2025-03-01", {"2025-03-02"}, {}, {}};
    const QList<qint64> order{3, 1, 2};
    const QString device = QStringLiteral("42");
    const QString feedback = QStringLiteral("Crashes on start");
    const QString kind = QStringLiteral("issue");
    // Exactly one call is awaited per name; an unknown name stops the run through qFatal, so a
    // mistyped row cannot pass silently.
    if (op == "list")
        co_await tasks.list();
    else if (op == "create")
        co_await tasks.create(created);
    else if (op == "update")
        co_await tasks.update(5, edited);
    else if (op == "delete")
        co_await tasks.remove(5);
    else if (op == "check")
        co_await tasks.check(5, 2);
    else if (op == "reorder")
        co_await tasks.reorder(order);
    else if (op == "pickup")
        co_await tasks.pickup(5);
    else if (op == "postpone")
        co_await tasks.postpone(5);
    else if (op == "devices")
        co_await DeviceApi(client).list();
    else if (op == "revoke")
        co_await DeviceApi(client).revoke(device);
    else if (op == "feedback")
        co_await FeedbackApi(client).submit(feedback, kind);
    else if (op == "get streak")
        co_await StreakApi(client).get();
    else if (op == "put streak")
        co_await StreakApi(client).put(streak);
    else
        qFatal("unknown operation");
}

// A null pointer means the operation succeeded. Otherwise the exception is rethrown and each known
// type is mapped to a short text: an ApiException gives its own toString, a TransportError gives
// its kind as a number, and a FeedbackRateLimited gives its whole retry seconds. An exception of
// any other type leaves describe unhandled.
QString describe(const std::exception_ptr& error) {
    if (!error)
        return QStringLiteral("ok");
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        return e.toString();
    } catch (const TransportError& e) {
        return QStringLiteral("transport %1").arg(int(e.kind()));
    } catch (const ParseError&) {
        return QStringLiteral("parse");
    } catch (const FeedbackRateLimited& e) {
        return QStringLiteral("rate limited %1").arg(e.retryAfterSeconds());
    }
}

} // namespace

class EndpointsTest : public QObject {
    Q_OBJECT

private slots:
    // What each plain operation sends.
    void requestsOnTheWire_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        // An empty expected body stands for a request sent with no JSON body.
        QTest::newRow("list") << "list" << QByteArray("GET") << "/api/tasks" << QByteArray();
        // Bodies are compared after compact serialization of a QJsonObject, which keeps keys in
        // sorted order, so "targetCount" comes before "text" here whatever order the code inserted
        // them in.
        QTest::newRow("create") << "create" << QByteArray("POST") << "/api/tasks"
                                << QByteArray(R"({"targetCount":1,"text":"Walk"})");
        QTest::newRow("update") << "update" << QByteArray("PUT") << "/api/tasks/5"
                                << QByteArray(R"({"text":"Run"})");
        QTest::newRow("delete") << "delete" << QByteArray("DELETE") << "/api/tasks/5"
                                << QByteArray();
        QTest::newRow("check") << "check" << QByteArray("PATCH") << "/api/tasks/5/check"
                               << QByteArray(R"({"checkedCount":2})");
        QTest::newRow("reorder") << "reorder" << QByteArray("PUT") << "/api/tasks/order"
                                 << QByteArray(R"({"ids":[3,1,2]})");
        QTest::newRow("pickup") << "pickup" << QByteArray("POST") << "/api/tasks/5/pickup"
                                << QByteArray();
        QTest::newRow("postpone") << "postpone" << QByteArray("POST") << "/api/tasks/5/postpone"
                                  << QByteArray();
        QTest::newRow("devices") << "devices" << QByteArray("GET") << "/api/devices"
                                 << QByteArray();
        QTest::newRow("revoke") << "revoke" << QByteArray("DELETE") << "/api/devices/42"
                                << QByteArray();
        // Besides the body and kind passed by run, the feedback request carries a fixed pageUrl.
        QTest::newRow("feedback") << "feedback" << QByteArray("POST") << "/api/feedback"
                                  << QByteArray("{\"body\":\"Crashes on start\",\"kind\":\"issue\","
                                                "\"pageUrl\":\"app://plodwise-desktop\"}");
        QTest::newRow("get streak")
            << "get streak" << QByteArray("GET") << "/api/streak" << QByteArray();
        QTest::newRow("put streak")
            << "put streak" << QByteArray("PUT") << "/api/streak"
            << QByteArray(R"({"completedDates":["2025-03-02"],"startDate":"2025-03-01"})");
    }
    void requestsOnTheWire() {
        QFETCH(QString, op);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        ApiFixture f;
        // Every request gets status 599; the outcome of run is thrown away because only the
        // request it sends is checked.
        f.server.setDefault(Reply::empty(599)); // the answer does not matter here
        failureOf(run(f.client, op));
        // Waits until the server has recorded the request before reading it.
        QVERIFY(f.server.waitForRequests(1));
        const auto& r = f.server.requests().front();
        QCOMPARE(r.method, method);
        QCOMPARE(r.path, path);
        const QJsonDocument sent = QJsonDocument::fromJson(r.body);
        // An empty or non-JSON body parses to a null document, which is compared as an empty
        // QByteArray.
        QCOMPARE(sent.isNull() ? QByteArray() : sent.toJson(QJsonDocument::Compact), body);
    }

    // Accepted statuses, refusals with their message prefix, and failures passed through.
    void outcomes_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("outcome");
        const Reply task = Reply::json(200, kTask);
        const Reply created = Reply::json(201, kTask);
        // The body is set as raw text; the other replies are built from JSON objects.
        const Reply gone = Reply{404, R"({"message":"no such task"})"};
        const Reply busy = Reply::json(503, QJsonObject{{"message", "busy"}});
        const QString transportBad =
            QStringLiteral("transport %1").arg(int(TransportError::Kind::badResponse));
        QTest::newRow("list empty") << "list" << Reply{200, "[]"} << "ok";
        // list needs an array of task objects: an object, an array holding a number, or a task
        // whose id is a string are all parse failures.
        QTest::newRow("list object") << "list" << Reply::json(200, kTask) << "parse";
        QTest::newRow("list non-object") << "list" << Reply{200, "[1]"} << "parse";
        QTest::newRow("list bad task") << "list" << Reply{200, R"([{"id":"x"}])"} << "parse";
        // The ApiException text is the status, a phrase naming the operation, and the raw reply
        // body.
        QTest::newRow("list 401") << "list" << Reply{401, R"({"message":"who"})"}
                                  << R"(ApiException(401): list tasks failed: {"message":"who"})";
        QTest::newRow("create 201") << "create" << created << "ok";
        QTest::newRow("create 200") << "create" << task << "ok";
        QTest::newRow("create 400")
            << "create" << Reply{400, "bad"} << "ApiException(400): create task failed: bad";
        QTest::newRow("update 200") << "update" << task << "ok";
        // update accepts only 200; the refused 201 reports its body in compact form, keys sorted,
        // which the expected text rebuilds from kTask.
        QTest::newRow("update 201 refused")
            << "update" << created
            << "ApiException(201): update task failed: " +
                   QString::fromUtf8(QJsonDocument(kTask).toJson(QJsonDocument::Compact));
        // delete accepts both 204 with no body and 200 with a body.
        QTest::newRow("delete 204") << "delete" << Reply::empty(204) << "ok";
        QTest::newRow("delete 200") << "delete" << Reply{200, "{}"} << "ok";
        QTest::newRow("delete 404")
            << "delete" << gone
            << R"(ApiException(404): delete failed: {"message":"no such task"})";
        QTest::newRow("check 200") << "check" << task << "ok";
        // check must return the updated task, so a 204 is refused and the message ends with the
        // empty body.
        QTest::newRow("check 204 refused")
            << "check" << Reply::empty(204) << "ApiException(204): check task failed: ";
        QTest::newRow("check not object") << "check" << Reply{200, "[]"} << "parse";
        QTest::newRow("reorder 204") << "reorder" << Reply::empty(204) << "ok";
        QTest::newRow("reorder 400")
            << "reorder" << Reply{400, "x"} << "ApiException(400): reorder failed: x";
        QTest::newRow("pickup 409")
            << "pickup" << Reply{409, "no"} << "ApiException(409): pickup failed: no";
        QTest::newRow("postpone 200") << "postpone" << task << "ok";
        QTest::newRow("postpone 409")
            << "postpone" << Reply{409, "no"} << "ApiException(409): postpone failed: no";
        QTest::newRow("devices 403")
            << "devices" << Reply{403, "x"} << "ApiException(403): list devices failed: x";
        QTest::newRow("revoke 204") << "revoke" << Reply::empty(204) << "ok";
        QTest::newRow("revoke 404")
            << "revoke" << Reply{404, "x"} << "ApiException(404): revoke device failed: x";
        QTest::newRow("feedback 204") << "feedback" << Reply::empty(204) << "ok";
        QTest::newRow("feedback 400")
            << "feedback" << Reply{400, "x"} << "ApiException(400): feedback failed: x";
        // A fractional retryAfterSeconds is cut down to whole seconds (90.5 becomes 90); a missing
        // body or a null value gives 0, while a string is a parse failure.
        QTest::newRow("feedback 429 fraction")
            << "feedback" << Reply{429, R"({"retryAfterSeconds":90.5})"} << "rate limited 90";
        QTest::newRow("feedback 429 empty") << "feedback" << Reply::empty(429) << "rate limited 0";
        QTest::newRow("feedback 429 null")
            << "feedback" << Reply{429, R"({"retryAfterSeconds":null})"} << "rate limited 0";
        QTest::newRow("feedback 429 string")
            << "feedback" << Reply{429, R"({"retryAfterSeconds":"soon"})"} << "parse";
        QTest::newRow("get streak 401")
            << "get streak" << Reply{401, "x"} << "ApiException(401): get streak failed: x";
        QTest::newRow("put streak 400")
            << "put streak" << Reply{400, "x"} << "ApiException(400): put streak failed: x";
        // A 200 whose body is not an object fails to parse as a streak.
        QTest::newRow("put streak not object") << "put streak" << Reply{200, "[]"} << "parse";
        // Server errors are the HTTP client's own failures, unchanged, for every operation.
        for (const char* op :
             {"list", "create", "update", "delete", "check", "reorder", "pickup", "postpone",
              "devices", "revoke", "feedback", "get streak", "put streak"})
            QTest::newRow(qPrintable(QStringLiteral("%1 503").arg(op)))
                << op << busy << transportBad;
    }
    void outcomes() {
        QFETCH(QString, op);
        QFETCH(Reply, reply);
        QFETCH(QString, outcome);
        ApiFixture f;
        // One reply is enough because every operation in run makes exactly one request.
        f.server.enqueue(reply);
        QCOMPARE(describe(failureOf(run(f.client, op))), outcome);
    }

    void noAnswerPassesThroughAsNetworkFailure() {
        ApiFixture f;
        // This client is built directly on closedPortUrl, so every request fails to connect;
        // unlike a 503, that is reported as the connectionError kind.
        const auto client = std::make_shared<ApiClient>(
            LocalStore::open(), ApiFixture::settingsFor(ApiFixture::closedPortUrl()));
        for (const char* op :
             {"list", "create", "update", "delete", "check", "reorder", "pickup", "postpone",
              "devices", "revoke", "feedback", "get streak", "put streak"}) {
            const std::exception_ptr error = failureOf(run(client, op));
            // The op name is the failure message, so a failing row names its operation.
            QVERIFY2(isNetworkFailure(error), op);
            QCOMPARE(
                describe(error),
                QStringLiteral("transport %1").arg(int(TransportError::Kind::connectionError)));
        }
    }

    void tasksAreParsed() {
        ApiFixture f;
        f.server.enqueue(Reply::json(200, QJsonArray{kTask, QJsonObject{{"id", 6}}}));
        // testing::await runs the call to completion. The second task has only an id, yet it still
        // parses.
        const QList<Task> tasks = testing::await(TaskApi(f.client).list());
        QCOMPARE(tasks.size(), 2);
        QCOMPARE(tasks[0]->text, QStringLiteral("Walk"));
        QCOMPARE(tasks[1]->id, 6);
        f.server.enqueue(Reply::json(200, kTask));
        // check returns the task parsed from its reply body.
        QCOMPARE(testing::await(TaskApi(f.client).check(5, 1))->checkedCount, 1);
    }

    void syncVersion_data() {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<std::optional<qint64>>("version");
        // A fractional version is cut down to 7, and a value beyond 32 bits is kept exactly as
        // qint64. A non-200 status, a string value, an array or an empty body all give no version
        // instead of throwing.
        QTest::newRow("fraction") << Reply{200, R"({"version":7.9})"} << std::optional<qint64>(7);
        QTest::newRow("large") << Reply{200, R"({"version":1741600800123})"}
                               << std::optional<qint64>(1741600800123);
        QTest::newRow("401") << Reply{401, R"({"version":7})"} << std::optional<qint64>();
        QTest::newRow("string") << Reply{200, R"({"version":"7"})"} << std::optional<qint64>();
        QTest::newRow("array") << Reply{200, "[7]"} << std::optional<qint64>();
        QTest::newRow("empty") << Reply::empty(204) << std::optional<qint64>();
    }
    void syncVersion() {
        QFETCH(Reply, reply);
        QFETCH(std::optional<qint64>, version);
        ApiFixture f;
        f.server.enqueue(reply);
        QCOMPARE(testing::await(TaskApi(f.client).syncVersion()), version);
        QCOMPARE(f.server.requests().front().path, QStringLiteral("/api/sync/version"));
    }

    void devicesAreParsed() {
        ApiFixture f;
        // A numeric id 42 is read back as the text "42". A null isCurrent counts as false, the
        // fractional lastLoginAt is cut down to whole milliseconds, and a null city gives an empty
        // optional.
        f.server.enqueue(Reply{200, R"([{"id": 42, "isCurrent": true},
            {"id": "abc", "isCurrent": null, "deviceType": "Tablet", "browserName": "Plodwise",
             "osName": "Linux", "lastLoginAt": 1741600800000.7, "lastLoginCity": null}])"});
        const QList<DeviceItem> devices = testing::await(DeviceApi(f.client).list());
        QCOMPARE(devices.size(), 2);
        QCOMPARE(devices[0].id, QStringLiteral("42"));
        QVERIFY(devices[0].isCurrent);
        QVERIFY(!devices[0].deviceType && !devices[0].lastLoginAt);
        QCOMPARE(devices[1].id, QStringLiteral("abc"));
        QVERIFY(!devices[1].isCurrent);
        QCOMPARE(devices[1].deviceType, QStringLiteral("Tablet"));
        QCOMPARE(devices[1].lastLoginAt, 1741600800000LL);
        QVERIFY(!devices[1].lastLoginCity);

        // One device whose isCurrent is the string "yes" makes the whole list a parse failure.
        f.server.enqueue(Reply{200, R"([{"id": 1, "isCurrent": "yes"}])"});
        QCOMPARE(describe(failureOf(DeviceApi(f.client).list())), QStringLiteral("parse"));
    }

    void revokeKeepsTheIdInOneSegment() {
        ApiFixture f;
        f.server.setDefault(Reply::empty(204));
        // The slash in the id is percent-encoded as %2F, so the request stays under /api/devices
        // instead of climbing into /api/tasks.
        testing::await(DeviceApi(f.client).revoke("../tasks"));
        QCOMPARE(f.server.requests().front().path, QStringLiteral("/api/devices/..%2Ftasks"));
    }

    // get reads accountCreatedDate. put sends the completed dates as a sorted array, "2025-03-03"
    // before "2025-03-10", and leaves accountCreatedDate out. The returned streak is the one in
    // the server's reply, not the one that was sent.
    void streakRoundTrip() {
        ApiFixture f;
        f.server.enqueue(Reply{200, R"({"startDate":"2025-03-01","completedDates":["2025-03-03"],
                                       "accountCreatedDate":"2025-02-01"})"});
        const StreakData s = testing::await(StreakApi(f.client).get());
        QCOMPARE(s.accountCreatedDate, QStringLiteral("2025-02-01"));
        f.server.enqueue(Reply{200, R"({"startDate":"2025-03-01","completedDates":[]})"});
        const StreakData stored =
            testing::await(StreakApi(f.client).put(s.copyWith({"2025-03-10", "2025-03-03"})));
        QVERIFY(stored.completedDates.empty()); // the server's record wins
        QCOMPARE(f.server.requests().at(1).json().toObject().value("completedDates"),
                 QJsonValue(QJsonArray{"2025-03-03", "2025-03-10"}));
        QVERIFY(!f.server.requests().at(1).json().toObject().contains("accountCreatedDate"));
    }
};

QTEST_GUILESS_MAIN(EndpointsTest)
#include "tst_endpoints.moc"
