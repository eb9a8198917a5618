// The account menu: who it shows, where it goes, and what each choice does; the sign-out
// question.
#include "account/account_menu.h"
#include "account/auth_dialog.h"
#include "account/password_dialogs.h"
#include "account_test_kit.h"
#include "i18n/i18n.h"
#include "kit/modal_card.h"
#include "kit/panel.h"

#include <QPushButton>
#include <QTest>

using namespace plodwise;

class AccountMenuTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AccountFixture> f;
    QPushButton* button = nullptr;

    AccountMenu* openMenu() {
        const LayerHandle layer = openAccountMenu(button, *f->app);
        return qobject_cast<AccountMenu*>(layer.content());
    }

    // Signs in as a user with a stored token and waits for the session.
    void signedIn(const QByteArray& me) {
        f->setToken(QStringLiteral("user-1"));
        f->server.setFor("GET /api/auth/me", FakeHttpServer::Reply{200, me});
        testing::await(f->app->session().future());
    }

    ModalCard* topCard() const {
        return qobject_cast<ModalCard*>(f->layers().constLast().content());
    }

private slots:
    void initTestCase() { I18n::load(QStringLiteral("en")); }
    void init() {
        f = std::make_unique<AccountFixture>();
        button = new QPushButton(QStringLiteral("Account"), f->window.get());
        button->setGeometry(900, 20, 30, 30);
        button->show();
    }
    void cleanup() { f.reset(); }

    // While the session is still loading the menu shows the guest form.
    void loadingSessionShowsTheGuestForm() {
        f->server.setFor("GET /api/auth/me",
                         FakeHttpServer::Reply::late(2000, 200, R"({"userId":1})"));
        f->setToken(QStringLiteral("user-1"));
        AccountMenu* menu = openMenu();
        QCOMPARE(menu->headerLine(), t("topbar.syncGuest"));
        QCOMPARE(menu->itemIds(), QStringList{"register"});
    }

    void signedInUserSeesSixItemsAndTheSignOutIsRed() {
        signedIn(R"({"userId":2,"email":"sam@example.org","hasPassword":true})");
        AccountMenu* menu = openMenu();
        QCOMPARE(menu->headerLine(), QStringLiteral("sam@example.org"));
        QCOMPARE(menu->itemIds(), (QStringList{"changePassword", "refresh", "devices",
                                               "calendarLink", "feedback", "signout"}));
        QCOMPARE(menu->item("changePassword")->text(), t("account.changePassword"));
        QVERIFY(menu->item("signout")->isDanger());
        QVERIFY(!menu->item("refresh")->isDanger());
    }

    // Without a password the item offers to set one, and the dialog opens in that form.
    void accountWithoutPasswordSetsOne() {
        signedIn(R"({"userId":2,"email":"sam@example.org","hasPassword":false})");
        AccountMenu* menu = openMenu();
        QCOMPARE(menu->item("changePassword")->text(), t("account.setPassword"));
        clickOn(menu->item("changePassword"));
        auto* dialog = f->layers().constLast().content()->findChild<ChangePasswordDialog*>();
        QVERIFY(dialog);
        QCOMPARE(topCard()->title(), t("passwordModal.titleSet"));
        QVERIFY(!dialog->currentField());
        QVERIFY(dialog->newPasswordField()->edit()->hasFocus());
    }

    void longAddressEndsInAnEllipsisWithinTheWidestMenu() {
        const QString email = QString(80, QLatin1Char('x')) + QStringLiteral("@example.org");
        signedIn(QStringLiteral(R"({"userId":2,"email":"%1"})").arg(email).toUtf8());
        AccountMenu* menu = openMenu();
        QVERIFY(menu->headerLine().endsWith(QChar(0x2026)));
        QVERIFY(menu->width() <= 280);
    }

    void menuPlacement_data() {
        QTest::addColumn<QRect>("button");
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<QRect>("menu");
        // Right edge 16 past the button's, top 6 below it.
        QTest::newRow("room") << QRect(500, 20, 30, 30) << 1000 << QRect(346, 56, 200, 100);
        // The button 10 from the right edge: the menu stops 8 short of it.
        QTest::newRow("near the edge")
            << QRect(960, 20, 30, 30) << 1000 << QRect(792, 56, 200, 100);
        // Very narrow: the right edge never goes left of 160.
        QTest::newRow("narrow") << QRect(20, 20, 30, 30) << 100 << QRect(-40, 56, 200, 100);
    }
    void menuPlacement() {
        QFETCH(QRect, button);
        QFETCH(int, windowWidth);
        QFETCH(QRect, menu);
        QCOMPARE(accountMenuRect(button, QSize(200, 100), windowWidth), menu);
    }

    void guestChoosesRegisterAndGetsTheRegisterTab() {
        AccountMenu* menu = openMenu();
        clickOn(menu->item("register"));
        auto* dialog = f->layers().constLast().content()->findChild<AuthDialog*>();
        QVERIFY(dialog);
        QCOMPARE(dialog->mode(), AuthMode::registration);
        QCOMPARE(f->layers().size(), 1); // the menu has closed
    }

    // The toast does not wait for the reload, which may fail.
    void refreshToastsAtOnceEvenWhenTheReloadFails() {
        signedIn(R"({"userId":2,"email":"sam@example.org","hasPassword":true})");
        testing::await(f->app->tasks().holder().future());
        f->server.setFor("GET /api/tasks", FakeHttpServer::Reply::empty(503));
        clickOn(openMenu()->item("refresh"));
        QVERIFY(f->toasts().contains(t("toast.refreshed")));
        QVERIFY(!f->app->tasks().holder().peek().hasData());
        QVERIFY(!f->app->streak().holder().peek().hasData());
        QVERIFY(failureOf(f->app->tasks().holder().future()));
    }

    // Clicking beside the question keeps the user signed in; only the red button signs out.
    void signOutAsksFirst() {
        signedIn(R"({"userId":2,"email":"sam@example.org","hasPassword":true})");
        clickOn(openMenu()->item("signout"));
        QCOMPARE(topCard()->title(), t("confirm.signOutTitle"));
        f->clickWindowAt(QPoint(5, 5));
        QVERIFY(f->layers().isEmpty() || !f->layers().constLast().isOpen());
        QCOMPARE(f->token(), QStringLiteral("user-1"));

        clickOn(openMenu()->item("signout"));
        const QList<DialogButton*> buttons = topCard()->findChildren<DialogButton*>();
        DialogButton* confirm = nullptr;
        for (DialogButton* b : buttons) {
            if (b->text() == t("confirm.signOutConfirm"))
                confirm = b;
        }
        QVERIFY(confirm);
        QCOMPARE(confirm->kind(), DialogButton::Kind::danger);
        const qsizetype requests = f->server.requests().size();
        clickOn(confirm);
        QVERIFY(QTest::qWaitFor([&] { return !f->token(); }, 5000));
        QCOMPARE(testing::await(f->app->gate().future()), AuthGate::needsAuth);
        // Signing out is local: the server hears nothing of it.
        QCOMPARE(f->server.requests().size(), requests);
    }

    // Keyboard alone: Down moves through the rows, Enter chooses, Escape closes.
    void menuWorksFromTheKeyboard() {
        signedIn(R"({"userId":2,"email":"sam@example.org","hasPassword":true})");
        LayerHandle layer = openAccountMenu(button, *f->app);
        auto* menu = qobject_cast<AccountMenu*>(layer.content());
        QVERIFY(QTest::qWaitFor([&] { return menu->rows().constFirst()->hasFocus(); }, 2000));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QVERIFY(menu->item("refresh")->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!layer.isOpen());
        QVERIFY(f->toasts().contains(QStringLiteral("Refreshed")));

        layer = openAccountMenu(button, *f->app);
        menu = qobject_cast<AccountMenu*>(layer.content());
        QVERIFY(QTest::qWaitFor([&] { return menu->rows().constFirst()->hasFocus(); }, 2000));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!layer.isOpen());
    }
};

QTEST_MAIN(AccountMenuTest)
#include "tst_account_menu.moc"
