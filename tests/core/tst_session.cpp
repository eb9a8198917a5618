/*
 * Checks how the app's session is created and shared, using StateFixture's app and its fake HTTP
 * server. A session comes either from a stored token, which costs one GET /api/auth/me, or from a
 * guest account made by POST /api/auth/guest and then that same GET with the new bearer token. The
 * gate, the task and streak holders and the session are read through futures awaited with
 * testing::await. whenIdle lets outstanding work settle before request counts are checked. The
 * tests pin down four rules: concurrent or repeated reads make at most one guest account, a
 * sign-in that overtakes guest creation keeps its token, a failure sticks until the session is
 * invalidated or the account reloaded, and a session change reloads the tasks.
 */
#include "auth/account_actions.h"
#include "state_fixture.h"

#include <QTest>

using namespace plodwise;
using Reply = FakeHttpServer::Reply;

class SessionTest : public QObject {
    Q_OBJECT

private slots:
    // With no token and no guest choice, the gate reports needsAuth and both lists resolve empty
    // without any request, so the session future is never started.
    void firstStartAsksForSignInAndSendsNothing() {
        StateFixture f;
        QCOMPARE(testing::await(f.app->gate().future()), AuthGate::needsAuth);
        QVERIFY(testing::await(f.app->tasks().holder().future()).isEmpty());
        QVERIFY(testing::await(f.app->streak().holder().future()).isEmpty());
        testing::await(f.app->whenIdle());
        QVERIFY(f.server.requests().isEmpty());
        QVERIFY(f.app->session().peek().isLoading()); // never computed
    }

    void guestChoiceMakesAGuestAccount() {
        StateFixture f;
        // Recording the guest choice before the first read makes the gate ready and the session
        // create a guest account.
        LocalStore::open().setGuestChosen(true);
        QCOMPARE(testing::await(f.app->gate().future()), AuthGate::ready);
        const ServicesPtr services = testing::await(f.app->session().future());
        QVERIFY(services->user.isGuest);
        // The order matters because the who-am-I call carries the token that the guest call
        // returned. That token is also saved in the store for later starts.
        QCOMPARE(f.server.requests().at(0).path, QStringLiteral("/api/auth/guest"));
        QCOMPARE(f.server.requests().at(1).path, QStringLiteral("/api/auth/me"));
        QCOMPARE(f.server.requests().at(1).header("authorization"), QByteArray("Bearer guest-1"));
        QCOMPARE(testing::await(LocalStore::open().getToken()), QStringLiteral("guest-1"));
    }

    void storedTokenOnlyAsksWhoItIs() {
        StateFixture f;
        // A stored token skips guest creation, so only the who-am-I call goes out.
        f.setToken("user-1");
        QCOMPARE(testing::await(f.app->gate().future()), AuthGate::ready);
        testing::await(f.app->session().future());
        QCOMPARE(f.server.countOf("POST /api/auth/guest"), 0);
        QCOMPARE(f.server.countOf("GET /api/auth/me"), 1);
    }

    void concurrentReadersShareOneSession() {
        StateFixture f;
        LocalStore::open().setGuestChosen(true);
        // All three futures are taken before any is awaited, so they must share one piece of work
        // in flight. The counts of 1 show that no second guest or who-am-I call was made.
        auto a = f.app->session().future();
        auto b = f.app->session().future();
        auto c = f.app->session().future();
        const ServicesPtr first = testing::await(std::move(a));
        QCOMPARE(testing::await(std::move(b)), first);
        QCOMPARE(testing::await(std::move(c)), first);
        QCOMPARE(f.server.countOf("POST /api/auth/guest"), 1);
        QCOMPARE(f.server.countOf("GET /api/auth/me"), 1);
    }

    // Readers that behave like the home screen: every change of the list, the streak or the
    // gate reads the list and the streak again.
    void continuingAsGuestMakesOneGuestWhateverReads() {
        StateFixture f;
        // Reading both holders on every change signal, including changes the reads cause
        // themselves, is the pattern that could start extra sessions. The counts at the end show
        // that it does not.
        const auto readAll = [&] {
            f.app->tasks().holder().value();
            f.app->streak().holder().value();
        };
        QObject::connect(&f.app->tasks().holder(), &HolderSignals::changed, readAll);
        QObject::connect(&f.app->streak().holder(), &HolderSignals::changed, readAll);
        QObject::connect(&f.app->gate(), &HolderSignals::changed, readAll);
        QVERIFY(testing::await(f.app->tasks().holder().future()).isEmpty()); // needsAuth

        // continueAsGuest records the choice in the store at once, before any network work
        // finishes.
        f.app->continueAsGuest();
        QVERIFY(LocalStore::open().guestChosen());
        testing::await(f.app->whenIdle());
        QVERIFY(f.app->tasks().holder().peek().hasData());
        QVERIFY(f.app->streak().holder().peek().hasData());
        QCOMPARE(f.server.countOf("POST /api/auth/guest"), 1);
        QCOMPARE(f.server.countOf("GET /api/auth/me"), 1);
    }

    // The account menu read the session (its guest request is out) before the user chose to go
    // on as a guest: the new session joins that request instead of making a second account.
    void guestBeingMadeIsJoinedNotRepeated() {
        StateFixture f;
        f.server.setFor("POST /api/auth/guest",
                        Reply::late(200, 201, R"({"token":"guest-1","userId":1})"));
        auto menu = f.app->session().future();
        QVERIFY(f.server.waitForRequests(1));
        f.app->continueAsGuest();
        QVERIFY(testing::await(f.app->tasks().holder().future()).isEmpty());
        QVERIFY(testing::await(std::move(menu))->user.isGuest);
        testing::await(f.app->whenIdle());
        // One POST means the second reader joined the pending guest request.
        QCOMPARE(f.server.countOf("POST /api/auth/guest"), 1);
        QCOMPARE(testing::await(LocalStore::open().getToken()), QStringLiteral("guest-1"));
    }

    // A sign-in that finishes while a guest account is being made keeps its token.
    void signInDuringGuestCreationWins() {
        StateFixture f;
        f.server.setFor("POST /api/auth/guest",
                        Reply::late(200, 201, R"({"token":"guest-1","userId":1})"));
        auto menu = f.app->session().future();
        QVERIFY(f.server.waitForRequests(1));
        // The user token is stored and reloadAccount called while the guest POST is still pending.
        // The menu future that started that POST must then fail rather than overwrite the token
        // with guest-1.
        f.setToken("user-1");
        reloadAccount(*f.app);
        testing::await(f.app->tasks().holder().future());
        testing::await(f.app->whenIdle());
        failureOf(std::move(menu));
        QCOMPARE(testing::await(LocalStore::open().getToken()), QStringLiteral("user-1"));
        // Tasks loaded after the reload carry the signed-in user's token.
        QCOMPARE(f.server.lastOf("GET /api/tasks").header("authorization"),
                 QByteArray("Bearer user-1"));
    }

    void failedSessionStaysFailedUntilInvalidated() {
        StateFixture f;
        f.setToken("user-1");
        // A 401 from who-am-I surfaces as ApiException from the session and from the tasks that
        // depend on it. Awaiting again does not retry, as the count of 1 shows; only reloadAccount
        // forces the second call.
        f.server.enqueueFor("GET /api/auth/me", Reply{401, R"({"message":"Signed out"})"});
        QVERIFY_THROWS_EXCEPTION(ApiException, testing::await(f.app->session().future()));
        QVERIFY_THROWS_EXCEPTION(ApiException, testing::await(f.app->tasks().holder().future()));
        QCOMPARE(f.server.countOf("GET /api/auth/me"), 1);
        reloadAccount(*f.app);
        testing::await(f.app->session().future());
        QCOMPARE(f.server.countOf("GET /api/auth/me"), 2);
    }

    void guestTokenSurvivesAFailedWhoAmI() {
        StateFixture f;
        LocalStore::open().setGuestChosen(true);
        // A 503 with no body surfaces as TransportError rather than ApiException. After
        // invalidate, the retry reuses the guest token saved by the first attempt.
        f.server.enqueueFor("GET /api/auth/me", Reply::empty(503));
        QVERIFY_THROWS_EXCEPTION(TransportError, testing::await(f.app->session().future()));
        f.app->session().invalidate();
        testing::await(f.app->session().future());
        QCOMPARE(f.server.countOf("POST /api/auth/guest"), 1); // not a second guest account
    }

    void signOutForgetsTokenAndGuestChoice() {
        StateFixture f;
        f.setToken("user-1");
        LocalStore::open().setGuestChosen(true);
        testing::await(f.app->tasks().holder().future());
        // Signing out clears both the token and the guest choice, so the gate falls back to
        // needsAuth and the task list resolves empty again.
        testing::await(accountSignOut(*f.app));
        QCOMPARE(testing::await(LocalStore::open().getToken()), std::optional<QString>());
        QVERIFY(!LocalStore::open().guestChosen());
        QCOMPARE(testing::await(f.app->gate().future()), AuthGate::needsAuth);
        QVERIFY(testing::await(f.app->tasks().holder().future()).isEmpty());
    }

    void sessionReadUnderNeedsAuthMakesAGuest() {
        // The account menu reads the session even before the user chose.
        StateFixture f;
        // Even while the gate says needsAuth, a direct session read creates a guest and stores its
        // token.
        QCOMPARE(testing::await(f.app->gate().future()), AuthGate::needsAuth);
        testing::await(f.app->session().future());
        QCOMPARE(testing::await(LocalStore::open().getToken()), QStringLiteral("guest-1"));
    }

    void tasksReloadWhenTheSessionChanges() {
        StateFixture f;
        f.signedInWith({StateFixture::task(1)});
        QCOMPARE(f.server.countOf("GET /api/tasks"), 1);
        f.server.setFor("GET /api/tasks", Reply::json(200, QJsonArray{StateFixture::task(2)}));
        // Invalidating the session alone makes the task holder reload. It fetches the new reply
        // set above and brings a second who-am-I call.
        f.app->session().invalidate();
        const QList<Task> tasks = testing::await(f.app->tasks().holder().future());
        QCOMPARE(tasks.front()->id, 2);
        QCOMPARE(f.server.countOf("GET /api/auth/me"), 2);
    }
};

QTEST_GUILESS_MAIN(SessionTest)
#include "tst_session.moc"
