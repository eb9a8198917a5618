#pragma once

#include "api/api_client.h"
#include "await.h"
#include "fake_http_server.h"
#include "fake_secret_store.h"

#include <QTemporaryDir>

// A process store in a temporary folder, a fake server, and a client pointed at it.
struct ApiFixture {
    QTemporaryDir dir;
    std::shared_ptr<FakeSecretStore> secrets = std::make_shared<FakeSecretStore>();
    FakeHttpServer server;
    std::shared_ptr<plodwise::ApiClient> client;

    explicit ApiFixture(plodwise::ApiClient::Timeouts timeouts = {}) {
        plodwise::LocalStore::configure(
            {{dir.filePath("preferences.json"), dir.filePath("Plodwise")}, secrets});
        client = std::make_shared<plodwise::ApiClient>(plodwise::LocalStore::open(),
                                                       settingsFor(server.baseUrl()), timeouts);
    }

    static plodwise::DeploymentSettings settingsFor(const QUrl& base) {
        plodwise::DeploymentSettings settings;
        settings.apiBaseUrl = base;
        return settings;
    }

    // The first answers a new installation gets: a guest account with an empty list.
    void serveNewGuest() {
        server.setFor("POST /api/auth/guest",
                      FakeHttpServer::Reply{201, R"({"token":"guest-1","userId":1})"});
        server.setFor("GET /api/auth/me",
                      FakeHttpServer::Reply{200, R"({"userId":1,"isGuest":true})"});
        server.setFor("GET /api/tasks", FakeHttpServer::Reply{200, "[]"});
        server.setFor("GET /api/sync/version", FakeHttpServer::Reply{200, R"({"version":1})"});
        server.setFor(
            "GET /api/streak",
            FakeHttpServer::Reply{200, R"({"startDate":"2025-03-01","completedDates":[]})"});
    }

    void setToken(const QString& token) {
        testing::await(plodwise::LocalStore::open().setToken(token));
    }

    // The base URL of a port nobody listens on.
    static QUrl closedPortUrl() {
        quint16 port = 0;
        {
            FakeHttpServer gone;
            port = gone.port();
        }
        return QUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(port));
    }
};

// Runs the task and returns the exception it threw (none when it succeeded).
template<typename T>
std::exception_ptr failureOf(QCoro::Task<T> task) {
    try {
        testing::await(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}
