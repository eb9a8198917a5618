#pragma once

#include "options.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

class QTcpServer;

namespace plodwise {
class Clock;
}

namespace plodwise::server {

class Database;
class RateLimiter;
class Mailer;
class Accounts;
class Tasks;
class Streaks;
class Devices;
class Feedback;
struct Response;
struct Session;
class RequestContext;

// The Plodwise server: the JSON API under /api and the browser sign-in page. Everything runs
// on the thread that owns it; "today" comes from `clock`.
class Server final : public QAbstractHttpServer {
public:
    Server(ServerOptions options, const Clock& clock, QObject* parent = nullptr);
    ~Server() override;

    // Opens the database (applying migrations) and starts listening. False with `error` set
    // when something is missing.
    bool start(QString* error);
    quint16 port() const;

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Route {
        QHttpServerRequest::Method method;
        QStringList pattern; // "#" stands for an id
        bool browserSignIn = false;
        std::function<Response(const RequestContext&, const QList<qint64>&)> handler;
    };

    void buildRoutes();
    Response dispatch(const QHttpServerRequest& request);
    Response dispatchApi(const QHttpServerRequest& request, const QStringList& segments);
    Response staticFile(const QString& resource, const QByteArray& contentType);
    void checkClient(const QHttpServerRequest& request, bool browserSignIn) const;
    void housekeeping();

    ServerOptions m_options;
    const Clock& m_clock;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<RateLimiter> m_limiter;
    std::unique_ptr<Mailer> m_mailer;
    std::unique_ptr<Accounts> m_accounts;
    std::unique_ptr<Tasks> m_tasks;
    std::unique_ptr<Streaks> m_streaks;
    std::unique_ptr<Devices> m_devices;
    std::unique_ptr<Feedback> m_feedback;
    QList<Route> m_routes;
    QTcpServer* m_listener = nullptr;
    QTimer m_housekeeping;
};

} // namespace plodwise::server
