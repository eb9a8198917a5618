#pragma once

// Pieces shared by the account tests against plodwise-server: the program's state and a
// window over a fresh local store, and a second installation that talks to the server
// directly.

#include "account/auth_kit.h"
#include "api_fixture.h"
#include "kit/app_toast.h"
#include "kit/overlay_host.h"
#include "server_process.h"
#include "state/app_state.h"
#include "ui_driver.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

// Another installation of the program, signed in to the same server under its own device id.
struct OtherDevice {
    explicit OtherDevice(QUrl serverBase)
        : base(std::move(serverBase)) {}

    QUrl base;
    QString token;
    QNetworkAccessManager network;

    // The answer's status (0 when none came) and body.
    std::pair<int, QJsonObject> send(const QByteArray& method, const QString& path,
                                     const QJsonObject& body = {}) {
        QNetworkRequest request(QUrl(base.toString() + path));
        const plodwise::DeploymentSettings settings;
        request.setRawHeader("X-Device-Id", "other-installation");
        request.setRawHeader("X-Plodwise-Client", settings.clientKind.toUtf8());
        request.setRawHeader("X-Plodwise-Desktop-Key", settings.desktopKey.toUtf8());
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        QNetworkReply* reply = network.sendCustomRequest(
            request, method, body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson());
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QJsonObject json = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        return {status, json};
    }

    bool signIn(const QString& email, const QString& password) {
        const auto [status, body] =
            send("POST", "/auth/login",
                 QJsonObject{{"email", email}, {"password", password}, {"turnstileToken", ""}});
        token = body.value("token").toString();
        return status == 200 && !token.isEmpty();
    }
};

struct ServerAccountFixture {
    ServerProcess server;
    QTemporaryDir dir;
    std::unique_ptr<plodwise::AppState> app;
    std::unique_ptr<QWidget> window;

    // `browserSignIn`: what the deployment's sign-in page is taken to offer (the reference
    // server's page stands in for Google's where a test needs the dialog's browser button).
    explicit ServerAccountFixture(
        std::shared_ptr<plodwise::UrlOpener> opener = {},
        plodwise::BrowserSignIn browserSignIn = plodwise::BrowserSignIn::none) {
        plodwise::LocalStore::configure(
            {{dir.filePath("preferences.json"), dir.filePath("Plodwise")},
             std::make_shared<FakeSecretStore>()});
        if (!server.start())
            qFatal("plodwise-server did not start");
        plodwise::AppState::Config config;
        config.settings = ApiFixture::settingsFor(server.baseUrl());
        config.settings.signInPageUrl =
            QUrl(server.baseUrl().toString().replace("/api", "/connect.html"));
        config.settings.browserSignIn = browserSignIn;
        if (opener)
            config.urlOpener = std::move(opener);
        app = std::make_unique<plodwise::AppState>(config);
        window = shownWindow();
    }

    ~ServerAccountFixture() {
        window.reset();
        testing::await(app->whenIdle(), 20000);
        app.reset();
    }

    std::optional<QString> token() {
        return testing::await(plodwise::LocalStore::open().getToken());
    }

    QWidget* top() const {
        const QList<plodwise::LayerHandle> layers =
            plodwise::OverlayHost::of(window.get())->layers();
        return layers.isEmpty() ? nullptr : layers.constLast().content();
    }

    QStringList toasts() const {
        QStringList texts;
        for (plodwise::ToastPill* pill :
             plodwise::AppToast::hostOn(plodwise::OverlayHost::of(window.get()))->toasts())
            texts.append(pill->message());
        return texts;
    }

    // Waits for a new code in the outbox (different from `previous`).
    QString nextCode(const QString& previous = {}) {
        QString code;
        const bool arrived = QTest::qWaitFor(
            [&] {
                code = server.lastMailedCode();
                return !code.isEmpty() && code != previous;
            },
            10000);
        return arrived ? code : QString();
    }
};
