/*
 * Tests AuthApi against the fake HTTP server that ApiFixture provides. Each slot builds a fixture,
 * may queue a Reply, runs one named operation through run(), and turns the result or the thrown
 * error into an Outcome through outcomeOf(). requestsOnTheWire checks the method, path and JSON
 * body of each request. outcomes maps status codes and bodies to a token, ApiException text,
 * "transport" or "parse". The last three slots cover refusals with a retry hint, null fields read
 * by me(), and a port where nothing listens. Adding an operation means adding a branch in run()
 * and, if it should be probed offline, an entry in kOps.
 */
#include "api/auth_api.h"
#include "api_fixture.h"

#include <QJsonDocument>
#include <QTest>

using namespace plodwise;
using Reply = FakeHttpServer::Reply;

// Registers Reply with the meta-type system so it can serve as a QTest data column in
// outcomes_data.
Q_DECLARE_METATYPE(FakeHttpServer::Reply)

namespace {

// Operations probed against a closed port. "me" is left out because it fails there as a
// TransportError rather than an ApiException, so it is checked on its own.
const QStringList kOps = {"guest",    "login",         "register",      "claimGuest",
                          "sendCode", "sendResetCode", "resetPassword", "changePassword"};

// Runs one operation; its token when it returns one.
QCoro::Task<QString> run(std::shared_ptr<ApiClient> client, QString op) {
    // The AuthApi is a local of the coroutine, so it lives in the coroutine frame and outlasts
    // every co_await below.
    AuthApi auth(client);
    // Arguments are built before any co_await (GCC 12 and string literals, see the API).
    const QString email = QStringLiteral("a@example.com");
    const QString password = QStringLiteral("secret12");
    const QString code = QStringLiteral("123456");
    const QString lang = QStringLiteral("ja");
    const QString guestToken = QStringLiteral("guest-tok");
    const QString empty;
    // "me" yields the email rather than a token. claimGuest, sendCode, sendResetCode and
    // resetPassword fall through to the empty string at the end, and so does an unknown op name,
    // which sends no request at all.
    if (op == "me")
        co_return (co_await auth.me()).email;
    if (op == "guest")
        co_return (co_await auth.guest()).token;
    if (op == "login")
        co_return (co_await auth.login(email, password)).token;
    if (op == "register")
        co_return (co_await auth.registerAccount(email, password, code)).token;
    if (op == "claimGuest")
        co_await auth.claimGuest(guestToken);
    else if (op == "sendCode")
        co_await auth.sendVerificationCode(email, lang);
    else if (op == "sendResetCode")
        co_await auth.sendResetCode(email, lang);
    else if (op == "resetPassword")
        co_await auth.resetPassword(email, code, password);
    else if (op == "changePassword")
        co_return (co_await auth.changePassword(empty, password)).token;
    co_return QString();
}

// The result of one operation reduced to comparable values. network is set only by the two failure
// branches. body keeps the JSON object an ApiException carried, if it had one.
struct Outcome {
    QString text; // the token, or "ApiException(…): …", "transport", "parse"
    bool network = false;
    std::optional<QJsonObject> body;
};

// Blocks on the coroutine through testing::await. Only the three exception kinds below are caught;
// any other exception escapes and fails the calling slot.
Outcome outcomeOf(std::shared_ptr<ApiClient> client, const QString& op) {
    try {
        return {testing::await(run(client, op)), false, std::nullopt};
    } catch (const ApiException& e) {
        return {e.toString(), e.isNetworkError(), e.body()};
    } catch (const TransportError&) {
        // TransportError has no flag of its own here, so the network bit comes from classifying
        // the exception currently being handled.
        return {QStringLiteral("transport"), isNetworkFailure(std::current_exception()),
                std::nullopt};
    } catch (const ParseError&) {
        return {QStringLiteral("parse"), false, std::nullopt};
    }
}

} // namespace

class AuthApiTest : public QObject {
    Q_OBJECT

private slots:
    // The expected bodies are written with their keys in alphabetical order. That is the order
    // QJsonObject re-serialises them in, because the slot re-encodes what was sent instead of
    // comparing raw bytes.
    void requestsOnTheWire_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("guest") << "guest"
                               << "/api/auth/guest" << QByteArray();
        // The turnstile token is always sent, even though it is empty.
        QTest::newRow("login")
            << "login"
            << "/api/auth/login"
            << QByteArray(R"({"email":"a@example.com","password":"secret12","turnstileToken":""})");
        QTest::newRow("register") << "register"
                                  << "/api/auth/register"
                                  << QByteArray(
                                         R"({"email":"a@example.com","password":"secret12",)"
                                         R"("turnstileToken":"","verificationCode":"123456"})");
        QTest::newRow("claimGuest")
            << "claimGuest"
            << "/api/auth/claim-guest" << QByteArray(R"({"guestToken":"guest-tok"})");
        QTest::newRow("sendCode") << "sendCode"
                                  << "/api/auth/send-verification-code"
                                  << QByteArray(R"({"email":"a@example.com","lang":"ja"})");
        QTest::newRow("sendResetCode") << "sendResetCode"
                                       << "/api/auth/send-reset-code"
                                       << QByteArray(R"({"email":"a@example.com","lang":"ja"})");
        QTest::newRow("resetPassword")
            << "resetPassword"
            << "/api/auth/reset-password"
            << QByteArray(
                   R"({"email":"a@example.com","newPassword":"secret12","verificationCode":"123456"})");
        QTest::newRow("changePassword")
            << "changePassword"
            << "/api/auth/change-password"
            << QByteArray(R"({"currentPassword":"","newPassword":"secret12"})");
    }
    // The outcome is thrown away. Only the recorded request matters, and no reply is queued for
    // the server to answer with.
    void requestsOnTheWire() {
        QFETCH(QString, op);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        ApiFixture f;
        outcomeOf(f.client, op);
        QVERIFY(f.server.waitForRequests(1));
        const auto& r = f.server.requests().front();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.path, path);
        const QJsonDocument sent = QJsonDocument::fromJson(r.body);
        // A body that is empty or not JSON compacts to empty bytes. An unparsable non-empty body
        // would therefore also match an empty expectation, and the check below rules that out.
        QCOMPARE(sent.isNull() ? QByteArray() : sent.toJson(QJsonDocument::Compact), body);
        if (body.isEmpty())
            QVERIFY(r.body.isEmpty()); // no body at all, not "{}"
    }

    // The status must match exactly: login takes 200 but refuses 201, while guest and register
    // expect 201. With no non-empty "message" string in the body, each operation falls back to its
    // own default text.
    void outcomes_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("outcome");
        // A null email is accepted in a token reply, while a number in that field is a parse
        // error.
        const Reply token = Reply{200, R"({"token":"t1","userId":7,"email":null})"};
        const Reply created = Reply{201, R"({"token":"t1","userId":7})"};
        QTest::newRow("guest 201") << "guest" << created << "t1";
        QTest::newRow("register 201") << "register" << created << "t1";
        QTest::newRow("login 200") << "login" << token << "t1";
        // A 2xx status is not enough: login refuses 201 with its default message.
        QTest::newRow("login 201 refused")
            << "login" << created << "ApiException(201): login failed";
        QTest::newRow("login 401 message")
            << "login" << Reply{401, R"({"message":"Wrong password"})"}
            << "ApiException(401): Wrong password";
        // An empty message string counts as no message, so the default text is used.
        QTest::newRow("login empty message")
            << "login" << Reply{400, R"({"message":""})"} << "ApiException(400): login failed";
        QTest::newRow("login text body")
            << "login" << Reply{400, "nope"} << "ApiException(400): login failed";
        // A missing or wrongly typed token, userId or email gives "parse", not an ApiException.
        QTest::newRow("login no token") << "login" << Reply{200, R"({"userId":7})"} << "parse";
        QTest::newRow("login token number")
            << "login" << Reply{200, R"({"token":5,"userId":7})"} << "parse";
        QTest::newRow("login no userId") << "login" << Reply{200, R"({"token":"t"})"} << "parse";
        QTest::newRow("login email number")
            << "login" << Reply{200, R"({"token":"t","userId":7,"email":3})"} << "parse";
        QTest::newRow("changePassword 200") << "changePassword" << token << "t1";
        QTest::newRow("changePassword 401")
            << "changePassword" << Reply{401, R"({"message":"Current password is wrong"})"}
            << "ApiException(401): Current password is wrong";
        QTest::newRow("claim 204") << "claimGuest" << Reply::empty(204) << "";
        QTest::newRow("claim 403")
            << "claimGuest" << Reply::empty(403) << "ApiException(403): claim guest failed";
        QTest::newRow("sendCode 204") << "sendCode" << Reply::empty(204) << "";
        QTest::newRow("sendCode 409")
            << "sendCode" << Reply{409, R"({"message":"Taken"})"} << "ApiException(409): Taken";
        QTest::newRow("sendReset 204") << "sendResetCode" << Reply::empty(204) << "";
        QTest::newRow("sendReset 400")
            << "sendResetCode" << Reply::empty(400) << "ApiException(400): Could not send code";
        QTest::newRow("reset 204") << "resetPassword" << Reply::empty(204) << "";
        // A JSON array is not an object, so it carries no message and the default text is used.
        QTest::newRow("reset 400")
            << "resetPassword" << Reply{400, "[]"} << "ApiException(400): Could not reset password";
        QTest::newRow("me 200") << "me" << Reply{200, R"({"userId":7,"email":"a@b.c"})"} << "a@b.c";
        QTest::newRow("me 401") << "me" << Reply{401, R"({"message":"Signed out"})"}
                                << "ApiException(401): Signed out";
        // For me, userId is required, while email alone is not enough.
        QTest::newRow("me without userId") << "me" << Reply{200, R"({"email":"a@b.c"})"} << "parse";
        // Server errors: converted with the server's message, except for me.
        QTest::newRow("login 503") << "login" << Reply{503, R"({"message":"Down for upkeep"})"}
                                   << "ApiException(503): Down for upkeep";
        // A 500 with an empty body gets the generic "Server error" text instead of the operation's
        // default.
        QTest::newRow("guest 500")
            << "guest" << Reply::empty(500) << "ApiException(500): Server error";
        // For me, a 5xx status becomes a transport error, unlike login and guest, which turn it
        // into an ApiException.
        QTest::newRow("me 503") << "me" << Reply::empty(503) << "transport";
    }
    void outcomes() {
        QFETCH(QString, op);
        QFETCH(Reply, reply);
        QFETCH(QString, outcome);
        ApiFixture f;
        f.server.enqueue(reply);
        const Outcome o = outcomeOf(f.client, op);
        QCOMPARE(o.text, outcome);
        // Every row got an HTTP answer, so none may be classed as a network error.
        QVERIFY(!o.network);
    }

    // A refusal keeps its object body. The retry hint 42.9 is expected back as 42, with the
    // fraction dropped.
    void refusalKeepsAnObjectBody() {
        ApiFixture f;
        f.server.enqueue(Reply{429, R"({"message":"Slow down","retryAfterSeconds":42.9})"});
        try {
            testing::await(run(f.client, "sendCode"));
            QFAIL("should have been refused");
        } catch (const ApiException& e) {
            QCOMPARE(e.retryAfterSeconds(), 42);
            QCOMPARE(e.body()->value("message").toString(), QStringLiteral("Slow down"));
        }
        // A non-JSON error body leaves body() empty rather than an empty object.
        f.server.enqueue(Reply{400, "not json"});
        QVERIFY(!outcomeOf(f.client, "login").body);
    }

    // A null email reads as an empty string. A null hasPassword and a missing isGuest both read as
    // false.
    void meReadsNullsAsDefaults() {
        ApiFixture f;
        f.server.enqueue(Reply{200, R"({"userId":7,"email":null,"hasPassword":null})"});
        const CurrentUser user = testing::await(AuthApi(f.client).me());
        QCOMPARE(user.email, QString());
        QVERIFY(!user.hasPassword && !user.isGuest);
        f.server.enqueue(
            Reply{200, R"({"userId":7,"email":"","hasPassword":true,"isGuest":true})"});
        const CurrentUser guest = testing::await(AuthApi(f.client).me());
        QVERIFY(guest.hasPassword && guest.isGuest);
        // front() is the first of the two recorded requests. me uses GET, while every other
        // operation in this file uses POST.
        QCOMPARE(f.server.requests().front().method, QByteArray("GET"));
        QCOMPARE(f.server.requests().front().path, QStringLiteral("/api/auth/me"));
    }

    void unreachableServerIsANetworkError() {
        ApiFixture f;
        // Uses a client of its own pointed at a closed port, so no request ever gets an HTTP
        // status.
        const auto client = std::make_shared<ApiClient>(
            LocalStore::open(), ApiFixture::settingsFor(ApiFixture::closedPortUrl()));
        for (const QString& op : kOps) {
            const Outcome o = outcomeOf(client, op);
            // With no status, the exception prints "null" in place of the code, and every
            // operation in kOps must be flagged as a network error.
            QVERIFY2(o.text.startsWith("ApiException(null): "), qPrintable(op + ": " + o.text));
            QVERIFY2(o.network, qPrintable(op));
        }
        // me reports the same failure as a TransportError, which is still classed as a network
        // failure.
        const Outcome me = outcomeOf(client, "me");
        QCOMPARE(me.text, QStringLiteral("transport"));
        QVERIFY(me.network);
    }
};

QTEST_GUILESS_MAIN(AuthApiTest)
#include "tst_auth_api.moc"
