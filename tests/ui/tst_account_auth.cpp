// The sign-in and registration dialog against the fake server: the checks before anything is
// sent, the guest's tasks at sign-in, the code cooldown, the browser sign-in.
#include "account/auth_dialog.h"
#include "account/auth_parts.h"
#include "account/code_cooldown.h"
#include "account/segment_bar.h"
#include "account_test_kit.h"
#include "i18n/i18n.h"
#include "kit/modal_card.h"
#include "kit/panel.h"

#include <QAccessible>
#include <QScrollArea>
#include <QScrollBar>

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

using namespace plodwise;

namespace {

QJsonArray oneTask() {
    return {QJsonObject{{"id", 5},
                        {"text", "Water the plants"},
                        {"checkedCount", 0},
                        {"targetCount", 1},
                        {"dueDate", "2025-03-10"}}};
}

} // namespace

class AccountAuthTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AccountFixture> f;

    AuthDialog* open(bool registerMode = false, std::optional<QString> email = std::nullopt) {
        return showAuthDialog(f->window.get(), *f->app, {registerMode, std::move(email)});
    }

    // The fixture of a deployment whose sign-in page offers Google's sign-in.
    void offerGoogle() {
        f.reset();
        f = std::make_unique<AccountFixture>(BrowserSignIn::google);
    }

    void fill(AuthDialog* d, const QString& email, const QString& password,
              const QString& code = {}) {
        typeInto(d->emailField(), email);
        typeInto(d->passwordField()->edit(), password);
        if (d->mode() == AuthMode::registration)
            typeInto(d->verifyRow()->field(), code);
    }

    // Presses the main button and waits until the dialog closed or is idle again.
    void submitAndSettle(QPointer<AuthDialog> d) {
        clickOn(d->submitButton());
        QVERIFY(QTest::qWaitFor([&] { return !d || !d->isBusy(); }, 5000));
    }

    // The dialog's layer has closed and its content is gone.
    static bool gone(const QPointer<AuthDialog>& d) {
        return QTest::qWaitFor([&] { return !d; }, 5000);
    }

private slots:
    void initTestCase() { I18n::load(QStringLiteral("en")); }
    void init() { f = std::make_unique<AccountFixture>(); }
    void cleanup() { f.reset(); }

    // Each check stops the submission with its message, in the order the user meets them,
    // and nothing reaches the server.
    void checksStopTheSubmissionInOrder_data() {
        QTest::addColumn<bool>("registering");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("error");
        QTest::newRow("no dot after @") << false << "a@bco"
                                        << "pw"
                                        << ""
                                        << "auth.emailInvalidForCode";
        QTest::newRow("space inside") << false << "a b@c.de"
                                      << "pw"
                                      << ""
                                      << "auth.emailInvalidForCode";
        QTest::newRow("empty password") << false << "a@b.co"
                                        << ""
                                        << ""
                                        << "auth.errorPasswordTooShort";
        QTest::newRow("register: short before code") << true << "a@b.co"
                                                     << "abc1234"
                                                     << ""
                                                     << "auth.errorPasswordTooShort";
        QTest::newRow("register: digit") << true << "a@b.co"
                                         << "abcdefgh"
                                         << ""
                                         << "auth.errorPasswordNeedDigit";
        QTest::newRow("register: letter") << true << "a@b.co"
                                          << "12345678"
                                          << ""
                                          << "auth.errorPasswordNeedLetter";
        QTest::newRow("register: no code") << true << "a@b.co"
                                           << "abcdefg1"
                                           << ""
                                           << "auth.codeRequiredForRegister";
        QTest::newRow("register: five digits") << true << "a@b.co"
                                               << "abcdefg1"
                                               << "12345"
                                               << "auth.codeMustBe6Digits";
    }
    void checksStopTheSubmissionInOrder() {
        QFETCH(bool, registering);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, code);
        QFETCH(QString, error);
        AuthDialog* d = open(registering);
        fill(d, email, password, code);
        QTest::keyClick(d->passwordField()->edit(), Qt::Key_Return); // Enter submits too
        QCOMPARE(d->errorBox()->message(), I18n::t(error));
        QVERIFY(!d->isBusy());
        QCOMPARE(f->server.countOf(kLogin) + f->server.countOf(kRegister), 0);
    }

    // The address is sent without the spaces around it; a short password is the server's to
    // judge at sign-in.
    void signInSendsTheTrimmedAddressAndAnyPassword() {
        f->server.setFor(kLogin, FakeHttpServer::Reply{200, R"({"token":"user-1","userId":2})"});
        QPointer<AuthDialog> d = open();
        fill(d, QStringLiteral("  a@b.co "), QStringLiteral("x"));
        submitAndSettle(d);
        const QJsonObject body = f->server.lastOf(kLogin).json().toObject();
        QCOMPARE(body.value("email").toString(), QStringLiteral("a@b.co"));
        QCOMPARE(body.value("password").toString(), QStringLiteral("x"));
        QVERIFY(gone(d));
        QCOMPARE(f->token(), QStringLiteral("user-1"));
        QCOMPARE(testing::await(f->app->gate().future()), AuthGate::ready);
    }

    // A keyring that would ask for a password is left alone for a guest; a sign-in to an
    // account may make it ask, and the dialog says why before it does.
    void theKeyringMayAskOnlyAtAnAccountSignInAndIsToldWhy() {
        f->secrets->locked = true;
        QPointer<AuthDialog> d;
        bool told = false;
        f->secrets->beforeWrite = [&] {
            told = d && d->keyringNote()->isVisible();
        };
        d = open();
        clickOn(d->guestButton());
        QVERIFY(gone(d));
        testing::await(f->app->tasks().holder().future()); // the guest account is made
        QCOMPARE(f->token(), QStringLiteral("guest-1"));
        QVERIFY(f->secrets->values.isEmpty());

        f->server.setFor(kLogin, FakeHttpServer::Reply{200, R"({"token":"user-1","userId":2})"});
        d = open();
        QVERIFY(d->keyringNote()->isHidden());
        fill(d, QStringLiteral("a@b.co"), QStringLiteral("pw"));
        submitAndSettle(d);
        QVERIFY(gone(d));
        QVERIFY(told);
        QCOMPARE(f->secrets->values.value("plodwise_token"), QStringLiteral("user-1"));
        QCOMPARE(f->token(), QStringLiteral("user-1"));
    }

    void refusedSignInShowsTheServersMessageOrTheNetworkOne() {
        f->server.setFor(
            kLogin, FakeHttpServer::Reply::json(401, QJsonObject{{"message", "Wrong password"}}));
        QPointer<AuthDialog> d = open();
        fill(d, QStringLiteral("a@b.co"), QStringLiteral("pw"));
        submitAndSettle(d);
        QCOMPARE(d->errorBox()->message(), QStringLiteral("Wrong password"));
        QVERIFY(d->submitButton()->isEnabled());

        f->server.setFor(kLogin, FakeHttpServer::Reply::dropped());
        submitAndSettle(d);
        QCOMPARE(d->errorBox()->message(), t("auth.errorNetwork"));
    }

    // A guest with tasks signs in to an empty account: the tasks are claimed under the new
    // token and everything reloads.
    void guestWithTasksMovesThemIntoAnEmptyAccount() {
        setToken(QStringLiteral("guest-1"));
        f->server.enqueueFor(kTasks, FakeHttpServer::Reply::json(200, oneTask()));
        f->server.enqueueFor(kTasks, FakeHttpServer::Reply{200, "[]"});
        f->server.setFor(kLogin, FakeHttpServer::Reply{200, R"({"token":"user-1","userId":2})"});
        QPointer<AuthDialog> d = open();
        fill(d, QStringLiteral("a@b.co"), QStringLiteral("pw"));
        submitAndSettle(d);
        QVERIFY(gone(d));
        QCOMPARE(f->token(), QStringLiteral("user-1"));
        const auto& claim = f->server.lastOf(kClaim);
        QCOMPARE(claim.json().toObject().value("guestToken").toString(), QStringLiteral("guest-1"));
        QCOMPARE(claim.header("authorization"), QByteArray("Bearer user-1"));
        QList<QByteArray> tokens;
        for (const FakeHttpServer::Request& r : f->server.requests()) {
            if (r.path == QLatin1String("/api/tasks"))
                tokens.append(r.header("authorization"));
        }
        QCOMPARE(tokens, (QList<QByteArray>{"Bearer guest-1", "Bearer user-1"}));
    }

    // Both have tasks: refused, the guest keeps its token, nothing is claimed.
    void guestAndAccountWithTasksIsRefused() {
        setToken(QStringLiteral("guest-1"));
        f->server.enqueueFor(kTasks, FakeHttpServer::Reply::json(200, oneTask()));
        f->server.enqueueFor(kTasks, FakeHttpServer::Reply::json(200, oneTask()));
        f->server.setFor(kLogin, FakeHttpServer::Reply{200, R"({"token":"user-1","userId":2})"});
        QPointer<AuthDialog> d = open();
        fill(d, QStringLiteral("a@b.co"), QStringLiteral("pw"));
        submitAndSettle(d);
        QVERIFY(d);
        QCOMPARE(d->errorBox()->message(),
                 QStringLiteral("This account already has tasks, so your guest tasks can’t be "
                                "moved into it. Sign in to an account without tasks, or keep "
                                "going as a guest."));
        QCOMPARE(f->token(), QStringLiteral("guest-1"));
        QCOMPARE(f->server.countOf(kClaim), 0);
    }

    void accountTasksUnreadableIsRefused() {
        setToken(QStringLiteral("guest-1"));
        f->server.enqueueFor(kTasks, FakeHttpServer::Reply::json(200, oneTask()));
        f->server.enqueueFor(kTasks, FakeHttpServer::Reply::empty(503));
        f->server.setFor(kLogin, FakeHttpServer::Reply{200, R"({"token":"user-1","userId":2})"});
        QPointer<AuthDialog> d = open();
        fill(d, QStringLiteral("a@b.co"), QStringLiteral("pw"));
        submitAndSettle(d);
        QVERIFY(d);
        QCOMPARE(d->errorBox()->message(), t("auth.errorVerifyEmpty"));
        QCOMPARE(f->token(), QStringLiteral("guest-1"));
        QCOMPARE(f->server.countOf(kClaim), 0);
    }

    // Without guest tasks there is no second look, and the (empty) guest is still claimed;
    // signing in with the token already stored claims nothing.
    void claimOnlyWhenTheTokenChanges() {
        setToken(QStringLiteral("guest-1"));
        f->server.setFor(kLogin, FakeHttpServer::Reply{200, R"({"token":"user-1","userId":2})"});
        QPointer<AuthDialog> d = open();
        fill(d, QStringLiteral("a@b.co"), QStringLiteral("pw"));
        submitAndSettle(d);
        QVERIFY(gone(d));
        QCOMPARE(f->server.countOf(kTasks), 1);
        QCOMPARE(f->server.countOf(kClaim), 1);

        QPointer<AuthDialog> again = open();
        fill(again, QStringLiteral("a@b.co"), QStringLiteral("pw"));
        submitAndSettle(again);
        QVERIFY(gone(again));
        QCOMPARE(f->server.countOf(kClaim), 1);
    }

    // Registration claims without looking: a new account has no tasks.
    void registrationClaimsAndForgetsTheCooldown() {
        setToken(QStringLiteral("guest-1"));
        LocalStore::open().setCodeCooldown(QStringLiteral("a@b.co"), f->clock.nowMs() + 30'000);
        f->server.setFor(kRegister, FakeHttpServer::Reply{201, R"({"token":"user-1","userId":2})"});
        QPointer<AuthDialog> d = open(true);
        fill(d, QStringLiteral("a@b.co"), QStringLiteral("abcdefg1"), QStringLiteral("123456"));
        submitAndSettle(d);
        QVERIFY(gone(d));
        QCOMPARE(f->server.countOf(kTasks), 0);
        QCOMPARE(f->server.lastOf(kRegister).json().toObject().value("verificationCode").toString(),
                 QStringLiteral("123456"));
        QCOMPARE(f->server.lastOf(kClaim).json().toObject().value("guestToken").toString(),
                 QStringLiteral("guest-1"));
        QVERIFY(!LocalStore::open().codeCooldown());
    }

    // An address that is already registered, whether the code request or the registration
    // says so (409), offers to sign in instead; the link keeps the address and empties the
    // password.
    void registeredAddressOffersSignIn_data() {
        QTest::addColumn<QString>("route");
        QTest::newRow("code request") << kSendCode;
        QTest::newRow("registration") << kRegister;
    }
    void registeredAddressOffersSignIn() {
        QFETCH(QString, route);
        f->server.setFor(route,
                         FakeHttpServer::Reply::json(409, QJsonObject{{"message", "exists"}}));
        AuthDialog* d = open(true);
        fill(d, QStringLiteral("a@b.co"), QStringLiteral("abcdefg1"), QStringLiteral("123456"));
        clickOn(route == kSendCode ? static_cast<QWidget*>(d->verifyRow()->sendButton())
                                   : d->submitButton());
        QVERIFY(QTest::qWaitFor([&] { return !d->errorBox()->message().isEmpty(); }, 5000));
        // The translation wraps the address in tags; the box shows it plain.
        QCOMPARE(d->errorBox()->message(), QStringLiteral("a@b.co is already registered."));
        QVERIFY(d->errorBox()->link()->isVisible());
        QCOMPARE(d->errorBox()->link()->text(), QStringLiteral("Sign in instead"));
        clickOn(d->errorBox()->link());
        QCOMPARE(d->mode(), AuthMode::login);
        QCOMPARE(d->emailField()->text(), QStringLiteral("a@b.co"));
        QVERIFY(d->passwordField()->text().isEmpty());
        QVERIFY(d->errorBox()->message().isEmpty());
    }

    // A code that arrives after the dialog closed changes nothing: no toast, no countdown
    // kept for the address.
    void codeSentAfterTheDialogClosedChangesNothing() {
        f->server.setFor(kSendCode, FakeHttpServer::Reply::late(1000, 200, "{}"));
        QPointer<AuthDialog> d = open(true);
        typeInto(d->emailField(), QStringLiteral("a@b.co"));
        clickOn(d->verifyRow()->sendButton());
        QVERIFY(f->waitForRoute(kSendCode, 1));
        clickOn(d->guestButton()); // free while only a code is on its way
        QVERIFY(gone(d));
        testing::await(f->app->whenIdle());
        QVERIFY(!f->toasts().contains(QStringLiteral("Code sent — check your inbox")));
        QVERIFY(!LocalStore::open().codeCooldown());
        AuthDialog* again = open(true, QStringLiteral("a@b.co"));
        QCOMPARE(again->verifyRow()->sendButton()->text(), QStringLiteral("Send code"));
    }

    void switchingTabsKeepsTheTextsAndClearsTheError() {
        AuthDialog* d = open(true);
        QVERIFY(d->verifyRow()->isVisible());
        QVERIFY(!d->forgotLink()->isVisible());
        fill(d, QStringLiteral("a@b.co"), QStringLiteral("short"), QStringLiteral("12"));
        clickOn(d->submitButton());
        QVERIFY(!d->errorBox()->message().isEmpty());
        clickOn(d->tabs()->segment(0));
        QCOMPARE(d->mode(), AuthMode::login);
        QCOMPARE(d->title(), t("auth.titleSignIn"));
        QVERIFY(d->errorBox()->message().isEmpty());
        QCOMPARE(d->passwordField()->text(), QStringLiteral("short"));
        QCOMPARE(d->verifyRow()->field()->text(), QStringLiteral("12"));
        QVERIFY(d->forgotLink()->isVisible());
    }

    // A 429 counts down what the server said (60 when it said nothing), once a second.
    void tooManyCodesCountsDownTheServersTime() {
        f->server.enqueueFor(
            kSendCode, FakeHttpServer::Reply::json(429, QJsonObject{{"retryAfterSeconds", 120}}));
        AuthDialog* d = open(true);
        typeInto(d->emailField(), QStringLiteral("a@b.co"));
        clickOn(d->verifyRow()->sendButton());
        QVERIFY(QTest::qWaitFor([&] { return d->cooldown().seconds() > 0; }, 5000));
        QCOMPARE(d->verifyRow()->sendButton()->text(), t("auth.resendCodeIn", {{"n", 120}}));
        QVERIFY(!d->verifyRow()->sendButton()->isEnabled());
        QVERIFY(d->errorBox()->message().isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return d->cooldown().seconds() == 119; }, 3000));
        QCOMPARE(d->verifyRow()->sendButton()->text(), t("auth.resendCodeIn", {{"n", 119}}));
        // A press while counting down sends nothing.
        clickOn(d->verifyRow()->sendButton());
        QCOMPARE(f->server.countOf(kSendCode), 1);

        typeInto(d->emailField(), QStringLiteral("c@d.ef"));
        f->server.enqueueFor(kSendCode, FakeHttpServer::Reply::json(429, QJsonObject{}));
        clickOn(d->verifyRow()->sendButton());
        QVERIFY(QTest::qWaitFor([&] { return d->cooldown().seconds() > 0; }, 5000));
        QCOMPARE(d->cooldown().seconds(), 60);
    }

    // The countdown survives leaving and reopening the dialog, for its address only.
    void cooldownIsKeptForItsAddressAcrossReopening() {
        QPointer<AuthDialog> d = open(true);
        typeInto(d->emailField(), QStringLiteral("a@b.co"));
        clickOn(d->verifyRow()->sendButton());
        QVERIFY(QTest::qWaitFor([&] { return d->cooldown().seconds() == 60; }, 5000));
        QVERIFY(f->toasts().contains(t("auth.codeSent")));
        QCOMPARE(f->server.lastOf(kSendCode).json().toObject().value("lang").toString(),
                 QStringLiteral("en"));
        clickOn(d->guestButton());
        QVERIFY(gone(d));

        f->clock.advanceMs(20'000);
        AuthDialog* reopened = open(true, QStringLiteral("a@b.co"));
        QCOMPARE(reopened->cooldown().seconds(), 40);
        QCOMPARE(reopened->verifyRow()->sendButton()->text(), t("auth.resendCodeIn", {{"n", 40}}));
        typeInto(reopened->emailField(), QStringLiteral("other@b.co"));
        QCOMPARE(reopened->cooldown().seconds(), 0);
        QCOMPARE(reopened->verifyRow()->sendButton()->text(), t("auth.sendCode"));
        typeInto(reopened->emailField(), QStringLiteral("a@b.co"));
        QCOMPARE(reopened->cooldown().seconds(), 40);
    }

    // Nothing but signing in or going on as a guest closes it: a user who is not signed in
    // must never be left without a way back.
    void escapeAndClicksBesideItDoNotCloseIt() {
        QPointer<AuthDialog> d = open();
        QTest::keyClick(d->emailField(), Qt::Key_Escape);
        f->clickWindowAt(QPoint(5, 5));
        QVERIFY(d);
        QVERIFY(f->layers().constLast().isOpen());
        QCOMPARE(f->layers().size(), 1);

        clickOn(d->guestButton());
        QVERIFY(gone(d));
        QVERIFY(LocalStore::open().guestChosen());
        QCOMPARE(testing::await(f->app->gate().future()), AuthGate::ready);
    }

    // The browser hands a token to the loopback port; the waiting dialog takes it like a
    // password sign-in. While it waits, nothing else can be started.
    void browserSignInTakesTheHandedBackToken() {
        offerGoogle();
        f->browser->token = QStringLiteral("user-7");
        QPointer<AuthDialog> d = open();
        clickOn(d->googleButton());
        QVERIFY(d->isBusy());
        QVERIFY(!d->guestButton()->isEnabled());
        QVERIFY(!d->submitButton()->isEnabled());
        QVERIFY(QTest::qWaitFor([&] { return !d; }, 5000));
        QCOMPARE(f->token(), QStringLiteral("user-7"));
        const QUrlQuery query(f->browser->opened.value(0));
        QCOMPARE(query.queryItemValue("did"), LocalStore::open().deviceId());
        QCOMPARE(query.queryItemValue("state").size(), 24);
        QCOMPARE(f->browser->opened.value(0).path(), QStringLiteral("/connect.html"));
    }

    // A wait that runs out ends quietly: no error, the buttons come back.
    void browserSignInThatTimesOutShowsNothing() {
        offerGoogle();
        QPointer<AuthDialog> d = open();
        clickOn(d->googleButton());
        QVERIFY(QTest::qWaitFor([&] { return !d->isBusy(); }, 10000));
        QVERIFY(d->errorBox()->message().isEmpty());
        QVERIFY(d->googleButton()->isEnabled());
        QVERIFY(!f->token());
    }

    // A browser sign-in that fails after the hand-over (here the keyring breaks as the token
    // is kept) says so, and the buttons come back.
    void browserSignInThatFailsSaysSo() {
        offerGoogle();
        f->browser->token = QStringLiteral("user-7");
        f->secrets->beforeWrite = [] {
            throw std::runtime_error("the keyring went away");
        };
        QPointer<AuthDialog> d = open();
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^signing in through the browser"));
        clickOn(d->googleButton());
        QVERIFY(QTest::qWaitFor([&] { return !d->isBusy(); }, 5000));
        QCOMPARE(d->errorBox()->message(),
                 QStringLiteral("Sign-in didn’t work. Please try again."));
        QVERIFY(d->googleButton()->isEnabled());
        QVERIFY(d->submitButton()->isEnabled());
        QVERIFY(!f->token());
    }

    // The dialog promises only the sign-in the deployment offers: Google's button with its
    // label where Google is offered, and neither it nor its "or" where nothing is (a click
    // would open the server's own e-mail and password page).
    void browserSignInShowsOnlyWhereTheDeploymentOffersIt() {
        AuthDialog* d = open();
        QVERIFY(!d->googleButton());
        QCOMPARE(d->findChildren<OrDivider*>().size(), 1); // the guest's
        for (QAbstractButton* b : d->findChildren<QAbstractButton*>())
            QVERIFY2(!b->text().contains(QStringLiteral("Google")), qPrintable(b->text()));
        d->signInWithBrowser();
        QVERIFY(!d->isBusy());
        QVERIFY(f->browser->opened.isEmpty());
        // From the keyboard, the main button leads straight to the guest button.
        d->submitButton()->setFocus();
        QTest::keyClick(d->submitButton(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), d->guestButton());

        offerGoogle();
        d = open();
        QVERIFY(d->googleButton());
        QVERIFY(d->googleButton()->isVisible());
        QCOMPARE(d->googleButton()->text(), QStringLiteral("Continue with Google"));
        QCOMPARE(d->findChildren<OrDivider*>().size(), 2);
    }

    void forgotPasswordOpensTheResetDialogAbove() {
        AuthDialog* d = open();
        typeInto(d->emailField(), QStringLiteral("not-an-address"));
        clickOn(d->forgotLink());
        QCOMPARE(f->layers().size(), 2);
        auto* field = f->layers().constLast().content()->findChild<AuthField*>();
        QVERIFY(field);
        QVERIFY(field->text().isEmpty());
        QVERIFY(field->hasFocus());
    }

    // In a window tall enough for it, the whole form shows without scrolling.
    void wholeFormFitsATallWindow() {
        open(true);
        auto* card = qobject_cast<ModalCard*>(f->layers().constLast().content());
        QVERIFY(card);
        QTRY_COMPARE(card->scrollArea()->verticalScrollBar()->maximum(), 0);
    }

    // From the keyboard alone: Tab goes down the form as laid out, and every control a person
    // can reach has a name for assistive tools.
    void keyboardOrderAndNames() {
        offerGoogle();
        AuthDialog* d = open();
        QTRY_VERIFY(d->emailField()->hasFocus());
        QList<QWidget*> order;
        QWidget* at = QApplication::focusWidget();
        for (int i = 0; i < 12 && at; ++i) {
            order.append(at);
            QTest::keyClick(at, Qt::Key_Tab);
            at = QApplication::focusWidget();
        }
        const qsizetype password = order.indexOf(d->passwordField()->edit());
        const qsizetype forgot = order.indexOf(d->forgotLink());
        const qsizetype submit = order.indexOf(d->submitButton());
        const qsizetype google = order.indexOf(d->googleButton());
        const qsizetype guest = order.indexOf(d->guestButton());
        QCOMPARE(password, 1);
        QVERIFY(password < forgot && forgot < submit && submit < google && google < guest);
        for (QWidget* w : d->findChildren<QWidget*>()) {
            if (!w->isVisible() || !(w->focusPolicy() & Qt::TabFocus))
                continue;
            QAccessibleInterface* node = QAccessible::queryAccessibleInterface(w);
            QVERIFY2(node && !node->text(QAccessible::Name).isEmpty(),
                     w->metaObject()->className());
        }
    }

    void guestNoteShowsItsMarkedPartsInBold() {
        AuthDialog* d = open();
        const QLabel* note = d->guestNote();
        QVERIFY(note->text().contains(QStringLiteral("<b")));
        QVERIFY(note->text().contains(QStringLiteral("Sign in any time</b>")));
        QVERIFY(!note->text().contains(QStringLiteral("strong")));
    }

private:
    void setToken(const QString& token) { f->setToken(token); }
};

QTEST_MAIN(AccountAuthTest)
#include "tst_account_auth.moc"
