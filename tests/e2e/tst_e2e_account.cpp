// The account dialogs against the real plodwise-server, codes read from its outbox.
#include "account/account_menu.h"
#include "account/auth_dialog.h"
#include "account/code_cooldown.h"
#include "account/devices_dialog.h"
#include "account/feedback_dialog.h"
#include "account/password_dialogs.h"
#include "e2e_account_kit.h"
#include "i18n/i18n.h"
#include "kit/panel.h"
#include "logic/dates.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace plodwise;

namespace {

// Waits up to 15 s for the guarded widget to be deleted. It returns false if the widget is still
// alive by then.
template<typename W>
bool gone(const QPointer<W>& w) {
    return QTest::qWaitFor([&] { return !w; }, 15000);
}

const QString kEmail = QStringLiteral("sam@example.org");
const QString kPassword = QStringLiteral("first-pass1");

} // namespace

class EndToEndAccountTest : public QObject {
    Q_OBJECT

    // Registers through the dialog with the mailed code; the dialog must close.
    void registerThroughTheDialog(ServerAccountFixture& f, const QString& email,
                                  const QString& password) {
        // Opens the dialog for registration, with no email filled in.
        QPointer<AuthDialog> d = showAuthDialog(f.window.get(), *f.app, {true, std::nullopt});
        typeInto(d->emailField(), email);
        clickOn(d->verifyRow()->sendButton());
        const QString code = f.nextCode();
        QVERIFY(!code.isEmpty());
        // A running cooldown shows the send was accepted before the code is typed in.
        QVERIFY(QTest::qWaitFor([&] { return d->cooldown().seconds() > 0; }, 5000));
        typeInto(d->passwordField()->edit(), password);
        typeInto(d->verifyRow()->field(), code);
        clickOn(d->submitButton());
        // The dialog deletes itself only on success, so a rejected form fails here.
        QVERIFY(gone(d));
    }

    void signInThroughTheDialog(ServerAccountFixture& f, const QString& email,
                                const QString& password) {
        QPointer<AuthDialog> d = showAuthDialog(f.window.get(), *f.app, {false, email});
        typeInto(d->passwordField()->edit(), password);
        // Pressing Return in the password field submits the form, with no click on the button.
        QTest::keyClick(d->passwordField()->edit(), Qt::Key_Return);
        QVERIFY(gone(d));
    }

    QStringList taskTexts(ServerAccountFixture& f) {
        QStringList texts;
        // Awaits the task list's current load, so the texts reflect what the active session sees.
        for (const Task& task : testing::await(f.app->tasks().holder().future()))
            texts.append(task->text);
        return texts;
    }

private slots:
    // Loads the English strings, so that t(...) keys match the text the dialogs show.
    void initTestCase() { I18n::load(QStringLiteral("en")); }

    // A guest with a task registers; the task is in the new account. Signing out (after the
    // question) and in again by password finds it there.
    void registerAsGuestThenSignOutAndIn() {
        ServerAccountFixture f;
        f.app->continueAsGuest();
        testing::await(f.app->session().future());
        // A guest session already stores a token. The check after registration relies on it being
        // non-empty.
        const QString guestToken = f.token().value_or(QString());
        QVERIFY(!guestToken.isEmpty());
        testing::await(f.app->tasks().create({{"text", "Water the plants"},
                                              {"type", "once"},
                                              {"targetCount", 1},
                                              {"dueDate", dateIso(QDateTime::currentDateTime())}}));

        registerThroughTheDialog(f, kEmail, kPassword);
        // Registering must replace the guest's token, not keep using it.
        QVERIFY(f.token() != guestToken);
        const ServicesPtr session = testing::await(f.app->session().future());
        QVERIFY(!session->user.isGuest);
        QCOMPARE(session->user.email, kEmail);
        QCOMPARE(taskTexts(f), QStringList{"Water the plants"});

        // A plain button inside the window serves as the anchor the account menu opens from.
        auto* button = new QPushButton(f.window.get());
        button->setGeometry(900, 10, 30, 30);
        button->show();
        auto* menu = qobject_cast<AccountMenu*>(openAccountMenu(button, *f.app).content());
        QCOMPARE(menu->headerLine(), kEmail);
        clickOn(menu->item("signout"));
        // Signing out first asks for confirmation, in the overlay layer on top.
        clickOn(buttonWithText(f.top(), t("confirm.signOutConfirm")));
        // Waits until the stored token is gone, which marks the sign-out as done.
        QVERIFY(QTest::qWaitFor([&] { return !f.token(); }, 5000));
        QCOMPARE(testing::await(f.app->gate().future()), AuthGate::needsAuth);

        signInThroughTheDialog(f, kEmail, kPassword);
        QCOMPARE(testing::await(f.app->session().future())->user.email, kEmail);
        QCOMPARE(taskTexts(f), QStringList{"Water the plants"});
    }

    // Forgot the password: the reset dialog mails a code, sets a new password and hands back
    // to the sign-in card it was opened from (no second card on it), where the new password
    // works and nothing is left open.
    void resetAForgottenPassword() {
        ServerAccountFixture f;
        registerThroughTheDialog(f, kEmail, kPassword);
        // Remembers the registration code, so nextCode waits for a different, newer one from the
        // reset.
        const QString signUpCode = f.server.lastMailedCode();
        testing::await(accountSignOut(*f.app));

        QPointer<AuthDialog> signIn = showAuthDialog(f.window.get(), *f.app, {false, kEmail});
        clickOn(signIn->forgotLink());
        // The reset dialog opens in the overlay layer on top, with the email carried over.
        QPointer<ResetDialog> reset = f.top()->findChild<ResetDialog*>();
        QVERIFY(reset);
        QCOMPARE(reset->emailField()->text(), kEmail);
        clickOn(reset->verifyRow()->sendButton());
        const QString code = f.nextCode(signUpCode);
        QVERIFY(!code.isEmpty());
        typeInto(reset->verifyRow()->field(), code);
        typeInto(reset->newPasswordField()->edit(), QStringLiteral("second-pass2"));
        typeInto(reset->confirmField()->edit(), QStringLiteral("second-pass2"));
        clickOn(reset->submitButton());
        QVERIFY(gone(reset));
        QVERIFY(f.toasts().contains(t("resetModal.successToast")));

        QPointer<AuthDialog> handedOver = f.top()->findChild<AuthDialog*>();
        // The sign-in card shown after the reset must be the very one the reset was opened from.
        QVERIFY(handedOver && handedOver == signIn);
        QCOMPARE(f.window->findChildren<AuthDialog*>().size(), 1);
        QCOMPARE(handedOver->mode(), AuthMode::login);
        QCOMPARE(handedOver->emailField()->text(), kEmail);
        typeInto(handedOver->passwordField()->edit(), QStringLiteral("second-pass2"));
        clickOn(handedOver->submitButton());
        QVERIFY(gone(handedOver));
        QVERIFY(f.window->findChildren<AuthDialog*>().isEmpty());
        QCOMPARE(testing::await(f.app->session().future())->user.email, kEmail);
    }

    // Changing the password keeps this installation signed in and signs the others out.
    void changePasswordSignsOtherDevicesOut() {
        ServerAccountFixture f;
        registerThroughTheDialog(f, kEmail, kPassword);
        OtherDevice other(f.server.baseUrl());
        QVERIFY(other.signIn(kEmail, kPassword));
        // The other installation works before the change, so the later 401 can only come from the
        // change.
        QCOMPARE(other.send("GET", "/auth/me").first, 200);

        testing::await(f.app->session().future());
        QPointer<ChangePasswordDialog> d = showChangePasswordDialog(f.window.get(), *f.app, true);
        typeInto(d->currentField()->edit(), kPassword);
        typeInto(d->newPasswordField()->edit(), QStringLiteral("second-pass2"));
        typeInto(d->confirmField()->edit(), QStringLiteral("second-pass2"));
        clickOn(d->submitButton());
        QVERIFY(gone(d));
        QVERIFY(f.toasts().contains(t("passwordModal.successToast")));
        QCOMPARE(testing::await(f.app->session().future())->user.email, kEmail);
        // The other installation's token no longer works. The old password is refused and the new
        // one is accepted.
        QCOMPARE(other.send("GET", "/auth/me").first, 401);
        QVERIFY(!other.signIn(kEmail, kPassword));
        QVERIFY(other.signIn(kEmail, QStringLiteral("second-pass2")));
    }

    // The list shows this installation and the other one; signing the other out makes its
    // next request fail.
    void signAnotherDeviceOut() {
        ServerAccountFixture f;
        registerThroughTheDialog(f, kEmail, kPassword);
        OtherDevice other(f.server.baseUrl());
        QVERIFY(other.signIn(kEmail, kPassword));

        QPointer<DevicesDialog> d = showDevicesDialog(f.window.get(), *f.app);
        // The dialog loads the list on its own. The test waits until it shows the list before
        // counting cards.
        QVERIFY(QTest::qWaitFor([&] { return d->shownState() == "list"; }, 10000));
        QCOMPARE(d->cards().size(), 2);
        // The first card is this installation. The second, revoked below, belongs to the other
        // one.
        QVERIFY(d->cards()[0]->device().isCurrent);
        clickOn(d->cards()[1]->revokeButton());
        clickOn(buttonWithText(f.top(), t("devicesModal.signOut")));
        QVERIFY(QTest::qWaitFor(
            [&] { return f.toasts().contains(t("devicesModal.signedOutToast")); }, 10000));
        // Waits until the sign-out has finished and the list has reloaded, so the count of one is
        // read after the update.
        QVERIFY(
            QTest::qWaitFor([&] { return !d->signingOut() && d->shownState() == "list"; }, 10000));
        QCOMPARE(d->cards().size(), 1);
        QCOMPARE(other.send("GET", "/auth/me").first, 401);
        QCOMPARE(testing::await(f.app->session().future())->user.email, kEmail);
    }

    // Feedback goes through until the server's hourly limit answers; the dialog says when
    // to try again.
    void feedbackUntilTheLimit() {
        ServerAccountFixture f;
        registerThroughTheDialog(f, kEmail, kPassword);
        // Sends one message per dialog until the server refuses. It gives up after eleven sends.
        for (int sent = 0;; ++sent) {
            QVERIFY2(sent <= 10, "the server never limited feedback");
            QPointer<FeedbackDialog> d = showFeedbackDialog(f.window.get(), *f.app);
            d->bodyField()->setPlainText(QStringLiteral("Message %1").arg(sent));
            clickOn(d->submitButton());
            // A dialog that closes means the message was accepted. A re-enabled submit button
            // means an error is shown.
            QVERIFY(QTest::qWaitFor([&] { return !d || d->submitButton()->isEnabled(); }, 10000));
            if (!d)
                continue;
            // The message names the wait in rounded minutes or hours.
            const QString explained =
                QRegularExpression::escape(t("feedbackModal.rateLimited", {{"time", "TIME"}}))
                    .replace("TIME", "in (\\d+ (min|h)|a moment)");
            QVERIFY2(
                QRegularExpression("^" + explained + "$").match(d->errorLine()->text()).hasMatch(),
                qPrintable(d->errorLine()->text()));
            // At least one message must have gone through before the limit answered.
            QVERIFY(sent >= 1);
            break;
        }
    }
};

// These tests drive real widgets, so they need a full GUI application.
QTEST_MAIN(EndToEndAccountTest)
#include "tst_e2e_account.moc"
