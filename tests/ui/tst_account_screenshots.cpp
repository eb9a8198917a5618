// The account dialogs in their main states over the real window, in English and Japanese,
// against their reference pictures.
#include "account/account_menu.h"
#include "account/auth_dialog.h"
#include "account/auth_kit.h"
#include "account/devices_dialog.h"
#include "account/feedback_dialog.h"
#include "account/segment_bar.h"
#include "held_timers.h"
#include "home/header_bar.h"
#include "home/home_screen.h"
#include "i18n/i18n.h"
#include "kit/panel.h"
#include "screenshot_check.h"
#include "shell_test_kit.h"
#include "theme/app_theme.h"

#include <QJsonArray>
#include <QPlainTextEdit>
#include <QTest>

using namespace plodwise;
using Reply = FakeHttpServer::Reply;

// Each language row runs dialogs() once; that call sets code and animations, and shot() reads both
// to settle motion and name each picture.
class AccountScreenshotsTest : public QObject {
    Q_OBJECT

    QString code;
    // Points at a clock that is local to dialogs(), so it is valid only while that call runs;
    // shot() must not be called outside it.
    screenshot::AnimationClock* animations = nullptr;

    // The picture's name in the references, once what moves has settled.
    QString shot(const QString& name) {
        // Settling is a side effect of naming, so a picture whose name comes from shot() is taken
        // after motion has stopped.
        animations->settle();
        // For example, "sign_in" in the row whose code is "ja" gives "account_sign_in_ja".
        return QStringLiteral("account_%1_%2").arg(name, code);
    }

private slots:
    void initTestCase() { applyDarkTheme(*qApp); }
    // Restores English after every row, so a row that fails in Japanese does not leave its
    // language to the rows after it.
    void cleanup() { screenshot::backToEnglish(); }

    void dialogs_data() { screenshot::languageRows(); }
    void dialogs() {
        QFETCH(QString, code);
        // Kept in the member so that shot() can add the language code to every picture name.
        this->code = code;
        screenshot::AnimationClock clock;
        animations = &clock;
        // The code button's countdown stays on its first number.
        HeldTimers countdown(std::chrono::seconds(1));
        // The language and its font are loaded before any widget is built, so every label is
        // created in the row's language.
        I18n::load(code);
        applyLanguageFont();
        StateFixture f;
        f.server.setFor("POST /api/auth/send-verification-code",
                        Reply::json(429, QJsonObject{{"retryAfterSeconds", 45}}));
        // A 409 on registering gives the error box that the register_error picture captures.
        f.server.setFor("POST /api/auth/register", Reply::json(409, QJsonObject{}));
        f.server.setFor("POST /api/feedback",
                        Reply::json(429, QJsonObject{{"retryAfterSeconds", 2400}}));
        // Login times are set relative to the fixture's clock (30 s, 3 h and 12 days before it),
        // so the relative times shown stay the same from run to run.
        const qint64 now = f.clock.nowMs();
        f.server.setFor(
            "GET /api/devices",
            Reply::json(200, QJsonArray{QJsonObject{{"id", 1},
                                                    {"isCurrent", true},
                                                    {"browserName", "Plodwise"},
                                                    {"osName", "Linux"},
                                                    {"lastLoginAt", now - 30'000},
                                                    {"lastLoginCity", "Berlin"}},
                                        QJsonObject{{"id", 2},
                                                    {"deviceType", "phone"},
                                                    {"browserName", "Safari"},
                                                    {"osName", "iOS"},
                                                    {"lastLoginAt", now - 3 * 3'600'000},
                                                    {"lastLoginCity", "Lisbon"}},
                                        QJsonObject{{"id", 3},
                                                    {"browserName", "Firefox"},
                                                    {"osName", "Windows"},
                                                    {"lastLoginAt", now - 12 * 86'400'000LL}}}));
        f.signedInWith(everySection());
        RootShell shell(*f.app, std::make_unique<NoLaunch>());
        // A fixed size keeps every grab the same size as its reference picture.
        shell.resize(1120, 820);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        shell.activateWindow();
        // Waiting until the window is exposed and active makes focus and painting settle before
        // anything is typed or grabbed.
        QVERIFY(QTest::qWaitForWindowActive(&shell));
        // The first picture is taken only after this load has finished.
        testing::await(f.app->streak().holder().future());
        // Parks the pointer at the window's centre, so any hover state is the same in every run.
        QTest::mouseMove(&shell, QPoint(560, 400));

        // Sign-in, then register with the code countdown running, then its error with a link.
        AuthDialog* auth = showAuthDialog(&shell, *f.app);
        QTest::keyClicks(auth->emailField(), QStringLiteral("sam@example.org"));
        CHECK_SCREENSHOT(&shell, shot(QStringLiteral("sign_in")));
        auth->setMode(AuthMode::registration);
        QTest::mouseClick(auth->verifyRow()->sendButton(), Qt::LeftButton);
        // Waits until the 429 has come back and the countdown has started, not just until the
        // click has been sent.
        QTRY_VERIFY(!auth->verifyRow()->sendButton()->isEnabled() &&
                    auth->verifyRow()->sendButton()->text().contains(QStringLiteral("4")));
        CHECK_SCREENSHOT(&shell, shot(QStringLiteral("register_cooldown")));
        QTest::keyClicks(auth->passwordField()->edit(), QStringLiteral("abcdefg1"));
        QTest::keyClicks(auth->verifyRow()->field(), QStringLiteral("123456"));
        QTest::mouseClick(auth->submitButton(), Qt::LeftButton);
        // Both conditions together mean the 409 reply has come back and been shown, rather than
        // the request still being in flight.
        QTRY_VERIFY(!auth->isBusy() && !auth->errorBox()->message().isEmpty());
        CHECK_SCREENSHOT(&shell, shot(QStringLiteral("register_error")));
        // The dialog is closed before the next state, so each picture shows only one dialog.
        closeDialogs(shell);

        // The account menu as a guest (the fixture's user) and as a signed-in user.
        IconButton* accountButton = shell.home()->header()->accountButton();
        QTest::mouseClick(accountButton, Qt::LeftButton);
        QTRY_VERIFY(OverlayHost::of(&shell)->layer("plodwise.accountMenu").isOpen());
        CHECK_SCREENSHOT(&shell, shot(QStringLiteral("menu_guest")));
        closeDialogs(shell);
        // After this, the session is dropped and fetched again, and the account data loaded after
        // it is awaited in that order. This way the signed-in menu shows the new user, not stale
        // guest data.
        f.server.setFor("GET /api/auth/me",
                        Reply{200, R"({"userId":2,"email":"sam.taylor@example.org",)"
                                   R"("hasPassword":true})"});
        f.app->session().invalidate();
        testing::await(f.app->session().future());
        testing::await(f.app->tasks().holder().future());
        testing::await(f.app->streak().holder().future());
        QTest::mouseClick(accountButton, Qt::LeftButton);
        QTRY_VERIFY(OverlayHost::of(&shell)->layer("plodwise.accountMenu").isOpen());
        CHECK_SCREENSHOT(&shell, shot(QStringLiteral("menu_user")));
        closeDialogs(shell);

        DevicesDialog* devices = showDevicesDialog(&shell, *f.app);
        // The list state means the devices reply has been laid out.
        QTRY_COMPARE(devices->shownState(), QStringLiteral("list"));
        CHECK_SCREENSHOT(&shell, shot(QStringLiteral("devices")));
        closeDialogs(shell);

        FeedbackDialog* feedback = showFeedbackDialog(&shell, *f.app);
        feedback->bodyField()->setPlainText(QString(490, QLatin1Char('a')));
        QTest::mouseClick(feedback->submitButton(), Qt::LeftButton);
        // An enabled button together with a non-empty error line means the 429 reply has come back
        // and the 2400-second limit is shown.
        QTRY_VERIFY(feedback->submitButton()->isEnabled() &&
                    !feedback->errorLine()->text().isEmpty());
        CHECK_SCREENSHOT(&shell, shot(QStringLiteral("feedback_limited")));
        closeDialogs(shell);
        // Pending work is awaited before the fixture and the shell are destroyed at the end of the
        // row.
        testing::await(f.app->whenIdle());
    }
};

QTEST_MAIN(AccountScreenshotsTest)
#include "tst_account_screenshots.moc"
