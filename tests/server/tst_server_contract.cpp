// The HTTP contract of plodwise-server, over real sockets. Runs on SQLite, and once more on a
// throw-away PostgreSQL cluster when PLODWISE_TEST_BACKEND=postgres.
#include "bad_inputs.h"
#include "database.h"
#include "migrations.h"
#include "server_fixture.h"
#include "task_row.h"

#include <QDir>
#include <QTcpSocket>
#include <QtTest>

using namespace testing;

namespace {

// Builds the JSON body of a one-off task due on the given date. The target defaults to 1, so a
// single check completes it. createTask and the cap test post these bodies as they are.
QJsonObject once(const QString& text, const QString& due, int target = 1) {
    return {{"text", text}, {"type", "once"}, {"dueDate", due}, {"targetCount", target}};
}

} // namespace

// Each slot drives the server over HTTP. Most use s(); a test that needs other limits or caps
// builds its own server with makeServer(options). Every check reads only statuses, headers and
// JSON replies, and never the server's internals, except the migration test, which opens a
// Database directly.
class TestServerContract : public ServerTestCase {
    Q_OBJECT

private:
    // The date comes from the fixture's clock, not the wall clock. It therefore follows every
    // advanceMs or setNow a test makes, and it matches the createdDate, completedDate and
    // lastCheckedDate the server reports.
    QString today() { return s().clock().now().date().toString(Qt::ISODate); }

    // Anything other than 201 ends the whole run through qFatal instead of failing one check.
    // Later steps never see a bogus id. The result is the id member of the created task's JSON.
    qint64 createTask(const Caller& caller, const QJsonObject& body) {
        const Reply reply = s().sendJson("POST", "/api/tasks", caller, body);
        if (reply.status != 201)
            qFatal("create failed: %d %s", reply.status, reply.body.constData());
        return reply.object().value("id").toInteger();
    }
    // Reads the account's sync counter. If the member is missing or not a number,
    // QJsonValue::toInteger gives 0, so a broken reply reads as version 0 instead of throwing.
    qint64 version(const Caller& caller) {
        return s().get("/api/sync/version", caller).object().value("version").toInteger();
    }

private slots:
    // A guest token works only from the installation it was issued to.
    void guestTokensAreBoundToTheirDevice() {
        // A fresh guest: /api/auth/me reports it as a guest with no password, a null email and a
        // numeric userId.
        Caller a;
        s().guest(a);
        const Reply me = s().get("/api/auth/me", a);
        QCOMPARE(me.status, 200);
        QCOMPARE(me.object().value("isGuest").toBool(), true);
        QCOMPARE(me.object().value("hasPassword").toBool(), false);
        QVERIFY(me.object().value("email").isNull());
        QVERIFY(me.object().value("userId").isDouble());

        // Same token, other device id. The 401 shows that the token is checked against the
        // X-Device-Id it was issued with, not only against its own value.
        Caller elsewhere{QStringLiteral("device-b"), a.token};
        QCOMPARE(s().get("/api/tasks", elsewhere).status, 401);
        QCOMPARE(s().get("/api/tasks", Caller{a.deviceId, QStringLiteral("not-a-token")}).status,
                 401);
        // An empty token counts as no token. The refusal still carries a JSON object with a
        // non-empty message, as every error reply in this suite is expected to.
        const Reply anonymous = s().get("/api/tasks", Caller{a.deviceId, {}});
        QCOMPARE(anonymous.status, 401);
        QVERIFY(!anonymous.object().value("message").toString().isEmpty());
        // Without a device id nothing can be issued.
        QCOMPARE(
            s().send("POST", "/api/auth/guest", a, std::nullopt, {{"X-Device-Id", QByteArray()}})
                .status,
            400);
    }

    // Each row gives the client header, the desktop key, the path, and the status the server must
    // answer with.
    void desktopKeyIsRequired_data() {
        QTest::addColumn<QByteArray>("client");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        const QByteArray right = ServerFixture::desktopKey;
        QTest::newRow("desktop, right key")
            << QByteArray("desktop") << right << "/api/tasks" << 200;
        // The upper-cased right key is accepted, so the server compares the key without regard to
        // case.
        QTest::newRow("desktop, upper-case key")
            << QByteArray("desktop") << right.toUpper() << "/api/tasks" << 200;
        // 48 characters of 'a' give a key that is not the right one. An empty key and a missing
        // client header, in the rows below, are refused the same way, even when the key itself is
        // right.
        QTest::newRow("desktop, wrong key")
            << QByteArray("desktop") << QByteArray(48, 'a') << "/api/tasks" << 403;
        QTest::newRow("desktop, no key")
            << QByteArray("desktop") << QByteArray() << "/api/tasks" << 403;
        QTest::newRow("no client header") << QByteArray() << right << "/api/tasks" << 403;
        // A caller that says it is the web page and sends no key gets 403 on the task list. The
        // sign-in page may only sign in, as the next test checks.
        QTest::newRow("browser page on tasks")
            << QByteArray("web") << QByteArray() << "/api/tasks" << 403;
    }

    // Each row issues a new guest, then sends one GET whose client and key header pairs take the
    // place of the caller's usual ones. Only the status, and for refusals the message, are
    // checked.
    void desktopKeyIsRequired() {
        QFETCH(QByteArray, client);
        QFETCH(QByteArray, key);
        QFETCH(QString, path);
        QFETCH(int, status);
        Caller a;
        s().guest(a);
        const Reply reply =
            s().send("GET", path, a, std::nullopt,
                     {{"X-Plodwise-Client", client}, {"X-Plodwise-Desktop-Key", key}});
        QCOMPARE(reply.status, status);
        if (status == 403)
            QVERIFY(!reply.object().value("message").toString().isEmpty());
    }

    // The sign-in page has no desktop key: it may sign in, and only that.
    void browserPageSignsInWithoutDesktopKey() {
        // The owner registers from device-page. The browser caller below uses the same device id,
        // so the token it gets is bound to that installation.
        Caller owner{QStringLiteral("device-page")};
        s().registerAccount(owner, "page@example.com", "secret123");
        // The page's headers are client "web" with an empty desktop key.
        const QList<QPair<QByteArray, QByteArray>> web{{"X-Plodwise-Client", "web"},
                                                       {"X-Plodwise-Desktop-Key", QByteArray()}};
        Caller browser{QStringLiteral("device-page")};
        const Reply login = s().send("POST", "/api/auth/login", browser, pageLoginBody(), web);
        QCOMPARE(login.status, 200);
        // The token is the desktop's: it works from the desktop with its key.
        browser.token = login.object().value("token").toString();
        QCOMPARE(s().get("/api/auth/me", browser).status, 200);
        // The same page headers on guest creation get 403: from the page, the only allowed call is
        // sign-in.
        QCOMPARE(s().send("POST", "/api/auth/guest", browser, std::nullopt, web).status, 403);

        // The page and its script are served with no token. The HTML must load connect.js, and its
        // Content-Security-Policy must forbid framing through frame-ancestors 'none'.
        const Reply page = s().get("/connect.html", Caller{});
        QCOMPARE(page.status, 200);
        QVERIFY(page.header("Content-Type").startsWith("text/html"));
        QVERIFY(page.body.contains("connect.js"));
        QVERIFY(page.header("Content-Security-Policy").contains("frame-ancestors 'none'"));
        const Reply script = s().get("/connect.js", Caller{});
        QCOMPARE(script.status, 200);
        QVERIFY(script.body.contains("/api/auth/login"));
    }

    void registrationNeedsTheMailedCode() {
        Caller a{QStringLiteral("device-reg")};
        const QString email = QStringLiteral("new@example.com");
        // The address is sent padded with spaces and in mixed case, but lastCode finds it under
        // the trimmed lower-case form. The server stores the address normalised.
        QCOMPARE(s().sendJson("POST", "/api/auth/send-verification-code", a,
                              {{"email", " New@Example.com "}, {"lang", "ja"}})
                     .status,
                 204);
        // lastCode returns the six-digit code mailed to the address and fills in the language the
        // mail was written in.
        QString language;
        const QString code = s().lastCode(email, &language);
        QCOMPARE(code.size(), 6);
        QCOMPARE(language, QStringLiteral("ja"));

        const auto registerWith = [&](const QString& password, const QString& withCode) {
            return s().sendJson("POST", "/api/auth/register", a,
                                {{"email", email},
                                 {"password", password},
                                 {"verificationCode", withCode},
                                 {"turnstileToken", ""}});
        };
        // The wrong code is picked so it can never equal the real one: 111111 if the real code
        // happens to be 000000, otherwise 000000. One wrong try leaves the code usable, as the
        // registrations below show.
        const QString wrong = code == QLatin1String("000000") ? "111111" : "000000";
        QCOMPARE(registerWith("secret123", wrong).status, 400);
        // The program's password rule.
        for (const char* weak : {"short1", "abcdefgh", "12345678"}) {
            const Reply refused = registerWith(weak, code);
            QCOMPARE(refused.status, 400);
            QVERIFY(refused.object().value("message").toString().contains("password"));
        }
        // The reply echoes the normalised address and carries a token for the new account. That
        // token then reports isGuest false and hasPassword true.
        const Reply created = registerWith("secret123", code);
        QCOMPARE(created.status, 201);
        QCOMPARE(created.object().value("email").toString(), email);
        a.token = created.object().value("token").toString();
        const QJsonObject me = s().get("/api/auth/me", a).object();
        QCOMPARE(me.value("isGuest").toBool(), false);
        QCOMPARE(me.value("hasPassword").toBool(), true);

        // Once registered, the address takes neither a second account nor a new code.
        QCOMPARE(registerWith("secret123", code).status, 409);
        // Asking for a code for an address that is already registered is refused with 409, not
        // sent.
        QCOMPARE(s().sendJson("POST", "/api/auth/send-verification-code", a,
                              {{"email", email}, {"lang", "en"}})
                     .status,
                 409);
    }

    // One address gets a second code only after the cooldown. A code is spent by five wrong tries
    // or by the passing of ten minutes.
    void codesHaveACooldownTriesAndAnExpiry() {
        Caller a{QStringLiteral("device-codes")};
        const QString email = QStringLiteral("codes@example.com");
        const QJsonObject ask{{"email", email}, {"lang", "en"}};
        QCOMPARE(s().sendJson("POST", "/api/auth/send-verification-code", a, ask).status, 204);
        // An immediate second ask gets 429 with retryAfterSeconds between 1 and 60, so the
        // cooldown is at most a minute.
        const Reply early = s().sendJson("POST", "/api/auth/send-verification-code", a, ask);
        QCOMPARE(early.status, 429);
        const qint64 wait = early.object().value("retryAfterSeconds").toInteger();
        QVERIFY2(wait > 0 && wait <= 60, early.body);
        // Sixty-one seconds clears that cooldown, and a new code is mailed. lastCode below returns
        // that newer code.
        s().clock().advanceMs(61 * 1000);
        QCOMPARE(s().sendJson("POST", "/api/auth/send-verification-code", a, ask).status, 204);

        const QString code = s().lastCode(email);
        const auto tryCode = [&](const QString& c) {
            return s()
                .sendJson("POST", "/api/auth/register", a,
                          {{"email", email}, {"password", "secret123"}, {"verificationCode", c}})
                .status;
        };
        const QString wrong = code == QLatin1String("999999") ? "888888" : "999999";
        // Five wrong tries, each a 400 like any other bad code.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(tryCode(wrong), 400);
        // Five wrong tries use the code up, even for the right digits.
        QCOMPARE(tryCode(code), 400);

        // Another minute's wait gives a fresh code to test expiry, apart from the spent one.
        s().clock().advanceMs(61 * 1000);
        QCOMPARE(s().sendJson("POST", "/api/auth/send-verification-code", a, ask).status, 204);
        const QString fresh = s().lastCode(email);
        // Ten minutes and one second later the fresh code is refused, so a code lives at most ten
        // minutes.
        s().clock().advanceMs(10 * 60 * 1000 + 1000);
        QCOMPARE(tryCode(fresh), 400); // expired
    }

    void loginIsLimitedPerEmail() {
        Caller a{QStringLiteral("device-login")};
        s().registerAccount(a, "login@example.com", "secret123");
        // Every sign-in uses the address in upper case. The reply's email comes back lower-case,
        // so the lookup and the reply both use the stored form.
        const auto login = [&](const QString& password) {
            return s().sendJson(
                "POST", "/api/auth/login", a,
                {{"email", "LOGIN@example.com"}, {"password", password}, {"turnstileToken", ""}});
        };
        const Reply ok = login("secret123");
        QCOMPARE(ok.status, 200);
        QCOMPARE(ok.object().value("email").toString(), QStringLiteral("login@example.com"));
        QVERIFY(!ok.object().value("token").toString().isEmpty());
        // Same answer for a wrong password and an unknown address.
        const Reply wrong = login("wrong123");
        QCOMPARE(wrong.status, 401);
        // An unknown address with a wrong password gets exactly the same message as a wrong
        // password for a known address, so the message cannot tell a caller which addresses exist.
        QCOMPARE(s().sendJson("POST", "/api/auth/login", a,
                              {{"email", "nobody@example.com"}, {"password", "wrong123"}})
                     .object()
                     .value("message"),
                 wrong.object().value("message"));
        // Together with the wrong try above, this makes five failures for the address. The sixth
        // sign-in is refused with 429 even with the right password.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(login("wrong123").status, 401);
        const Reply locked = login("secret123");
        QCOMPARE(locked.status, 429);
        QVERIFY(locked.object().value("retryAfterSeconds").toInteger() > 0);
        // Waiting exactly the retryAfterSeconds the server gave is enough for the right password
        // to sign in again.
        s().clock().advanceMs(locked.object().value("retryAfterSeconds").toInteger() * 1000);
        QCOMPARE(login("secret123").status, 200);
    }

    // The client address may fail three times. Each try uses a different e-mail, so no single
    // address comes near its own limit of five. The 429 on the fourth try can only come from the
    // count per client address. No guest is issued, because signing in needs no token.
    void loginIsLimitedPerAddress() {
        auto options = ServerFixture::testOptions();
        options.limits.loginFailuresPerAddress = 3;
        const auto server = makeServer(options);
        Caller a;
        for (int i = 0; i < 3; ++i)
            QCOMPARE(server
                         ->sendJson("POST", "/api/auth/login", a,
                                    {{"email", QStringLiteral("who%1@example.com").arg(i)},
                                     {"password", "wrong123"}})
                         .status,
                     401);
        const Reply limited =
            server->sendJson("POST", "/api/auth/login", a,
                             {{"email", "who9@example.com"}, {"password", "wrong123"}});
        QCOMPARE(limited.status, 429);
        QVERIFY(limited.object().value("retryAfterSeconds").toInteger() > 0);
    }

    void guestsAndFeedbackAreRateLimited() {
        auto options = ServerFixture::testOptions();
        options.limits.guestsPerAddressPerHour = 2;
        options.limits.feedbackPerHour = 3;
        const auto server = makeServer(options);
        Caller a;
        server->guest(a);
        // The second guest comes from another device id but the same client address. The third is
        // refused, so the guest limit counts client addresses, not installations.
        Caller b{QStringLiteral("device-b")};
        server->guest(b);
        const Reply third =
            server->send("POST", "/api/auth/guest", Caller(QStringLiteral("device-c")));
        QCOMPARE(third.status, 429);
        QVERIFY(third.object().value("retryAfterSeconds").toInteger() > 0);

        const QJsonObject feedback{
            {"kind", "issue"}, {"body", "It hurts"}, {"pageUrl", "app://plodwise-desktop"}};
        // Three feedback posts fit the limit of three. The fourth gets 429 with a wait of at most
        // an hour, the window of the per-hour limit.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(server->sendJson("POST", "/api/feedback", a, feedback).status, 204);
        const Reply limited = server->sendJson("POST", "/api/feedback", a, feedback);
        QCOMPARE(limited.status, 429);
        const qint64 wait = limited.object().value("retryAfterSeconds").toInteger();
        QVERIFY2(wait > 0 && wait <= 3600, limited.body);
        // The limit is per account.
        QCOMPARE(server->sendJson("POST", "/api/feedback", b, feedback).status, 204);
        // This body has kind "bug" and no pageUrl, and it is refused with 400. A body with kind
        // "suggestion" and no pageUrl is accepted in textIsStoredVerbatim.
        QCOMPARE(
            server->sendJson("POST", "/api/feedback", b, {{"kind", "bug"}, {"body", "x"}}).status,
            400);
        // After waiting the given time, a's count has run out and it may post again.
        server->clock().advanceMs(wait * 1000);
        QCOMPARE(server->sendJson("POST", "/api/feedback", a, feedback).status, 204);
    }

    // The product's own limits, as the server's documentation (README) states them.
    void productLimitsAreTheDocumentedOnes_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("allowed");
        QTest::addColumn<int>("status"); // of an allowed attempt
        // allowed is how many attempts succeed. For guests, attempts 0 to 29 each get 201, and
        // attempt 30, the thirty-first, must get 429.
        QTest::newRow("guests per address an hour") << "guest" << 30 << 201;
        QTest::newRow("feedback per account an hour") << "feedback" << 5 << 204;
        QTest::newRow("failed sign-ins per address") << "login" << 20 << 401;
    }
    void productLimitsAreTheDocumentedOnes() {
        QFETCH(QString, what);
        QFETCH(int, allowed);
        QFETCH(int, status);
        auto options = ServerFixture::testOptions();
        // A default-constructed RateLimits carries the values the product runs with, in place of
        // the limits testOptions sets.
        options.limits = plodwise::server::RateLimits{};
        const auto server = makeServer(options);
        Caller a;
        // Only feedback needs a signed-in account. Guest creation and failed sign-ins are made
        // without a token.
        if (what == "feedback")
            server->guest(a);
        const auto attempt = [&](int i) {
            // A new device id for each attempt, so only the per-address guest limit can stop them.
            if (what == "guest")
                return server->send("POST", "/api/auth/guest",
                                    Caller(QStringLiteral("device-%1").arg(i)));
            if (what == "feedback")
                return server->sendJson("POST", "/api/feedback", a,
                                        {{"kind", "issue"},
                                         {"body", QString::number(i)},
                                         {"pageUrl", "app://plodwise-desktop"}});
            // A new e-mail each time, so only the limit per client address counts.
            return server->sendJson(
                "POST", "/api/auth/login", a,
                {{"email", QStringLiteral("who%1@example.com").arg(i)}, {"password", "wrong123"}});
        };
        // Every allowed attempt must answer with the row's status. For sign-in that is 401,
        // because a failure that is still counted is not yet a 429.
        for (int i = 0; i < allowed; ++i)
            QCOMPARE(attempt(i).status, status);
        const Reply limited = attempt(allowed);
        QCOMPARE(limited.status, 429);
        QVERIFY(limited.object().value("retryAfterSeconds").toInteger() > 0);
    }

    // The code is in the text a person reads, in their language, and in no header.
    void codeMailsCarryTheCodeInTheirText_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("expectedLanguage");
        QTest::addColumn<QString>("phrase"); // a piece of the text in that language
        QTest::newRow("en") << "en"
                            << "en"
                            << "Your code is";
        QTest::newRow("zh") << "zh"
                            << "zh"
                            << "你的验证码是";
        QTest::newRow("es") << "es"
                            << "es"
                            << "Tu código es";
        QTest::newRow("pt") << "pt"
                            << "pt"
                            << "Seu código é";
        QTest::newRow("ja") << "ja"
                            << "ja"
                            << "確認コードは";
        QTest::newRow("ko") << "ko"
                            << "ko"
                            << "인증 코드는";
        // A language the server does not know falls back to English, both in the mail's recorded
        // language and in its text.
        QTest::newRow("unknown language") << "xx"
                                          << "en"
                                          << "Your code is";
    }

    void codeMailsCarryTheCodeInTheirText() {
        QFETCH(QString, lang);
        QFETCH(QString, expectedLanguage);
        QFETCH(QString, phrase);
        // Each row mails its own address, so no row shares an address, a cooldown or a code with
        // another.
        const QString email = QStringLiteral("mail-%1@example.com").arg(lang);
        Caller a{QStringLiteral("device-mail")};
        QCOMPARE(s().sendJson("POST", "/api/auth/send-verification-code", a,
                              {{"email", email}, {"lang", lang}})
                     .status,
                 204);
        // The fixture keeps each sent mail with its language, its body text and its head. The code
        // must appear in the text a person reads and nowhere in the head.
        const ServerFixture::Mail mail = s().lastMail(email);
        QCOMPARE(mail.language, expectedLanguage);
        const QString code = s().lastCode(email);
        QCOMPARE(code.size(), 6);
        QVERIFY2(mail.text.contains(phrase), qPrintable(mail.text));
        QVERIFY2(!mail.head.contains(code), qPrintable(mail.head));
        // And it is the code that registers.
        const Reply created =
            s().sendJson("POST", "/api/auth/register", a,
                         {{"email", email}, {"password", "secret123"}, {"verificationCode", code}});
        QCOMPARE(created.status, 201);
    }

    // The product's limit of codes per address (20 an hour), not a raised one.
    void codesPerAddressStopAtTheRealLimit() {
        auto options = ServerFixture::testOptions();
        options.limits = plodwise::server::RateLimits{};
        const auto server = makeServer(options);
        // Twenty codes an hour per client address is the figure this test pins down.
        const int limit = 20;
        Caller a;
        // Every ask uses a new address of the form limit<i>, so no cooldown per e-mail can
        // interfere. Only the count per client address grows.
        const auto ask = [&](int i, const char* path) {
            return server->sendJson(
                "POST", path, a,
                {{"email", QStringLiteral("limit%1@example.com").arg(i)}, {"lang", "en"}});
        };
        for (int i = 0; i < limit; ++i)
            QCOMPARE(ask(i, "/api/auth/send-verification-code").status, 204);
        const Reply limited = ask(limit, "/api/auth/send-verification-code");
        QCOMPARE(limited.status, 429);
        const qint64 wait = limited.object().value("retryAfterSeconds").toInteger();
        // The window is an hour and hardly any time has passed since the first ask, so the wait
        // must lie just under 3600 seconds.
        QVERIFY2(wait > 3500 && wait <= 3600, limited.body);
        // The refused ask sent no mail: no code exists for limit20.
        QCOMPARE(server->lastCode(QStringLiteral("limit%1@example.com").arg(limit)), QString());
        // Reset codes count against the same address.
        Caller owner{QStringLiteral("device-owner")};
        // After the full wait the hour's count is empty again. Registering limit0 then goes
        // through the fixture's own code request.
        server->clock().advanceMs(wait * 1000);
        server->registerAccount(owner, "limit0@example.com", "secret123");
        // Nineteen more verification codes, to fresh addresses. The reset code for the registered
        // limit0 would otherwise be sent, but it is refused with 429. Reset codes and verification
        // codes therefore share one count per address, with registerAccount's request as one of
        // the twenty.
        for (int i = 1; i < limit; ++i)
            QCOMPARE(ask(100 + i, "/api/auth/send-verification-code").status, 204);
        QCOMPARE(ask(0, "/api/auth/send-reset-code").status, 429);
    }

    // Wrong current passwords lock the account's password changes like failed sign-ins: five
    // failures per e-mail, locked for up to the 15-minute window.
    void changePasswordLocksOutAtTheRealLimit() {
        auto options = ServerFixture::testOptions();
        options.limits = plodwise::server::RateLimits{};
        const auto server = makeServer(options);
        Caller a{QStringLiteral("device-lockout")};
        server->registerAccount(a, "lockout@example.com", "secret123");
        const auto change = [&](const QString& current) {
            return server->sendJson("POST", "/api/auth/change-password", a,
                                    {{"currentPassword", current}, {"newPassword", "better456"}});
        };
        // Five wrong current passwords, each 401. The sixth change, with the right password, is
        // refused with 429.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(change("wrong123").status, 401);
        const Reply locked = change("secret123");
        QCOMPARE(locked.status, 429);
        const qint64 wait = locked.object().value("retryAfterSeconds").toInteger();
        QVERIFY2(wait > 0 && wait <= 15 * 60, locked.body);
        // Signing in with the right password is locked too: one count per e-mail.
        QCOMPARE(server
                     ->sendJson("POST", "/api/auth/login", a,
                                {{"email", "lockout@example.com"}, {"password", "secret123"}})
                     .status,
                 429);
        // Waiting the given time lets the change through with the right current password.
        server->clock().advanceMs(wait * 1000);
        const Reply changed = change("secret123");
        QCOMPARE(changed.status, 200);
    }

    void passwordResetSignsOutEverywhere() {
        Caller a{QStringLiteral("device-reset")};
        s().registerAccount(a, "reset@example.com", "secret123");
        // Unlike sign-in, asking for a reset code for an unknown address says so plainly: 400,
        // with "not registered" in the message.
        const Reply unknown = s().sendJson("POST", "/api/auth/send-reset-code", a,
                                           {{"email", "ghost@example.com"}, {"lang", "en"}});
        QCOMPARE(unknown.status, 400);
        QVERIFY(unknown.object().value("message").toString().contains("not registered"));

        QCOMPARE(s().sendJson("POST", "/api/auth/send-reset-code", a,
                              {{"email", "reset@example.com"}, {"lang", "pt"}})
                     .status,
                 204);
        // The second ask falls within the cooldown and gets 429. The code from the first ask stays
        // usable.
        QCOMPARE(s().sendJson("POST", "/api/auth/send-reset-code", a,
                              {{"email", "reset@example.com"}, {"lang", "pt"}})
                     .status,
                 429);
        const QString code = s().lastCode("reset@example.com");
        const QJsonObject reset{{"email", "reset@example.com"},
                                {"verificationCode", code},
                                {"newPassword", "better456"}};
        // The reset itself ends every session, the caller's included, so the old token now gets
        // 401.
        QCOMPARE(s().sendJson("POST", "/api/auth/reset-password", a, reset).status, 204);
        QCOMPARE(s().get("/api/tasks", a).status, 401);
        // The code was spent by the reset, so the same body is refused with 400.
        QCOMPARE(s().sendJson("POST", "/api/auth/reset-password", a, reset).status, 400); // used
        // Only the new password signs in after the reset.
        QCOMPARE(s().sendJson("POST", "/api/auth/login", a,
                              {{"email", "reset@example.com"}, {"password", "secret123"}})
                     .status,
                 401);
        QCOMPARE(s().sendJson("POST", "/api/auth/login", a,
                              {{"email", "reset@example.com"}, {"password", "better456"}})
                     .status,
                 200);
    }

    void changePasswordGivesAFreshToken() {
        Caller a{QStringLiteral("device-change")};
        s().registerAccount(a, "change@example.com", "secret123");
        Caller other{QStringLiteral("device-change-2")};
        // A second session on another device, signed in with the same account, to show that a
        // password change ends it too.
        other.token = s().sendJson("POST", "/api/auth/login", other,
                                   {{"email", "change@example.com"}, {"password", "secret123"}})
                          .object()
                          .value("token")
                          .toString();
        const auto change = [&](const QString& current, const QString& next) {
            return s().sendJson("POST", "/api/auth/change-password", a,
                                {{"currentPassword", current}, {"newPassword", next}});
        };
        QCOMPARE(change("wrong123", "better456").status, 401);
        // An account that has a password cannot skip it by sending an empty current password.
        QCOMPARE(change("", "better456").status, 401); // the account has a password
        // A new password that fails the password rule is refused with 400 before anything changes.
        QCOMPARE(change("secret123", "short").status, 400);
        // The change answers with a new token, different from the caller's. Both old sessions, the
        // caller's and the other device's, stop working, and only the new token reads the tasks.
        const Reply changed = change("secret123", "better456");
        QCOMPARE(changed.status, 200);
        const QString fresh = changed.object().value("token").toString();
        QVERIFY(!fresh.isEmpty() && fresh != a.token);
        QCOMPARE(s().get("/api/tasks", a).status, 401);
        QCOMPARE(s().get("/api/tasks", other).status, 401);
        a.token = fresh;
        QCOMPARE(s().get("/api/tasks", a).status, 200);

        // A guest has no password to change, so the call is forbidden with 403.
        Caller guest{QStringLiteral("device-change-guest")};
        s().guest(guest);
        QCOMPARE(s().sendJson("POST", "/api/auth/change-password", guest,
                              {{"currentPassword", ""}, {"newPassword", "better456"}})
                     .status,
                 403);
    }

    void claimMovesOnlyAGuestsTasks() {
        Caller device{QStringLiteral("device-claim")};
        s().guest(device);
        const QString guestToken = device.token;
        createTask(device, once("guest one", today()));
        createTask(device, once("guest two", today()));

        // The account signs in from the same installation as the guest. A claim is accepted only
        // from that device, as the thief's attempt below shows.
        Caller account{QStringLiteral("device-claim")};
        s().registerAccount(account, "claim@example.com", "secret123");
        createTask(account, once("own", today()));
        // The version before the claim, so the claim's own bump can be seen.
        const qint64 before = version(account);

        // A guest cannot claim, and an account's token is not a guest's.
        Caller otherGuest{QStringLiteral("device-claim")};
        // otherGuest is itself a guest, and guests may not claim: 403.
        s().guest(otherGuest);
        QCOMPARE(
            s().sendJson("POST", "/api/auth/claim-guest", otherGuest, {{"guestToken", guestToken}})
                .status,
            403);
        Caller stranger{QStringLiteral("device-claim")};
        s().registerAccount(stranger, "stranger@example.com", "secret123");
        // The token passed is a registered account's, not a guest's: 403.
        QCOMPARE(
            s().sendJson("POST", "/api/auth/claim-guest", account, {{"guestToken", stranger.token}})
                .status,
            403);
        // A string that is no token at all gets 400.
        QCOMPARE(
            s().sendJson("POST", "/api/auth/claim-guest", account, {{"guestToken", "nonsense"}})
                .status,
            400);
        // The guest token must come from the same installation.
        Caller thief{QStringLiteral("device-thief")};
        s().registerAccount(thief, "thief@example.com", "secret123");
        QCOMPARE(s().sendJson("POST", "/api/auth/claim-guest", thief, {{"guestToken", guestToken}})
                     .status,
                 400);

        // The real claim: 204, and the guest's two tasks join the account's.
        QCOMPARE(
            s().sendJson("POST", "/api/auth/claim-guest", account, {{"guestToken", guestToken}})
                .status,
            204);
        // New tasks are listed first. The guest listed "guest two" before "guest one", and the
        // claim appends the guest's tasks after "own" in that order.
        const QJsonArray tasks = s().get("/api/tasks", account).array();
        QStringList texts;
        for (const QJsonValue& t : tasks)
            texts.append(t.toObject().value("text").toString());
        // The guest's tasks go after the account's own, in the guest's order.
        QCOMPARE(texts, (QStringList{"own", "guest two", "guest one"}));
        QVERIFY(version(account) > before);
        // The guest account is gone, so its token now gets 401. The thief's failed claim left the
        // thief with no tasks.
        QCOMPARE(s().get("/api/tasks", device).status, 401); // the guest is gone
        QCOMPARE(s().get("/api/tasks", thief).array().size(), 0);
    }

    void tasksAreCreatedRewrittenAndDeleted() {
        Caller a;
        s().guest(a);
        // The text is sent with spaces around it and comes back trimmed.
        const Reply created = s().sendJson("POST", "/api/tasks", a,
                                           {{"text", "  Water the plants  "},
                                            {"targetCount", 2},
                                            {"description", "the big ones"},
                                            {"type", "once"},
                                            {"dueDate", inDays(1)},
                                            {"reminderAt", qint64(1741600000000)}});
        QCOMPARE(created.status, 201);
        QJsonObject task = created.object();
        const qint64 id = task.value("id").toInteger();
        QCOMPARE(task.value("text").toString(), QStringLiteral("Water the plants"));
        QCOMPARE(task.value("createdDate").toString(), today());
        QCOMPARE(task.value("dueDate").toString(), inDays(1));
        QCOMPARE(task.value("checkedCount").toInt(), 0);
        QCOMPARE(task.value("reminderAt").toInteger(), 1741600000000);
        // Members without a value are left out of the JSON, not sent as null.
        QVERIFY(!task.contains("completedDate"));

        const Reply repeat = s().sendJson(
            "POST", "/api/tasks", a,
            {{"text", "Stretch"},
             {"type", "repeat"},
             {"targetCount", 1},
             {"repeat", QJsonObject{{"kind", "weekly"}, {"weekdays", QJsonArray{5, 1, 3}}}}});
        QCOMPARE(repeat.status, 201);
        // Weekdays sent as 5, 1, 3 come back sorted as 1, 3, 5. A repeating task carries no
        // dueDate.
        QCOMPARE(repeat.object().value("repeat").toObject(),
                 (QJsonObject{{"kind", "weekly"}, {"weekdays", QJsonArray{1, 3, 5}}}));
        QVERIFY(!repeat.object().contains("dueDate"));

        // A partial update changes only what it names.
        const Reply partial =
            s().sendJson("PUT", QStringLiteral("/api/tasks/%1").arg(id), a,
                         {{"text", "Water all plants"}, {"targetCount", 3}, {"description", ""}});
        QCOMPARE(partial.status, 200);
        task = partial.object();
        QCOMPARE(task.value("text").toString(), QStringLiteral("Water all plants"));
        QCOMPARE(task.value("targetCount").toInt(), 3);
        QVERIFY(!task.contains("description"));
        QCOMPARE(task.value("reminderAt").toInteger(), 1741600000000);

        // A full rewrite with reminderAt 0 clears the reminder.
        const Reply rewrite = s().sendJson("PUT", QStringLiteral("/api/tasks/%1").arg(id), a,
                                           {{"text", "Water all plants"},
                                            {"type", "once"},
                                            {"dueDate", inDays(1)},
                                            {"targetCount", 3},
                                            {"reminderAt", 0}});
        QCOMPARE(rewrite.status, 200);
        QVERIFY(!rewrite.object().contains("reminderAt"));
        // The list shows new tasks first. The task created first, ahead of Stretch, is therefore
        // the last entry, and it must equal the rewrite's reply.
        QCOMPARE(s().get("/api/tasks", a).array().last().toObject(), rewrite.object());

        // Deleting twice: the second delete finds nothing and answers 404. Only Stretch is left.
        QCOMPARE(s().send("DELETE", QStringLiteral("/api/tasks/%1").arg(id), a).status, 204);
        QCOMPARE(s().send("DELETE", QStringLiteral("/api/tasks/%1").arg(id), a).status, 404);
        QCOMPARE(s().get("/api/tasks", a).array().size(), 1);
    }

    // The time of day a reminder was set for is kept beside its instant: written with it,
    // kept by writes that leave the reminder alone, dropped with the reminder, and dropped by
    // a writer that sets the instant without it (one that does not know the member).
    void reminderTimeTravelsWithTheReminder() {
        Caller a;
        s().guest(a);
        const QJsonObject daily{{"kind", "daily"}};
        // Sends a full rewrite of the daily Stretch task with the given reminder members merged
        // in. The run stops through qFatal unless it gets 200, and the task JSON from the reply is
        // returned.
        const auto rewrite = [&](qint64 id, const QJsonObject& reminder) {
            QJsonObject body{{"text", "Stretch"}, {"type", "repeat"}, {"repeat", daily}};
            for (auto it = reminder.begin(); it != reminder.end(); ++it)
                body.insert(it.key(), it.value());
            const Reply reply =
                s().sendJson("PUT", QStringLiteral("/api/tasks/%1").arg(id), a, body);
            if (reply.status != 200)
                qFatal("rewrite failed: %d %s", reply.status, reply.body.constData());
            return reply.object();
        };
        // Finds the task by id in the listing, to check what was stored and not only what a reply
        // said. qFatal does not return, so the lambda needs no return after it.
        const auto listed = [&](qint64 id) {
            for (const QJsonValue& t : s().get("/api/tasks", a).array()) {
                if (t.toObject().value("id").toInteger() == id)
                    return t.toObject();
            }
            qFatal("task %lld is not listed", static_cast<long long>(id));
        };
        const Reply created = s().sendJson("POST", "/api/tasks", a,
                                           {{"text", "Stretch"},
                                            {"type", "repeat"},
                                            {"repeat", daily},
                                            {"reminderAt", qint64(1741600200000)},
                                            {"reminderTime", "09:30"}});
        QCOMPARE(created.status, 201);
        const qint64 id = created.object().value("id").toInteger();
        QCOMPARE(created.object().value("reminderTime").toString(), QStringLiteral("09:30"));
        QCOMPARE(listed(id).value("reminderTime").toString(), QStringLiteral("09:30"));

        // A partial write that names only the text leaves both reminder members as they were.
        const Reply renamed = s().sendJson("PUT", QStringLiteral("/api/tasks/%1").arg(id), a,
                                           {{"text", "Stretch well"}});
        QCOMPARE(renamed.object().value("reminderTime").toString(), QStringLiteral("09:30"));
        // A snooze: the instant moves, the time of day stays.
        QJsonObject t =
            rewrite(id, {{"reminderAt", qint64(1741600800000)}, {"reminderTime", "09:30"}});
        QCOMPARE(t.value("reminderAt").toInteger(), 1741600800000);
        QCOMPARE(t.value("reminderTime").toString(), QStringLiteral("09:30"));
        t = rewrite(id, {{"reminderAt", qint64(1741600800000)}, {"reminderTime", "23:05"}});
        QCOMPARE(listed(id).value("reminderTime").toString(), QStringLiteral("23:05"));
        // An explicit null drops the time of day while the instant stays.
        t = rewrite(id,
                    {{"reminderAt", qint64(1741600800000)}, {"reminderTime", QJsonValue::Null}});
        QVERIFY(!t.contains("reminderTime"));
        rewrite(id, {{"reminderAt", qint64(1741600800000)}, {"reminderTime", "23:05"}});
        // Just before this, 23:05 was set again. A rewrite that sends an instant without
        // reminderTime then drops the stored time.
        t = rewrite(id, {{"reminderAt", qint64(1741687200000)}});
        QCOMPARE(t.value("reminderAt").toInteger(), 1741687200000);
        QVERIFY(!t.contains("reminderTime"));
        rewrite(id, {{"reminderAt", qint64(1741600800000)}, {"reminderTime", "23:05"}});
        // reminderAt 0 drops the reminder, and the time of day with it, even though reminderTime
        // is sent.
        t = rewrite(id, {{"reminderAt", 0}, {"reminderTime", "23:05"}});
        QVERIFY(!t.contains("reminderAt") && !t.contains("reminderTime"));
        QCOMPARE(listed(id), t);

        // Without a reminder there is no time of day to keep.
        const Reply bare =
            s().sendJson("POST", "/api/tasks", a,
                         {{"text", "Read"}, {"type", "once"}, {"reminderTime", "07:00"}});
        QCOMPARE(bare.status, 201);
        QVERIFY(!bare.object().contains("reminderTime"));
    }

    // A database that an older server left (before reminders kept their time of day) keeps
    // every task through the migration, and takes the new member afterwards.
    void olderDatabaseKeepsItsTasks() {
        using namespace plodwise::server;
        QTemporaryDir dir;
        // Uses a fresh PostgreSQL database when the suite runs on that cluster, and otherwise a
        // SQLite file in a temporary directory that is removed with dir.
        Database db(m_postgres ? m_postgres->createDatabase() : dir.filePath("old.sqlite3"));
        // Builds the schema only up to version 1. The tasks table then has the columns listed
        // below, without one for the reminder's time of day.
        migrateTo(db, 1);
        // Rows are written with plain SQL, as an old server would have stored them. RETURNING id
        // gives the new row's id on both backends.
        const qint64 user = db.scalar("INSERT INTO users (is_guest, created_at, created_date)"
                                      " VALUES (1, 5, '2025-03-01') RETURNING id")
                                .toLongLong();
        const QString columns =
            "user_id, title, description, task_type, created_date, due_date, postponed_from,"
            " target_count, checked_count, completed_date, last_checked_date, completed_at,"
            " repeat_kind, repeat_weekdays, repeat_month_day, sort_order, updated_at, reminder_at";
        // The weekly task stores its weekdays as the text '1,3'. The migrated read must turn this
        // into the list {1, 3}, and keep every other column, including the reminder instant.
        const qint64 weekly =
            db.scalar("INSERT INTO tasks (" + columns +
                          ") VALUES (?, 'Stretch', 'slowly', 'repeat', '2025-03-01', NULL, NULL,"
                          " 2, 1, NULL, '2025-03-09', 77, 'weekly', '1,3', NULL, 4, 88, ?)"
                          " RETURNING id",
                      {user, qint64(1741600800000)})
                .toLongLong();
        // The one-off task has NULL in every optional column, and each NULL must read back as the
        // member's default.
        const qint64 once =
            db.scalar("INSERT INTO tasks (" + columns +
                          ") VALUES (?, 'Post', NULL, 'once', '2025-03-01', '2025-03-12',"
                          " '2025-03-11', 1, 0, NULL, NULL, NULL, NULL, NULL, NULL, 5, 99, NULL)"
                          " RETURNING id",
                      {user})
                .toLongLong();

        // Runs every remaining migration, then reads the rows through the same select and reader
        // the server uses.
        migrate(db);
        QList<StoredTask> tasks;
        db.each(taskRows::select() + " WHERE user_id = ? ORDER BY id", {user},
                [&tasks](const Row& row) { tasks.append(taskRows::read(row)); });
        // The expected tasks set only the members the rows filled. Any member left at its default
        // must also read back at its default for == to hold.
        StoredTask expectedWeekly;
        expectedWeekly.id = weekly;
        expectedWeekly.title = "Stretch";
        expectedWeekly.description = "slowly";
        expectedWeekly.type = "repeat";
        expectedWeekly.createdDate = "2025-03-01";
        expectedWeekly.targetCount = 2;
        expectedWeekly.checkedCount = 1;
        expectedWeekly.lastCheckedDate = "2025-03-09";
        expectedWeekly.completedAt = 77;
        expectedWeekly.repeat = plodwise::TaskRepeat{"weekly", QList<int>{1, 3}, {}};
        expectedWeekly.sortOrder = 4;
        expectedWeekly.updatedAt = 88;
        expectedWeekly.reminderAt = 1741600800000;
        StoredTask expectedOnce;
        expectedOnce.id = once;
        expectedOnce.title = "Post";
        expectedOnce.createdDate = "2025-03-01";
        expectedOnce.dueDate = "2025-03-12";
        expectedOnce.postponedFrom = "2025-03-11";
        expectedOnce.sortOrder = 5;
        expectedOnce.updatedAt = 99;
        QCOMPARE(tasks.size(), 2);
        QVERIFY(tasks[0] == expectedWeekly);
        QVERIFY(tasks[1] == expectedOnce);
        // A migrated task has no time of day, so its JSON leaves reminderTime out.
        QVERIFY(!tasks[0].toJson("2025-03-10").contains("reminderTime"));

        // Writing a reminderTime through the server's own update, and reading it back, shows that
        // the migration added a working column for it.
        StoredTask kept = tasks[0];
        kept.reminderTime = "07:30";
        db.run(taskRows::update(), taskRows::updateValues(kept, user));
        const auto row = db.one(taskRows::select() + " WHERE id = ?", {weekly});
        QVERIFY(row);
        QCOMPARE(taskRows::read(*row).reminderTime, QStringLiteral("07:30"));
    }

    // SQL metacharacters are plain text: stored and returned exactly.
    void textIsStoredVerbatim() {
        Caller a;
        s().guest(a);
        // Quotes, a statement terminator, an SQL comment, a backslash, the LIKE wildcards % and _,
        // accented and CJK letters and an emoji. All of it must come back unchanged.
        const QString nasty = QStringLiteral("'); DROP TABLE tasks; -- \" \\ % _ ü 漢字 🌱");
        const QString description = QStringLiteral("line one\nline ' two; DELETE FROM users;");
        const Reply created =
            s().sendJson("POST", "/api/tasks", a,
                         {{"text", nasty}, {"description", description}, {"dueDate", today()}});
        QCOMPARE(created.status, 201);
        const QJsonObject stored = s().get("/api/tasks", a).array().first().toObject();
        QCOMPARE(stored.value("text").toString(), nasty);
        QCOMPARE(stored.value("description").toString(), description);
        // The same text is accepted as feedback. The body has no pageUrl, so that member is
        // optional.
        const Reply feedback =
            s().sendJson("POST", "/api/feedback", a, {{"kind", "suggestion"}, {"body", nasty}});
        QCOMPARE(feedback.status, 204);
        // A surrogate pair written as JSON escapes is one character, kept as it is.
        const Reply pair = s().send("POST", "/api/tasks", a, R"({"text":"a\ud83c\udf31x"})");
        QCOMPARE(pair.status, 201);
        QCOMPARE(pair.object().value("text").toString(), QStringLiteral("a🌱x"));
        // The new task is listed first, ahead of the earlier one.
        QCOMPARE(s().get("/api/tasks", a).array().first().toObject().value("text").toString(),
                 QStringLiteral("a🌱x"));
    }

    void badInputsChangeNothing_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path"); // {id}: own task, {other}: another account's
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // One row per entry of the shared bad-input table, named after it. The path may hold {id},
        // {other} and {otherDevice}, which are filled in per run.
        for (const BadInput& input : badInputs())
            QTest::newRow(input.name) << QByteArray(input.method) << QString::fromLatin1(input.path)
                                      << input.body << input.status;
    }

    void badInputsChangeNothing() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        Caller a{QStringLiteral("device-bad")};
        // The account's e-mail is made from the data tag, with spaces turned into hyphens and
        // letters lower-cased. Each row thus registers an address of its own.
        s().registerAccount(a,
                            QStringLiteral("bad-%1@example.com")
                                .arg(QTest::currentDataTag())
                                .replace(u' ', u'-')
                                .toLower(),
                            "secret123");
        // The caller's own task has a target of 2. Account b, a guest on another device, owns a
        // task and a device id that the paths may point at.
        const qint64 own = createTask(a, once("mine", today(), 2));
        Caller b{QStringLiteral("device-bad-other")};
        s().guest(b);
        const qint64 other = createTask(b, once("theirs", today()));
        const QString otherDevice =
            s().get("/api/devices", b).array().first().toObject().value("id").toString();

        // Snapshots of both accounts' tasks, a's streak and a's version. After the bad request,
        // every one of them must be byte-for-byte the same.
        const QByteArray before = s().get("/api/tasks", a).body;
        const QByteArray beforeOther = s().get("/api/tasks", b).body;
        const QByteArray streakBefore = s().get("/api/streak", a).body;
        const qint64 versionBefore = version(a);
        // Fills the path placeholders with the real ids. The body only ever refers to the two task
        // ids.
        const QString resolved = QString(path)
                                     .replace("{id}", QString::number(own))
                                     .replace("{otherDevice}", otherDevice)
                                     .replace("{other}", QString::number(other));
        const QByteArray resolvedBody = QByteArray(body)
                                            .replace("{id}", QByteArray::number(own))
                                            .replace("{other}", QByteArray::number(other));
        // An empty body for a method other than POST sends no body at all. A POST always sends
        // one, even when it is empty.
        const Reply reply =
            s().send(method, resolved, a,
                     resolvedBody.isEmpty() && method != "POST" ? std::nullopt
                                                                : std::optional(resolvedBody));
        // The status must be the row's, and the refusal must explain itself in a message. Nothing
        // may change on either account, and the sync version must stay put.
        QCOMPARE(reply.status, status);
        QVERIFY2(!reply.object().value("message").toString().isEmpty(), reply.body);
        QCOMPARE(s().get("/api/tasks", a).body, before);
        QCOMPARE(s().get("/api/tasks", b).body, beforeOther);
        QCOMPARE(s().get("/api/streak", a).body, streakBefore);
        QCOMPARE(version(a), versionBefore);
    }

    // A body over the limit is refused from its Content-Length, before it is read.
    void oversizedBodiesAreRefused() {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, s().port());
        QVERIFY(socket.waitForConnected(5000));
        // The headers announce 100,000,000 bytes but only 4096 follow. The server can answer only
        // from the Content-Length, without waiting for a body that never arrives.
        socket.write("POST /api/tasks HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                     "Content-Type: application/json\r\nContent-Length: 100000000\r\n\r\n" +
                     QByteArray(4096, 'x'));
        // The server runs on this thread: wait with the event loop running.
        QByteArray answer;
        // QTRY_VERIFY_WITH_TIMEOUT keeps spinning the event loop and re-reading the socket. The
        // loop ends when the JSON error body's closing brace has arrived, or after five seconds.
        QTRY_VERIFY_WITH_TIMEOUT((answer += socket.readAll()).contains("}"), 5000);
        QVERIFY2(answer.startsWith("HTTP/1.1 413"), answer);
        QVERIFY(answer.contains("\"message\""));

        // Just over the limit, sent in full through the ordinary client.
        Caller a;
        s().guest(a);
        // The fixture's limit is 64 KiB.
        const QByteArray big =
            "{\"text\":\"a\",\"description\":\"" + QByteArray(64 * 1024, 'x') + "\"}";
        const Reply reply = s().send("POST", "/api/tasks", a, big);
        // The test accepts 413, or 0 from the client when no status was received. In either case
        // no task may be stored.
        QVERIFY2(reply.status == 413 || reply.status == 0, reply.body);
        QCOMPARE(s().get("/api/tasks", a).array().size(), 0);
        // The server is still there.
        QCOMPARE(s().get("/api/tasks", a).status, 200);
    }

    void checkSetsAndClearsCompletion() {
        Caller a;
        s().guest(a);
        const qint64 id = createTask(a, once("Drink water", today(), 3));
        const auto check = [&](int count) {
            const Reply reply = s().sendJson("PATCH", QStringLiteral("/api/tasks/%1/check").arg(id),
                                             a, {{"checkedCount", count}});
            if (reply.status != 200)
                qFatal("check failed: %d %s", reply.status, reply.body.constData());
            return reply.object();
        };
        // Two of three checks: no completion members yet.
        QJsonObject task = check(2);
        QCOMPARE(task.value("checkedCount").toInt(), 2);
        QVERIFY(!task.contains("completedDate"));
        QVERIFY(!task.contains("completedAt"));
        // Reaching the target sets completedDate to today and completedAt to the fixture clock's
        // current milliseconds.
        task = check(3);
        QCOMPARE(task.value("completedDate").toString(), today());
        QCOMPARE(task.value("completedAt").toInteger(), s().clock().nowMs());
        task = check(99); // clamped to the target
        QCOMPARE(task.value("checkedCount").toInt(), 3);
        // Dropping below the target removes both completion members again.
        task = check(1);
        QVERIFY(!task.contains("completedDate"));
        QVERIFY(!task.contains("completedAt"));
    }

    // A repeating task's count is today's: the next day reads 0 again.
    void repeatingCountsRollOverAtMidnight() {
        Caller a;
        s().guest(a);
        // A daily task that needs two checks a day.
        const qint64 id = createTask(a, {{"text", "Push-ups"},
                                         {"type", "repeat"},
                                         {"targetCount", 2},
                                         {"repeat", QJsonObject{{"kind", "daily"}}}});
        const QString path = QStringLiteral("/api/tasks/%1/check").arg(id);
        // For a repeating task, reaching the target sets completedAt but never completedDate.
        QJsonObject task = s().sendJson("PATCH", path, a, {{"checkedCount", 2}}).object();
        QCOMPARE(task.value("checkedCount").toInt(), 2);
        QVERIFY(task.contains("completedAt"));
        QVERIFY(!task.contains("completedDate"));

        // 23:59 the same day in the server's zone: still counted.
        s().clock().setNow(QDateTime(s().clock().now().date(), QTime(23, 59), s().clock().zone()));
        QCOMPARE(s().get("/api/tasks", a).array().first().toObject().value("checkedCount").toInt(),
                 2);
        // Two minutes later it is 00:01 the next day. The stored count is from yesterday, so it
        // reads 0 and completedAt is gone. today() now gives the new date.
        s().clock().advanceMs(2 * 60 * 1000);
        task = s().get("/api/tasks", a).array().first().toObject();
        QCOMPARE(task.value("checkedCount").toInt(), 0);
        QVERIFY(!task.contains("completedAt"));
        // A new check counts on the new day, and lastCheckedDate records it.
        task = s().sendJson("PATCH", path, a, {{"checkedCount", 1}}).object();
        QCOMPARE(task.value("checkedCount").toInt(), 1);
        QCOMPARE(task.value("lastCheckedDate").toString(), today());
    }

    void pickupAndPostponeMoveOneOffTasks_data() {
        QTest::addColumn<int>("dueIn"); // days from today
        QTest::addColumn<QByteArray>("action");
        QTest::addColumn<int>("movedTo"); // days from today
        QTest::addColumn<bool>("recordsOrigin");
        // Postpone moves the task to one day after the later of its due date and today. Due in 3
        // days goes to 4, due 3 days ago goes to tomorrow. It also records the old due date.
        QTest::newRow("postpone due today") << 0 << QByteArray("postpone") << 1 << true;
        QTest::newRow("postpone overdue") << -3 << QByteArray("postpone") << 1 << true;
        QTest::newRow("postpone due later") << 3 << QByteArray("postpone") << 4 << true;
        // Pick up moves the task to the earlier of its due date and today. Due in 3 days comes to
        // today, while 2 days overdue stays where it is. No origin is recorded.
        QTest::newRow("pick up due later") << 3 << QByteArray("pickup") << 0 << false;
        QTest::newRow("pick up due today") << 0 << QByteArray("pickup") << 0 << false;
        QTest::newRow("pick up overdue") << -2 << QByteArray("pickup") << -2 << false;
    }

    void pickupAndPostponeMoveOneOffTasks() {
        QFETCH(int, dueIn);
        QFETCH(QByteArray, action);
        QFETCH(int, movedTo);
        QFETCH(bool, recordsOrigin);
        Caller a;
        s().guest(a);
        const qint64 id = createTask(a, once("Call mum", inDays(dueIn)));
        // The action is the last segment of the path, with no body.
        const Reply reply = s().send(
            "POST", QStringLiteral("/api/tasks/%1/%2").arg(id).arg(QString::fromLatin1(action)), a);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.object().value("dueDate").toString(), inDays(movedTo));
        if (recordsOrigin)
            QCOMPARE(reply.object().value("postponedFromDueDate").toString(), inDays(dueIn));
        else
            QVERIFY(!reply.object().contains("postponedFromDueDate"));
        // The list must hold exactly what the move's reply said.
        QCOMPARE(s().get("/api/tasks", a).array().first().toObject(), reply.object());
    }

    void repeatingAndFinishedTasksRefuseMoves() {
        Caller a;
        s().guest(a);
        // A monthly task on day 31. Neither move applies to a repeating task, and both get 409
        // with a message.
        const qint64 repeat =
            createTask(a, {{"text", "Read"},
                           {"type", "repeat"},
                           {"repeat", QJsonObject{{"kind", "monthly"}, {"monthDay", 31}}}});
        for (const char* action : {"pickup", "postpone"}) {
            const Reply reply =
                s().send("POST", QStringLiteral("/api/tasks/%1/%2").arg(repeat).arg(action), a);
            QCOMPARE(reply.status, 409);
            QVERIFY(!reply.object().value("message").toString().isEmpty());
        }
        // One check completes a one-off task with target 1. Once completed, it can no longer be
        // postponed.
        const qint64 done = createTask(a, once("Done", today()));
        s().sendJson("PATCH", QStringLiteral("/api/tasks/%1/check").arg(done), a,
                     {{"checkedCount", 1}});
        QCOMPARE(s().send("POST", QStringLiteral("/api/tasks/%1/postpone").arg(done), a).status,
                 409);
    }

    // The program shows a task it creates at the top of the list; the server files it there.
    void reorderSetsTheListOrderAndNewTasksComeFirst() {
        Caller a;
        s().guest(a);
        // Ids in the order the list returns them.
        const auto order = [&] {
            QList<qint64> ids;
            for (const QJsonValue& t : s().get("/api/tasks", a).array())
                ids.append(t.toObject().value("id").toInteger());
            return ids;
        };
        const qint64 one = createTask(a, once("one", today()));
        const qint64 two = createTask(a, once("two", today()));
        const qint64 three = createTask(a, once("three", today()));
        // Each new task is filed above the ones before it.
        QCOMPARE(order(), (QList<qint64>{three, two, one}));
        QCOMPARE(s().sendJson("PUT", "/api/tasks/order", a, {{"ids", QJsonArray{one, two, three}}})
                     .status,
                 204);
        QCOMPARE(order(), (QList<qint64>{one, two, three}));
        // Ids left out keep their order after the listed ones.
        QCOMPARE(s().sendJson("PUT", "/api/tasks/order", a, {{"ids", QJsonArray{two}}}).status,
                 204);
        // The order was one, two, three. Sending only two puts it first, and one and three follow
        // in their previous order.
        QCOMPARE(order(), (QList<qint64>{two, one, three}));
        // A task created after a reorder still goes to the top.
        const qint64 four = createTask(a, once("four", today()));
        QCOMPARE(order(), (QList<qint64>{four, two, one, three}));
    }

    void postponeNeverLeavesTheCalendar() {
        Caller a;
        s().guest(a);
        // 9999-12-31 is the last date the calendar reaches here. Postponing it is refused with
        // 409, and neither the tasks nor the sync version change.
        const qint64 id = createTask(a, once("Someday", QStringLiteral("9999-12-31")));
        const QByteArray before = s().get("/api/tasks", a).body;
        const qint64 versionBefore = version(a);
        const Reply refused = s().send("POST", QStringLiteral("/api/tasks/%1/postpone").arg(id), a);
        QCOMPARE(refused.status, 409);
        QVERIFY(!refused.object().value("message").toString().isEmpty());
        QCOMPARE(s().get("/api/tasks", a).body, before);
        QCOMPARE(version(a), versionBefore);
        // The day before the end still moves.
        const qint64 eve = createTask(a, once("Eve", QStringLiteral("9999-12-30")));
        const Reply moved = s().send("POST", QStringLiteral("/api/tasks/%1/postpone").arg(eve), a);
        QCOMPARE(moved.status, 200);
        QCOMPARE(moved.object().value("dueDate").toString(), QStringLiteral("9999-12-31"));
    }

    void tasksPerAccountAreCapped() {
        auto options = ServerFixture::testOptions();
        // This server holds at most three tasks per account.
        options.maxTasksPerAccount = 3;
        const auto server = makeServer(options);
        Caller a;
        server->guest(a);
        QList<qint64> ids;
        for (int i = 0; i < 3; ++i) {
            const Reply created = server->sendJson("POST", "/api/tasks", a,
                                                   once(QStringLiteral("t%1").arg(i), today()));
            QCOMPARE(created.status, 201);
            ids.append(created.object().value("id").toInteger());
        }
        const Reply refused =
            server->sendJson("POST", "/api/tasks", a, once("one too many", today()));
        QCOMPARE(refused.status, 409);
        // The refusal's message names the cap, so it must contain "3".
        QVERIFY2(refused.object().value("message").toString().contains("3"), refused.body);
        QCOMPARE(server->get("/api/tasks", a).array().size(), 3);
        // Another account has its own room; a deleted task makes room again.
        Caller b{QStringLiteral("device-b")};
        server->guest(b);
        QCOMPARE(server->sendJson("POST", "/api/tasks", b, once("theirs", today())).status, 201);
        QCOMPARE(server->send("DELETE", QStringLiteral("/api/tasks/%1").arg(ids[0]), a).status,
                 204);
        QCOMPARE(server->sendJson("POST", "/api/tasks", a, once("fits again", today())).status,
                 201);

        // Moving a guest's tasks in may not pass the cap either.
        Caller device{QStringLiteral("device-full")};
        server->guest(device);
        const QString guestToken = device.token;
        // The guest has two tasks and the account has two of its own. 2 + 2 = 4 would pass the cap
        // of 3, so the claim gets 409 and moves nothing.
        for (int i = 0; i < 2; ++i)
            QCOMPARE(server->sendJson("POST", "/api/tasks", device, once("guest", today())).status,
                     201);
        Caller account{QStringLiteral("device-full")};
        server->registerAccount(account, "full@example.com", "secret123");
        for (int i = 0; i < 2; ++i)
            QCOMPARE(server->sendJson("POST", "/api/tasks", account, once("own", today())).status,
                     201);
        const Reply claim = server->sendJson("POST", "/api/auth/claim-guest", account,
                                             {{"guestToken", guestToken}});
        QCOMPARE(claim.status, 409);
        QCOMPARE(server->get("/api/tasks", account).array().size(), 2);
        QCOMPARE(server->get("/api/tasks", device).array().size(), 2); // the guest keeps them
    }

    void syncVersionGrowsWithChangesFromAnyDevice() {
        Caller laptop{QStringLiteral("device-laptop")};
        s().registerAccount(laptop, "sync@example.com", "secret123");
        Caller desktop{QStringLiteral("device-desktop")};
        // The desktop signs in to the laptop's account, so both sessions share one sync version.
        desktop.token = s().sendJson("POST", "/api/auth/login", desktop,
                                     {{"email", "sync@example.com"}, {"password", "secret123"}})
                            .object()
                            .value("token")
                            .toString();
        qint64 last = version(laptop);
        // Reports whether the version rose since the last reading, then remembers the new reading.
        // Each check is against the step just before it.
        const auto grew = [&] {
            const qint64 now = version(laptop);
            const bool up = now > last;
            last = now;
            return up;
        };
        // Creating, checking, renaming, writing the streak and deleting each raise the version.
        // Reads leave it as it was.
        QVERIFY(!grew()); // reading changes nothing
        const qint64 id = createTask(desktop, once("from the desktop", today()));
        QVERIFY(grew());
        s().sendJson("PATCH", QStringLiteral("/api/tasks/%1/check").arg(id), desktop,
                     {{"checkedCount", 1}});
        QVERIFY(grew());
        s().sendJson("PUT", QStringLiteral("/api/tasks/%1").arg(id), desktop,
                     {{"text", "renamed"}});
        QVERIFY(grew());
        s().sendJson("PUT", "/api/streak", desktop, {{"completedDates", QJsonArray{today()}}});
        QVERIFY(grew());
        s().send("DELETE", QStringLiteral("/api/tasks/%1").arg(id), desktop);
        QVERIFY(grew());
        s().get("/api/tasks", desktop);
        QVERIFY(!grew());
    }

    void streakKeepsWhatWasSent() {
        Caller a;
        s().guest(a);
        // A new guest's streak starts today, shares its start with the account's creation date,
        // and has no completed dates.
        const Reply first = s().get("/api/streak", a);
        QCOMPARE(first.status, 200);
        QCOMPARE(first.object().value("startDate").toString(), today());
        QCOMPARE(first.object().value("accountCreatedDate").toString(), today());
        QCOMPARE(first.object().value("completedDates").toArray(), QJsonArray());

        // Two days on. Any startDate or lastVisitDate the client sends is ignored below.
        s().clock().advanceMs(2 * 24 * 3600 * 1000LL);
        // The body sends an early start, today and yesterday (with yesterday twice) out of order,
        // and an old last visit.
        const Reply put =
            s().sendJson("PUT", "/api/streak", a,
                         {{"startDate", "2000-01-01"},
                          {"completedDates", QJsonArray{today(), inDays(-1), inDays(-1)}},
                          {"lastVisitDate", "2000-01-01"}});
        QCOMPARE(put.status, 200);
        const QJsonObject stored = put.object();
        // The start stays the account's; the dates are kept, once each, in date order.
        QCOMPARE(stored.value("startDate").toString(), inDays(-2));
        QCOMPARE(stored.value("completedDates").toArray(), (QJsonArray{inDays(-1), today()}));
        // lastVisitDate becomes the server's today, whatever was sent.
        QCOMPARE(stored.value("lastVisitDate").toString(), today());
        // Reading the streak back gives exactly what the write returned.
        QCOMPARE(s().get("/api/streak", a).object(), stored);
    }

    void revokedDevicesAreSignedOutAtOnce() {
        Caller laptop{QStringLiteral("device-laptop-2")};
        s().registerAccount(laptop, "devices@example.com", "secret123");
        Caller desktop{QStringLiteral("device-desktop-2")};
        s().clock().advanceMs(1000);
        desktop.token = s().sendJson("POST", "/api/auth/login", desktop,
                                     {{"email", "devices@example.com"}, {"password", "secret123"}})
                            .object()
                            .value("token")
                            .toString();
        // The laptop sees both sessions of the account. Only its own entry is marked isCurrent, so
        // the other entry's id is the desktop's.
        const QJsonArray list = s().get("/api/devices", laptop).array();
        QCOMPARE(list.size(), 2);
        QString desktopId;
        for (const QJsonValue& v : list) {
            const QJsonObject d = v.toObject();
            QCOMPARE(d.value("deviceType").toString(), QStringLiteral("desktop"));
            QCOMPARE(d.value("osName").toString(), QStringLiteral("Linux Debian 12"));
            QVERIFY(d.value("lastLoginAt").isDouble());
            if (!d.value("isCurrent").toBool())
                desktopId = d.value("id").toString();
        }
        QVERIFY(!desktopId.isEmpty());
        QCOMPARE(s().get("/api/tasks", desktop).status, 200);
        // Removing the device ends the desktop's session at once. The list shrinks to one entry,
        // and removing the same id again gets 404.
        QCOMPARE(s().send("DELETE", "/api/devices/" + desktopId, laptop).status, 204);
        QCOMPARE(s().get("/api/tasks", desktop).status, 401);
        QCOMPARE(s().get("/api/devices", laptop).array().size(), 1);
        QCOMPARE(s().send("DELETE", "/api/devices/" + desktopId, laptop).status, 404);
    }
};

// QTEST_GUILESS_MAIN creates a QCoreApplication and runs every slot. Its event loop is what lets
// the server, on this same thread, answer while the QTRY macros wait.
QTEST_GUILESS_MAIN(TestServerContract)
#include "tst_server_contract.moc"
