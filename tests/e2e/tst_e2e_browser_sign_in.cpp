// Browser sign-in with a real browser: headless Chromium, driven over its DevTools protocol by
// browser_sign_in.py, opens the address the program hands to the system browser, signs in on
// plodwise-server's /connect.html, and the waiting dialog takes the token.
#include "account/auth_dialog.h"
#include "e2e_account_kit.h"
#include "i18n/i18n.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace plodwise;

namespace {

const QString kEmail = QStringLiteral("robin@example.org");
const QString kPassword = QStringLiteral("browser-pass1");

// The system browser of this test: the script that plays the user in Chromium.
struct ChromiumUser final : UrlOpener {
    QProcess process;
    QUrl opened;

    bool open(const QUrl& url) override {
        opened = url;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(
            QStringLiteral("python3"),
            {QStringLiteral(BROWSER_SCRIPT), url.toString(QUrl::FullyEncoded), kEmail, kPassword});
        return process.waitForStarted();
    }

    ~ChromiumUser() override {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            process.waitForFinished(15000);
        }
    }
};

} // namespace

class EndToEndBrowserSignInTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        I18n::load(QStringLiteral("en"));
        // A machine without a browser skips, visibly (under CI the test runner fails a skip).
        if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
            QSKIP("chromium is not installed (scripts/bootstrap installs it); the browser sign-in "
                  "was not tried");
        // A browser that is installed but cannot start here (no usable sandbox or display
        // libraries) is reported the same way, never taken for a pass.
        QProcess probe;
        probe.start(QStringLiteral("chromium"), {"--headless=new", "--no-sandbox", "--disable-gpu",
                                                 "--dump-dom", "data:text/html,<p>ok</p>"});
        if (!probe.waitForFinished(60000) || probe.exitCode() != 0 ||
            !probe.readAllStandardOutput().contains("<p>ok</p>"))
            QSKIP("chromium cannot run on this machine; the browser sign-in was not tried");
    }

    void signInThroughTheBrowser() {
        auto user = std::make_shared<ChromiumUser>();
        ServerAccountFixture f(user, BrowserSignIn::google);
        // The account exists; this installation is not signed in.
        AuthApi& auth = f.app->authApi();
        testing::await(auth.sendVerificationCode(kEmail, QStringLiteral("en")));
        const QString code = f.nextCode();
        QVERIFY(!code.isEmpty());
        testing::await(auth.registerAccount(kEmail, kPassword, code), 20000);
        testing::await(LocalStore::open().clearToken());

        QPointer<AuthDialog> d = showAuthDialog(f.window.get(), *f.app, {});
        clickOn(d->googleButton());
        QVERIFY(d->isBusy());
        const bool signedIn = QTest::qWaitFor([&] { return !d; }, 90000);
        QVERIFY2(signedIn, user->process.readAll().right(2000).constData());
        QVERIFY(user->process.waitForFinished(30000));
        QCOMPARE(user->process.exitCode(), 0);

        QCOMPARE(user->opened.path(), QStringLiteral("/connect.html"));
        QVERIFY(f.token().has_value());
        const ServicesPtr session = testing::await(f.app->session().future());
        QCOMPARE(session->user.email, kEmail);
        QVERIFY(!session->user.isGuest);
    }
};

QTEST_MAIN(EndToEndBrowserSignInTest)
#include "tst_e2e_browser_sign_in.moc"
