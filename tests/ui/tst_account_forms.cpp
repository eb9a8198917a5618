// The password, devices and feedback dialogs and the kit they share, against the fake server.
#include "account/auth_dialog.h"
#include "account/code_cooldown.h"
#include "account/devices_dialog.h"
#include "account/feedback_dialog.h"
#include "account/password_dialogs.h"
#include "account/segment_bar.h"
#include "account_test_kit.h"
#include "drawn.h"
#include "i18n/i18n.h"
#include "kit/modal_card.h"
#include "kit/panel.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

using namespace plodwise;

// Each private slot runs as a test against a fresh AccountFixture built in init() and dropped in
// cleanup(), so server replies, the stored token, cooldowns and open layers never carry over from
// one test to the next. The helpers above the slots section are not slots, so they are not run as
// tests.
class AccountFormsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AccountFixture> f;

    // Stores a token and makes the session request answer with a signed-in user who has a
    // password. It does not wait for the session, so a test that needs the session loaded must
    // await it itself.
    void signedIn() {
        f->setToken(QStringLiteral("user-1"));
        f->server.setFor("GET /api/auth/me",
                         FakeHttpServer::Reply{
                             200, R"({"userId":2,"email":"sam@example.org","hasPassword":true})"});
    }

    // Content of the most recently opened layer. Call it only while at least one layer is open,
    // because it reads the last entry of the layer list.
    QWidget* top() const { return f->layers().constLast().content(); }

    // Polls the event loop for up to five seconds until the widget is destroyed. The QPointer
    // becomes null on deletion, so this also catches dialogs that are deleted later through the
    // event loop.
    template<typename W>
    static bool gone(const QPointer<W>& w) {
        return QTest::qWaitFor([&] { return !w; }, 5000);
    }

private slots:
    // Loads the English strings once for the whole class, so literal English texts such as "Signed
    // in just now" can be compared with what the widgets show.
    void initTestCase() { I18n::load(QStringLiteral("en")); }
    // Runs before every test function, and before each data row of data-driven ones.
    void init() { f = std::make_unique<AccountFixture>(); }
    void cleanup() { f.reset(); }

    // --- Kit ----------------------------------------------------------------------------

    void codeFieldTakesSixDigitsAndNothingElse() {
        CodeField field(f->window.get());
        field.show();
        field.setFocus();
        // Letters, dashes and spaces are dropped and only the first six digits are kept: "12a3-45
        // 6789" yields 123456, and the trailing 789 is refused.
        QTest::keyClicks(&field, QStringLiteral("12a3-45 6789"));
        QCOMPARE(field.text(), QStringLiteral("123456"));
    }

    void disabledSendButtonIgnoresTaps() {
        VerifyRow row(f->window.get());
        row.show();
        QSignalSpy sends(&row, &VerifyRow::sendRequested);
        // With a first argument of 5 the send button takes no clicks. At 0 it reads as resend, and
        // a single click emits sendRequested once.
        row.setState(5, false, true);
        clickOn(row.sendButton());
        QCOMPARE(sends.count(), 0);
        row.setState(0, false, true);
        QCOMPARE(row.sendButton()->text(), t("auth.resendCode"));
        clickOn(row.sendButton());
        QCOMPARE(sends.count(), 1);
    }

    void errorBoxShowsItsLinkOnlyWithAnAction() {
        AuthErrorBox box(f->window.get());
        box.show();
        // An action text alone does not show the link: with an empty callback it stays hidden. The
        // markup in the message is passed in only as text here.
        box.setError(AuthErr{QStringLiteral("<b>plain</b>"), QStringLiteral("Go"), {}});
        QVERIFY(!box.link()->isVisible());
        int ran = 0;
        box.setError(AuthErr{QStringLiteral("m"), QStringLiteral("Go"), [&] {
                                 ++ran;
                             }});
        // With a callable action the link shows, and one click runs the action exactly once.
        QVERIFY(box.link()->isVisible());
        clickOn(box.link());
        QCOMPARE(ran, 1);
    }

    void passwordIsHiddenUntilTheEyeIsPressed() {
        PasswordField field(QStringLiteral("Password"), f->window.get());
        field.show();
        QCOMPARE(field.edit()->echoMode(), QLineEdit::Password);
        QCOMPARE(field.eyeButton()->accessibleName(), t("auth.showPassword"));
        // The eye button's accessible name flips from show to hide, so screen readers hear the
        // current state.
        clickOn(field.eyeButton());
        QVERIFY(field.isRevealed());
        QCOMPARE(field.eyeButton()->accessibleName(), t("auth.hidePassword"));
    }

    // --- Reset --------------------------------------------------------------------------

    // The reset code's cooldown is its own: the sign-up code's for the same address is
    // untouched, and the other way round.
    void resetCooldownIsKeptApartFromTheSignUpOne() {
        // A sign-up code cooldown ending 50 s from now is stored for the address before any reset
        // dialog opens. The reset dialog must ignore it.
        LocalStore::open().setCodeCooldown(QStringLiteral("a@b.co"), f->clock.nowMs() + 50'000);
        ResetDialog* reset =
            showResetPasswordDialog(f->window.get(), *f->app, QStringLiteral("a@b.co"));
        QCOMPARE(reset->cooldown().seconds(), 0);
        clickOn(reset->verifyRow()->sendButton());
        // Sending the reset code starts a 60-second reset cooldown once the server answers. The
        // stored sign-up cooldown still ends exactly where it was set.
        QVERIFY(QTest::qWaitFor([&] { return reset->cooldown().seconds() == 60; }, 5000));
        QCOMPARE(f->server.lastOf(kResetCode).json().toObject().value("email").toString(),
                 QStringLiteral("a@b.co"));
        QCOMPARE(LocalStore::open().codeCooldown()->endsAtMs, f->clock.nowMs() + 50'000);

        // After 30 s, newly opened dialogs read back their own cooldowns: 60 − 30 = 30 s left for
        // the reset code, and 50 − 30 = 20 s for sign-up.
        f->clock.advanceMs(30'000);
        ResetDialog* again =
            showResetPasswordDialog(f->window.get(), *f->app, QStringLiteral("a@b.co"));
        QCOMPARE(again->cooldown().seconds(), 30);
        AuthDialog* signUp =
            showAuthDialog(f->window.get(), *f->app, {true, QStringLiteral("a@b.co")});
        QCOMPARE(signUp->cooldown().seconds(), 20);
    }

    // "No account" in any letter case offers to register; the link opens the register tab
    // with the address.
    void unknownAddressOffersRegistration() {
        // The server message is in capitals. The dialog still recognises it as "no account" and
        // shows its own English text with the address, not the server's words.
        f->server.setFor(
            kResetCode,
            FakeHttpServer::Reply::json(400, QJsonObject{{"message", "There is NO ACCOUNT here"}}));
        QPointer<ResetDialog> reset =
            showResetPasswordDialog(f->window.get(), *f->app, QStringLiteral("x@y.zz"));
        clickOn(reset->verifyRow()->sendButton());
        QVERIFY(QTest::qWaitFor([&] { return !reset->errorBox()->message().isEmpty(); }, 5000));
        QCOMPARE(reset->errorBox()->message(), QStringLiteral("There’s no account for x@y.zz ."));
        // The link closes the reset dialog and opens the auth dialog in registration mode, with
        // the address already filled in.
        clickOn(reset->errorBox()->link());
        QVERIFY(gone(reset));
        auto* signUp = top()->findChild<AuthDialog*>();
        QVERIFY(signUp);
        QCOMPARE(signUp->mode(), AuthMode::registration);
        QCOMPARE(signUp->emailField()->text(), QStringLiteral("x@y.zz"));
    }

    void otherRefusalShowsTheServersMessage() {
        // A 400 whose message does not mention "no account" is shown word for word, and the
        // registration link stays hidden.
        f->server.setFor(kResetCode, FakeHttpServer::Reply::json(
                                         400, QJsonObject{{"message", "Invalid email"}}));
        ResetDialog* reset =
            showResetPasswordDialog(f->window.get(), *f->app, QStringLiteral("x@y.zz"));
        clickOn(reset->verifyRow()->sendButton());
        QVERIFY(QTest::qWaitFor([&] { return !reset->errorBox()->message().isEmpty(); }, 5000));
        QCOMPARE(reset->errorBox()->message(), QStringLiteral("Invalid email"));
        QVERIFY(!reset->errorBox()->link()->isVisible());
    }

    // A reset forgets its cooldown, says so, and hands over to sign-in with the address.
    void successfulResetHandsOverToSignIn() {
        // A stored reset cooldown, which a successful reset must clear.
        LocalStore::open().setResetCooldown(QStringLiteral("a@b.co"), f->clock.nowMs() + 30'000);
        f->server.setFor(kReset, FakeHttpServer::Reply::empty(204));
        QPointer<ResetDialog> reset =
            showResetPasswordDialog(f->window.get(), *f->app, QStringLiteral("a@b.co"));
        typeInto(reset->verifyRow()->field(), QStringLiteral("123456"));
        typeInto(reset->newPasswordField()->edit(), QStringLiteral("abcdefg1"));
        typeInto(reset->confirmField()->edit(), QStringLiteral("abcdefg2"));
        QTest::keyClick(reset->confirmField()->edit(), Qt::Key_Return);
        // A mismatched confirmation is caught locally: the error shows and no reset request
        // reaches the server.
        QCOMPARE(reset->errorBox()->message(), t("passwordModal.errorMismatch"));
        QCOMPARE(f->server.countOf(kReset), 0);

        typeInto(reset->confirmField()->edit(), QStringLiteral("abcdefg1"));
        // Once the confirmation matches the new password, Return submits. The dialog closes when
        // the 204 answer arrives.
        QTest::keyClick(reset->confirmField()->edit(), Qt::Key_Return);
        QVERIFY(gone(reset));
        const QJsonObject body = f->server.lastOf(kReset).json().toObject();
        // The request carries the six-digit code and the new password.
        QCOMPARE(body.value("verificationCode").toString(), QStringLiteral("123456"));
        QCOMPARE(body.value("newPassword").toString(), QStringLiteral("abcdefg1"));
        QVERIFY(!LocalStore::open().resetCooldown());
        QVERIFY(f->toasts().contains(t("resetModal.successToast")));
        auto* signIn = top()->findChild<AuthDialog*>();
        QVERIFY(signIn);
        QCOMPARE(signIn->mode(), AuthMode::login);
        QCOMPARE(signIn->emailField()->text(), QStringLiteral("a@b.co"));
    }

    // --- Change -------------------------------------------------------------------------

    void changingToTheSamePasswordIsRefusedWithoutARequest() {
        signedIn();
        // Passing true opens the form with a current-password field, and that field takes the
        // first focus.
        ChangePasswordDialog* d = showChangePasswordDialog(f->window.get(), *f->app, true);
        QVERIFY(d->currentField()->edit()->hasFocus());
        typeInto(d->currentField()->edit(), QStringLiteral("abcdefg1"));
        typeInto(d->newPasswordField()->edit(), QStringLiteral("abcdefg1"));
        typeInto(d->confirmField()->edit(), QStringLiteral("abcdefg1"));
        clickOn(d->submitButton());
        // The same current and new password is refused before any request is sent.
        QCOMPARE(d->errorLine()->text(), t("passwordModal.errorSameAsCurrent"));
        QCOMPARE(f->server.countOf(kChange), 0);
    }

    // The fresh token is stored before the session is rebuilt, so the rebuilt session asks
    // with it; an empty one leaves the stored token alone.
    void changedPasswordKeepsTheFreshToken_data() {
        QTest::addColumn<QString>("answered");
        QTest::addColumn<QString>("stored");
        // Each row gives the token the server answers with and the token expected in the store
        // afterwards.
        QTest::newRow("fresh") << "user-2"
                               << "user-2";
        QTest::newRow("empty") << ""
                               << "user-1";
    }
    void changedPasswordKeepsTheFreshToken() {
        QFETCH(QString, answered);
        QFETCH(QString, stored);
        signedIn();
        f->server.setFor(kChange, FakeHttpServer::Reply::json(
                                      200, QJsonObject{{"token", answered}, {"userId", 2}}));
        QPointer<ChangePasswordDialog> d =
            showChangePasswordDialog(f->window.get(), *f->app, false);
        // Passing false opens the set-password form, which has no current-password field.
        QVERIFY(!d->currentField());
        typeInto(d->newPasswordField()->edit(), QStringLiteral("abcdefg1"));
        typeInto(d->confirmField()->edit(), QStringLiteral("abcdefg1"));
        QTest::keyClick(d->confirmField()->edit(), Qt::Key_Return);
        QVERIFY(gone(d));
        // Without that field the request still sends currentPassword, as an empty string. The
        // contains() check is also needed, because value() of a missing key converts to an empty
        // string too.
        QCOMPARE(f->server.lastOf(kChange).json().toObject().value("currentPassword").toString(),
                 QString(""));
        QVERIFY(f->server.lastOf(kChange).json().toObject().contains("currentPassword"));
        QCOMPARE(f->token(), stored);
        QVERIFY(f->toasts().contains(t("passwordModal.successToastSet")));
        // Waits for the rebuilt session. Its me request must carry the stored token: "Bearer
        // user-2" for the fresh row, and still "Bearer user-1" for the empty one.
        testing::await(f->app->session().future());
        QCOMPARE(f->server.lastOf("GET /api/auth/me").header("authorization"),
                 QByteArray("Bearer ") + stored.toUtf8());
    }

    void changeFailures_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        // A 401 maps to the wrong-current-password text. Any other refusal or server error maps to
        // the generic text, whatever the server's message says.
        QTest::newRow("wrong current") << 401 << "passwordModal.errorCurrentWrong";
        QTest::newRow("other refusal") << 400 << "passwordModal.errorGeneric";
        QTest::newRow("server down") << 503 << "passwordModal.errorGeneric";
    }
    void changeFailures() {
        QFETCH(int, status);
        QFETCH(QString, error);
        signedIn();
        f->server.setFor(kChange,
                         FakeHttpServer::Reply::json(status, QJsonObject{{"message", "x"}}));
        ChangePasswordDialog* d = showChangePasswordDialog(f->window.get(), *f->app, true);
        typeInto(d->currentField()->edit(), QStringLiteral("old"));
        typeInto(d->newPasswordField()->edit(), QStringLiteral("abcdefg1"));
        typeInto(d->confirmField()->edit(), QStringLiteral("abcdefg1"));
        clickOn(d->submitButton());
        // The submit button turning enabled again marks the end of the request, so the error line
        // can be read.
        QVERIFY(QTest::qWaitFor([&] { return d->submitButton()->isEnabled(); }, 5000));
        QCOMPARE(d->errorLine()->text(), I18n::t(error));
        // A failed change leaves the stored token as it was.
        QCOMPARE(f->token(), QStringLiteral("user-1"));
    }

    // A session that cannot be had is the network's fault, not a refusal of the change.
    void noSessionIsANetworkError() {
        signedIn();
        // The me request is refused with 401, so no session can be had. The dialog then reports a
        // network error and never sends the change.
        f->server.setFor("GET /api/auth/me", FakeHttpServer::Reply::json(401, QJsonObject{}));
        ChangePasswordDialog* d = showChangePasswordDialog(f->window.get(), *f->app, false);
        typeInto(d->newPasswordField()->edit(), QStringLiteral("abcdefg1"));
        typeInto(d->confirmField()->edit(), QStringLiteral("abcdefg1"));
        clickOn(d->submitButton());
        QVERIFY(QTest::qWaitFor([&] { return d->submitButton()->isEnabled(); }, 5000));
        QCOMPARE(d->errorLine()->text(), t("passwordModal.errorNetwork"));
        QCOMPARE(f->server.countOf(kChange), 0);
    }

    // --- Devices ------------------------------------------------------------------------

    void devicesListThisOneFirstAndSignsAnotherOut() {
        signedIn();
        const qint64 now = f->clock.nowMs();
        // Three devices: one with no current flag and a login one second ago; the current one with
        // browser and OS names; and one whose id comes as a string, with a city and a login two
        // minutes ago.
        f->server.setFor(kDevices,
                         FakeHttpServer::Reply::json(
                             200, QJsonArray{QJsonObject{{"id", 1}, {"lastLoginAt", now - 1000}},
                                             QJsonObject{{"id", 2},
                                                         {"isCurrent", true},
                                                         {"browserName", "Plodwise"},
                                                         {"osName", "Linux"}},
                                             QJsonObject{{"id", "3"},
                                                         {"deviceType", "Phone"},
                                                         {"lastLoginAt", now - 120'000},
                                                         {"lastLoginCity", "Porto"}}}));
        QPointer<DevicesDialog> d = showDevicesDialog(f->window.get(), *f->app);
        // The loading state shows at once, before the reply arrives.
        QCOMPARE(d->shownState(), QStringLiteral("loading"));
        QCOMPARE(d->stateText(), t("devicesModal.loading"));
        QVERIFY(QTest::qWaitFor([&] { return d->shownState() == "list"; }, 5000));
        QList<DeviceCard*> cards = d->cards();
        QCOMPARE(cards.size(), 3);
        // The dialog is measured with its cards in it: once laid out, the last shows whole.
        QString why;
        QTRY_VERIFY2(drawnWhole(cards.last(), top(), &why), qPrintable(why));
        // The current device comes first whatever its place in the reply. It has no sign-out
        // button and reads browser on OS. The rest follow as 1 then 3, and ids read back as
        // strings whether they were sent as numbers or text.
        QCOMPARE(cards[0]->device().id, QStringLiteral("2"));
        QVERIFY(!cards[0]->revokeButton());
        QCOMPARE(cards[0]->mainLine(), QStringLiteral("Plodwise on Linux"));
        QCOMPARE(cards[1]->device().id, QStringLiteral("1"));
        // 1000 ms ago reads as "just now". 120 000 ms ago reads as "2m ago", with the city in
        // front and a middle dot between.
        QCOMPARE(cards[1]->subLine(), QStringLiteral("Signed in just now"));
        QCOMPARE(cards[2]->subLine(), QStringLiteral("Porto · Signed in 2m ago"));

        // Cancelling the question sends nothing.
        clickOn(cards[2]->revokeButton());
        clickOn(buttonWithText(top(), t("feedbackModal.cancel")));
        QCOMPARE(f->server.countOf("DELETE /api/devices/3"), 0);

        // While one sign-out runs, every sign-out button is deaf.
        f->server.setFor("DELETE /api/devices/3", FakeHttpServer::Reply::late(400, 204, {}));
        clickOn(d->cards()[2]->revokeButton());
        clickOn(buttonWithText(top(), t("devicesModal.signOut")));
        QVERIFY(QTest::qWaitFor([&] { return d->signingOut().has_value(); }, 2000));
        cards = d->cards();
        // Every other sign-out button is disabled, and the one in progress shows as busy.
        QVERIFY(!cards[1]->revokeButton()->isEnabled());
        QVERIFY(cards[2]->revokeButton()->isBusy());
        // A click on a disabled button opens no question, so only the devices dialog's layer stays
        // open.
        clickOn(cards[1]->revokeButton());
        QCOMPARE(f->layers().size(), 1);
        QVERIFY(QTest::qWaitFor([&] { return !d->signingOut(); }, 5000));
        QVERIFY(f->toasts().contains(t("devicesModal.signedOutToast")));
        // A successful sign-out fetches the list again, so there are two device requests in all.
        QCOMPARE(f->server.countOf(kDevices), 2);
    }

    void failedLoadAndFailedSignOut() {
        signedIn();
        // A 503 on the list shows the error state with the load-error text.
        f->server.setFor(kDevices, FakeHttpServer::Reply::empty(503));
        DevicesDialog* d = showDevicesDialog(f->window.get(), *f->app);
        QVERIFY(QTest::qWaitFor([&] { return d->shownState() == "error"; }, 5000));
        QCOMPARE(d->stateText(), t("devicesModal.loadError"));

        f->server.setFor(kDevices,
                         FakeHttpServer::Reply::json(200, QJsonArray{QJsonObject{{"id", 9}}}));
        f->server.setFor("DELETE /api/devices/9", FakeHttpServer::Reply::empty(404));
        // Calling load() again retries with the new reply, and the list shows.
        d->load();
        QVERIFY(QTest::qWaitFor([&] { return d->shownState() == "list"; }, 5000));
        // A device with no login time shows a dash as its sub line.
        QCOMPARE(d->cards()[0]->subLine(), QStringLiteral("—"));
        clickOn(d->cards()[0]->revokeButton());
        clickOn(buttonWithText(top(), t("devicesModal.signOut")));
        // A 404 on sign-out toasts the failure. The card stays, since the list is still one long.
        QVERIFY(QTest::qWaitFor(
            [&] { return f->toasts().contains(t("devicesModal.signedOutFailed")); }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return !d->signingOut(); }, 5000));
        QCOMPARE(d->cards().size(), 1);
    }

    // A sign-out that ends after the dialog closed still says so in the window, and touches
    // nothing of the dialog (no list is fetched again for it).
    void signOutEndingAfterTheDialogClosedStillToasts() {
        signedIn();
        f->server.setFor(kDevices, FakeHttpServer::Reply::json(
                                       200, QJsonArray{QJsonObject{{"id", 1}, {"isCurrent", true}},
                                                       QJsonObject{{"id", 2}}}));
        // The sign-out answer is held back long enough for the dialog to close first.
        f->server.setFor("DELETE /api/devices/2", FakeHttpServer::Reply::late(1000, 204, {}));
        QPointer<DevicesDialog> d = showDevicesDialog(f->window.get(), *f->app);
        QVERIFY(QTest::qWaitFor([&] { return d->shownState() == "list"; }, 5000));
        auto* card = qobject_cast<ModalCard*>(top());
        QVERIFY(card);
        clickOn(d->cards()[1]->revokeButton());
        clickOn(buttonWithText(top(), QStringLiteral("Sign out")));
        // Waits until the DELETE has reached the server, so the dialog closes while it is in
        // flight.
        QVERIFY(f->waitForRoute("DELETE /api/devices/2", 1));
        clickOn(card->closeButton());
        QVERIFY(gone(d));
        QVERIFY(QTest::qWaitFor(
            [&] { return f->toasts().contains(QStringLiteral("Device signed out")); }, 5000));
        // After all work settles, only the first list fetch has happened: the late success
        // refreshes nothing for the closed dialog.
        testing::await(f->app->whenIdle());
        QCOMPARE(f->server.countOf(kDevices), 1);
    }

    // --- Feedback -----------------------------------------------------------------------

    void counterShowsNearTheLimitAndTheLimitHolds() {
        FeedbackDialog* d = showFeedbackDialog(f->window.get(), *f->app);
        // At 479 characters the counter is hidden. The 480th character shows "480/500", so the
        // counter appears at 480.
        d->bodyField()->setPlainText(QString(479, QLatin1Char('a')));
        QVERIFY(d->counterText().isEmpty());
        QTest::keyClick(d->bodyField(), Qt::Key_B);
        QCOMPARE(d->counterText(), QStringLiteral("480/500"));
        QVERIFY(!d->counterAtLimit());
        // At 500 the counter is at its limit. A further key press at the end is dropped, and the
        // length stays 500.
        d->bodyField()->setPlainText(QString(500, QLatin1Char('a')));
        QVERIFY(d->counterAtLimit());
        d->bodyField()->setFocus();
        d->bodyField()->moveCursor(QTextCursor::End);
        QTest::keyClick(d->bodyField(), Qt::Key_C);
        QCOMPARE(d->bodyField()->toPlainText().size(), 500);
        QCOMPARE(d->counterText(), QStringLiteral("500/500"));
    }

    // The counter in the field's corner never covers text: the last line, scrolled into view,
    // ends above it, whether it wraps at the edge or is a short line of its own.
    void counterLeavesTheLastLineClear_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("counter");
        // The rows cover a last line wrapped at the edge, a full text of wide letters, and a short
        // last line after a break: 478 + 1 newline + 2 = 481 characters.
        QTest::newRow("wrapped 490") << QString(490, QLatin1Char('a')) << "490/500";
        QTest::newRow("full, bold") << QString(500, QLatin1Char('m')) << "500/500";
        QTest::newRow("short last line")
            << QString(478, QLatin1Char('w')) + QStringLiteral("\nok") << "481/500";
    }
    void counterLeavesTheLastLineClear() {
        QFETCH(QString, text);
        QFETCH(QString, counter);
        FeedbackDialog* d = showFeedbackDialog(f->window.get(), *f->app);
        QPlainTextEdit* field = d->bodyField();
        field->setFocus();
        field->setPlainText(text);
        field->moveCursor(QTextCursor::End);
        QCOMPARE(d->counterText(), counter);
        // Lets the pending layout run, so the label and viewport geometries are current.
        QCoreApplication::processEvents();
        const QRect label = d->counterLabel()->geometry();
        QVERIFY(label.isValid());
        QVERIFY(field->rect().contains(label));
        const QRect viewport = field->viewport()->geometry();
        const QRect cursor = field->cursorRect();
        // The last line's band spans the viewport's width at the cursor's height. Adding the
        // viewport's top moves it from viewport coordinates into the field's coordinates, where
        // the label lives.
        const QRect lastLine(viewport.left(), viewport.top() + cursor.top(), viewport.width(),
                             cursor.height());
        QVERIFY2(viewport.contains(lastLine), "the last line is out of view");
        QVERIFY2(!lastLine.intersects(label), "the counter covers the last line");
        // The viewport itself ends above the label, so no line at all, not just the last, can run
        // under it.
        QVERIFY2(!viewport.intersects(label), "lines can run under the counter");
        // Below the limit's warning the whole field holds text again.
        field->setPlainText(QStringLiteral("short"));
        QVERIFY(d->counterText().isEmpty());
        // Once the counter hides, the viewport grows back past where the label's top was.
        QVERIFY(field->viewport()->geometry().bottom() > label.top());
    }

    void blankFeedbackIsRefusedAndNothingSent() {
        FeedbackDialog* d = showFeedbackDialog(f->window.get(), *f->app);
        // The card shows through the body: no band of another colour behind the form.
        QString why;
        QVERIFY2(showsCardThrough(d, top(), &why), qPrintable(why));
        // A body of only spaces, tabs and breaks counts as blank and is refused locally.
        d->bodyField()->setPlainText(QStringLiteral("  \n \t "));
        clickOn(d->submitButton());
        QCOMPARE(d->errorLine()->text(), t("feedbackModal.bodyRequired"));
        QCOMPARE(f->server.countOf(kFeedback), 0);
    }

    // The text goes trimmed, inner line breaks kept, with the chosen kind; a thank-you
    // outlives the dialog.
    void suggestionIsSentTrimmed() {
        signedIn();
        f->server.setFor(kFeedback, FakeHttpServer::Reply::empty(204));
        QPointer<FeedbackDialog> d = showFeedbackDialog(f->window.get(), *f->app);
        // A new dialog starts on the "issue" kind. Segment 1 picks "suggestion", as the sent body
        // shows.
        QCOMPARE(d->kind(), QStringLiteral("issue"));
        clickOn(d->kindBar()->segment(1));
        d->bodyField()->setPlainText(QStringLiteral("  one\ntwo  "));
        clickOn(d->submitButton());
        QVERIFY(gone(d));
        const QJsonObject body = f->server.lastOf(kFeedback).json().toObject();
        QCOMPARE(body.value("kind").toString(), QStringLiteral("suggestion"));
        // Only the outer whitespace is trimmed. The inner line break is kept.
        QCOMPARE(body.value("body").toString(), QStringLiteral("one\ntwo"));
        QVERIFY(f->toasts().contains(t("feedbackModal.thanks")));
        // Reopening starts fresh, with the default kind and an empty body.
        FeedbackDialog* reopened = showFeedbackDialog(f->window.get(), *f->app);
        QCOMPARE(reopened->kind(), QStringLiteral("issue"));
        QVERIFY(reopened->bodyField()->toPlainText().isEmpty());
    }

    void feedbackFailures_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        // A retry of 61 s rounds up to 2 minutes. With no body the text falls back to "soon". A
        // 400 gives the plain error, and a 503 the network error.
        QTest::newRow("rate limited")
            << 429 << QByteArray(R"({"retryAfterSeconds":61})")
            << t("feedbackModal.rateLimited",
                 {{"time", t("feedbackModal.retryInMinutes", {{"n", 2}})}});
        QTest::newRow("rate limited, no time")
            << 429 << QByteArray()
            << t("feedbackModal.rateLimited", {{"time", t("feedbackModal.retrySoon")}});
        QTest::newRow("refused") << 400 << QByteArray("{}") << t("feedbackModal.error");
        QTest::newRow("server down") << 503 << QByteArray() << t("feedbackModal.networkError");
    }
    void feedbackFailures() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        signedIn();
        // The reply is built raw, so the empty body of some rows reaches the dialog unchanged.
        f->server.setFor(kFeedback, FakeHttpServer::Reply{status, body});
        FeedbackDialog* d = showFeedbackDialog(f->window.get(), *f->app);
        clickOn(d->kindBar()->segment(1));
        d->bodyField()->setPlainText(QStringLiteral("hello"));
        clickOn(d->submitButton());
        QVERIFY(QTest::qWaitFor([&] { return d->submitButton()->isEnabled(); }, 5000));
        QCOMPARE(d->errorLine()->text(), error);
        // What was chosen and written survives the failure.
        QCOMPARE(d->kind(), QStringLiteral("suggestion"));
        QCOMPARE(d->bodyField()->toPlainText(), QStringLiteral("hello"));
    }
};

// Creates the application object the widgets need, then runs each private slot in declaration
// order, with every data row as its own run.
QTEST_MAIN(AccountFormsTest)
#include "tst_account_forms.moc"
