#pragma once

// A shown window over an application state whose server is the fake one, for the account
// dialogs; the browser is a stand-in that hands a token straight back to the loopback port.

#include "account/auth_kit.h"
#include "api_fixture.h"
#include "kit/app_toast.h"
#include "kit/overlay_host.h"
#include "state/app_state.h"
#include "ui_driver.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QTimeZone>
#include <QUrlQuery>

// Plays the user's browser: remembers the address it was asked to open and, when given a
// token, sends it to the program's loopback port as the sign-in page would.
struct HandOverBrowser final : plodwise::UrlOpener {
    QList<QUrl> opened;
    QString token;
    QNetworkAccessManager network;

    bool open(const QUrl& url) override {
        opened.append(url);
        if (token.isEmpty())
            return true;
        const QUrlQuery query(url);
        QUrl back(QStringLiteral("http://127.0.0.1:%1/done")
                      .arg(query.queryItemValue(QStringLiteral("desktop_auth"))));
        QUrlQuery answer;
        answer.addQueryItem(QStringLiteral("token"), token);
        answer.addQueryItem(QStringLiteral("state"), query.queryItemValue(QStringLiteral("state")));
        back.setQuery(answer);
        QNetworkReply* reply = network.get(QNetworkRequest(back));
        QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
        return true;
    }
};

// The account routes the dialogs call, as the fake server names them.
inline const QString kLogin = QStringLiteral("POST /api/auth/login");
inline const QString kRegister = QStringLiteral("POST /api/auth/register");
inline const QString kClaim = QStringLiteral("POST /api/auth/claim-guest");
inline const QString kTasks = QStringLiteral("GET /api/tasks");
inline const QString kSendCode = QStringLiteral("POST /api/auth/send-verification-code");
inline const QString kResetCode = QStringLiteral("POST /api/auth/send-reset-code");
inline const QString kReset = QStringLiteral("POST /api/auth/reset-password");
inline const QString kChange = QStringLiteral("POST /api/auth/change-password");
inline const QString kDevices = QStringLiteral("GET /api/devices");
inline const QString kFeedback = QStringLiteral("POST /api/feedback");

struct AccountFixture : ApiFixture {
    plodwise::ManualClock clock{QDate(2025, 3, 10), QTime(9, 0), QTimeZone("Europe/Berlin")};
    std::shared_ptr<HandOverBrowser> browser = std::make_shared<HandOverBrowser>();
    std::unique_ptr<plodwise::AppState> app;
    std::unique_ptr<QWidget> window;

    // `browserSignIn`: what the deployment's sign-in page offers (none, as the reference
    // server's).
    explicit AccountFixture(plodwise::BrowserSignIn browserSignIn = plodwise::BrowserSignIn::none) {
        serveNewGuest();
        plodwise::AppState::Config config;
        config.clock = &clock;
        config.settings = settingsFor(server.baseUrl());
        config.settings.browserSignIn = browserSignIn;
        config.urlOpener = browser;
        config.browserSignInWait = std::chrono::milliseconds(1500);
        app = std::make_unique<plodwise::AppState>(config);
        window = shownWindow();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get()))
            qWarning("the window did not become active");
    }

    ~AccountFixture() {
        window.reset();
        testing::await(app->whenIdle());
        app.reset();
    }

    std::optional<QString> token() {
        return testing::await(plodwise::LocalStore::open().getToken());
    }

    // The open layers of the window, bottom first.
    QList<plodwise::LayerHandle> layers() const {
        return plodwise::OverlayHost::of(window.get())->layers();
    }

    // The texts of the toasts on screen.
    QStringList toasts() const {
        QStringList texts;
        for (plodwise::ToastPill* pill :
             plodwise::AppToast::hostOn(plodwise::OverlayHost::of(window.get()))->toasts())
            texts.append(pill->message());
        return texts;
    }

    // A click on the window at `pos`, delivered as the window system would (so the overlay's
    // barrier gets it).
    void clickWindowAt(QPoint pos) {
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, pos);
    }

    // Waits until the request count of `route` reaches `count`.
    bool waitForRoute(const QString& route, qsizetype count, int watchdogMs = 5000) {
        return QTest::qWaitFor([&] { return server.countOf(route) >= count; }, watchdogMs);
    }
};
