#pragma once

#include "http.h"
#include "options.h"

#include <QAbstractHttpServer>
#include <QCoro/QCoroTask>
#include <QHttpServerRequest>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTcpServer;

namespace plodwise {
class Clock;
}

namespace plodwise::server {

class ConnectionGuard;
class Database;
class DbWorker;
class PasswordWork;
class RateLimiter;
class Mailer;
class Accounts;
class Tasks;
class Streaks;
class Devices;
class Feedback;
class CalendarFeed;
class ReleaseFolder;
struct Session;

// The Plodwise server: the JSON API under /api and the browser sign-in page. Everything runs
// on the thread that owns it, the database included; only password hashing runs on a few
// worker threads (PasswordWork), and on PostgreSQL the writes of tasks and streaks run on a
// thread with a connection of its own (DbWorker). "Today" comes from `clock`.
class Server final : public QAbstractHttpServer {
public:
    Server(ServerOptions options, const Clock& clock, QObject* parent = nullptr);
    ~Server() override;

    // Opens the database (applying migrations) and starts listening. False with `error` set
    // when something is missing.
    bool start(QString* error);
    quint16 port() const;
    // Password checks and hashes waiting or running on the workers.
    int passwordJobsInFlight() const;
    // For tests, after start(): run on a password worker before each check or hash.
    void setBeforePasswordWork(std::function<void()> hook);
    // For tests, after start(): run on the write thread before each write (PostgreSQL only;
    // false when writes run on the event loop).
    bool setBeforeDatabaseWrite(std::function<void()> hook);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    // The handlers of one database connection.
    struct Side {
        Accounts* accounts = nullptr;
        Tasks* tasks = nullptr;
        Streaks* streaks = nullptr;
        Devices* devices = nullptr;
        Feedback* feedback = nullptr;
        CalendarFeed* calendar = nullptr;
    };
    // The handlers that work on the write thread's connection, and what they need.
    struct WriteSide;
    // `known`: the caller, looked up already; otherwise an authenticated route looks it up.
    using Handler = std::function<Response(Side&, const RequestContext&, const QList<qint64>&,
                                           const Session* known)>;
    // For the routes that hash or check a password: finished later, on the event loop.
    using LaterHandler = std::function<QCoro::Task<Response>(RequestContext)>;
    struct Route {
        QHttpServerRequest::Method method;
        QStringList pattern; // "#" stands for an id
        bool browserSignIn = false;
        Handler handler;
        LaterHandler later = {};
        // Changes the account's data through the database alone: may run on the write thread.
        bool write = false;
        // Reads with nothing but the caller's session: on PostgreSQL the callers of such reads
        // are looked up together.
        bool batchedRead = false;
    };
    // A request matched to its route.
    struct Call {
        const Route* route;
        RequestContext context;
        QList<qint64> ids;
        bool head;
        bool close;
        quint64 ticket;
        QString what;
    };
    // An answer now, or the route that makes it.
    struct Outcome {
        Response now;
        std::optional<Call> call;
    };

    static QCoro::Task<void> answerLater(QCoro::Task<Response> work, QPointer<Server> server,
                                         QPointer<ConnectionGuard> connection, quint64 ticket,
                                         bool head, bool close, QString what);
    // Sends the answer in its place in the connection's order once the database has made
    // every write before it durable.
    void answer(QPointer<ConnectionGuard> connection, quint64 ticket, Response response, bool head,
                bool close);
    void buildRoutes();
    Outcome dispatch(const QHttpServerRequest& request);
    Outcome dispatchApi(const QHttpServerRequest& request, const QStringList& segments);
    // Runs the call in its connection's order; `resumed` when it was held until now.
    void perform(QPointer<ConnectionGuard> connection, Call call, bool resumed);
    // Answers the batched reads held since the last time.
    void answerReads();
    Response staticFile(const QString& resource, const QByteArray& contentType);
    void checkClient(const QHttpServerRequest& request, bool browserSignIn) const;
    void housekeeping();

    ServerOptions m_options;
    const Clock& m_clock;
    std::unique_ptr<PasswordWork> m_passwords;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<RateLimiter> m_limiter;
    std::unique_ptr<Mailer> m_mailer;
    std::unique_ptr<Accounts> m_accounts;
    std::unique_ptr<Tasks> m_tasks;
    std::unique_ptr<Streaks> m_streaks;
    std::unique_ptr<Devices> m_devices;
    std::unique_ptr<Feedback> m_feedback;
    std::unique_ptr<CalendarFeed> m_calendar;
    std::unique_ptr<ReleaseFolder> m_releases;
    Side m_loopSide;
    std::unique_ptr<WriteSide> m_writeSide; // PostgreSQL only
    QList<Route> m_routes;
    struct HeldRead {
        QPointer<ConnectionGuard> connection;
        Call call;
    };
    std::vector<HeldRead> m_reads;
    QTimer m_readsSoon;
    QTcpServer* m_listener = nullptr;
    QTimer m_housekeeping;
};

} // namespace plodwise::server
