#pragma once

#include "api/errors.h"
#include "platform/deployment_settings.h"
#include "storage/local_store.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QObject>
#include <chrono>
#include <optional>

namespace plodwise {

// An answer with a status below 500.
struct ApiResponse {
    int status = 0;
    QJsonValue body; // decoded JSON; a text that is not JSON as a string; null when empty
};

// The requests of the whole process that have not finished yet.
class RequestTally : public QObject {
    Q_OBJECT

public:
    static RequestTally& instance();
    int inFlight() const { return m_inFlight; }

    // Counts one request for as long as it lives.
    class Counted {
    public:
        Counted() { ++instance().m_inFlight; }
        ~Counted();
        Counted(const Counted&) = delete;
        Counted& operator=(const Counted&) = delete;
    };

signals:
    void requestEnded();

private:
    int m_inFlight = 0;
};

// The one configured HTTP client of a session: base address, time-outs, the status rule, and
// the headers every request carries (token and device id read at the moment of sending).
class ApiClient {
public:
    struct Timeouts {
        std::chrono::milliseconds connect = std::chrono::seconds(15);
        std::chrono::milliseconds receive = std::chrono::seconds(20);
    };

    ApiClient(LocalStore store, DeploymentSettings settings, Timeouts timeouts);
    ApiClient(LocalStore store, DeploymentSettings settings);

    // Sends `method` to the base address + `path`, with a JSON object body when given. Completes
    // with any answer below 500; throws TransportError for everything else (no answer, time-out,
    // status 500 or more).
    QCoro::Task<ApiResponse> send(QByteArray method, QString path,
                                  std::optional<QJsonObject> body = std::nullopt);

    QCoro::Task<ApiResponse> get(QString path) { return send("GET", std::move(path)); }
    QCoro::Task<ApiResponse> post(QString path, std::optional<QJsonObject> body = std::nullopt) {
        return send("POST", std::move(path), std::move(body));
    }
    QCoro::Task<ApiResponse> put(QString path, QJsonObject body) {
        return send("PUT", std::move(path), std::move(body));
    }
    QCoro::Task<ApiResponse> patch(QString path, QJsonObject body) {
        return send("PATCH", std::move(path), std::move(body));
    }
    QCoro::Task<ApiResponse> del(QString path) { return send("DELETE", std::move(path)); }

    const DeploymentSettings& settings() const { return m_settings; }

    // Requests of the whole process that have not finished yet.
    static int inFlight() { return RequestTally::instance().inFlight(); }

private:
    QUrl urlFor(const QString& path) const;
    // The header step: token and device id as they are now.
    QCoro::Task<QNetworkRequest> prepare(QUrl url);

    LocalStore m_store;
    DeploymentSettings m_settings;
    Timeouts m_timeouts;
    QNetworkAccessManager m_http;
};

// Whether a bearer token may travel to this address: only encrypted, or to this machine.
bool mayCarryToken(const QUrl& url);

} // namespace plodwise
