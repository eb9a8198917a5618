/*
 * Serves the HTTP API, the sign-in page, calendar feeds and release files. handleRequest reserves
 * an answer ticket on the connection, and dispatch maps the request either to a finished Response
 * or to a Call on a Route. perform then runs that Call in one of four ways: on the PostgreSQL
 * write thread, as a coroutine waiting on password work, in a batch of reads sharing one account
 * lookup, or at once on the event loop. Every answer is serialized and sent with
 * ConnectionGuard::deliver, but only after Database::whenDurable reports the writes before it.
 * start must succeed before any request comes in; it builds the database, the handlers, the routes
 * and the listener.
 */
#include "server.h"

#include "accounts.h"
#include "calendar_feed.h"
#include "crypto.h"
#include "database.h"
#include "db_worker.h"
#include "devices.h"
#include "feedback.h"
#include "http_guard.h"
#include "mailer.h"
#include "migrations.h"
#include "password_work.h"
#include "platform/clock.h"
#include "rate_limiter.h"
#include "releases.h"
#include "state/fire_and_forget.h"
#include "streak.h"
#include "tasks.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QLoggingCategory>
#include <QPointer>
#include <QTcpSocket>
#include <functional>

#if QT_CONFIG(ssl)
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#endif

namespace plodwise::server {

namespace {

using Method = QHttpServerRequest::Method;

// Used in the log label and in Allow headers; any method outside this list prints as OTHER.
QString methodName(Method method) {
    switch (method) {
    case Method::Get:
        return QStringLiteral("GET");
    case Method::Put:
        return QStringLiteral("PUT");
    case Method::Delete:
        return QStringLiteral("DELETE");
    case Method::Post:
        return QStringLiteral("POST");
    case Method::Patch:
        return QStringLiteral("PATCH");
    case Method::Head:
        return QStringLiteral("HEAD");
    case Method::Options:
        return QStringLiteral("OPTIONS");
    default:
        return QStringLiteral("OTHER");
    }
}

// A path segment that is a task or device id: 1 to 18 decimal digits.
std::optional<qint64> idSegment(const QString& segment) {
    // At most 18 digits, so toLongLong can never overflow: 18 nines is below the qint64 maximum of
    // about 9.2e18. An empty segment is refused too.
    if (segment.isEmpty() || segment.size() > 18)
        return std::nullopt;
    for (QChar c : segment) {
        // Only ASCII digits pass, so signs and spaces, which toLongLong would accept, are refused
        // here.
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    return segment.toLongLong();
}

// The ids of `segments` when they match `pattern`.
std::optional<QList<qint64>> match(const QStringList& pattern, const QStringList& segments) {
    // Segment counts must be equal: tasks/5/check never matches the two-element pattern {"tasks",
    // "#"}.
    if (pattern.size() != segments.size())
        return std::nullopt;
    QList<qint64> ids;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        // Each "#" takes an id segment and the ids are collected in order: {"tasks", "#", "check"}
        // against tasks/42/check gives [42].
        if (pattern[i] == QLatin1String("#")) {
            const auto id = idSegment(segments[i]);
            if (!id)
                return std::nullopt;
            ids.append(*id);
        } else if (pattern[i] != segments[i]) {
            return std::nullopt;
        }
    }
    return ids;
}

#if QT_CONFIG(ssl)
// Fails with a message when the certificate path gives no certificate or the key file cannot be
// opened; otherwise it installs the chain and key on the listener.
bool configureTls(GuardedSslServer& server, const ServerOptions& options, QString* error) {
    const QList<QSslCertificate> chain = QSslCertificate::fromPath(options.tlsCertificate);
    QFile keyFile(options.tlsKey);
    if (chain.isEmpty() || !keyFile.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the TLS certificate or key");
        return false;
    }
    const QByteArray pem = keyFile.readAll();
    // The key's algorithm is not known in advance, so it is read as RSA first and then as EC.
    QSslKey key(pem, QSsl::Rsa);
    if (key.isNull())
        key = QSslKey(pem, QSsl::Ec);
    if (key.isNull()) {
        *error = QStringLiteral("the TLS key is not an RSA or EC key in PEM form");
        return false;
    }
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificateChain(chain);
    config.setPrivateKey(key);
    // Clients are not asked for a certificate of their own.
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    server.setSslConfiguration(config);
    return true;
}
#endif

// The filter that was installed before quietHttpServer; it still runs first for every category.
QLoggingCategory::CategoryFilter previousLogFilter = nullptr;

// Qt HttpServer's debug lines print every request whole: its URL (a calendar address is a
// secret) and its headers (bearer tokens). They stay off, whatever the logging rules say.
void quietHttpServer(QLoggingCategory* category) {
    if (previousLogFilter)
        previousLogFilter(category);
    // Compares the first 13 characters, the length of "qt.httpserver", so every subcategory is
    // silenced as well. Warnings still pass.
    if (qstrncmp(category->categoryName(), "qt.httpserver", 13) == 0) {
        category->setEnabled(QtDebugMsg, false);
        category->setEnabled(QtInfoMsg, false);
    }
}

// A status that is not listed keeps its own number but is sent with the phrase Internal Server
// Error.
const char* reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 413:
        return "Payload Too Large";
    case 429:
        return "Too Many Requests";
    case 503:
        return "Service Unavailable";
    default:
        return "Internal Server Error";
    }
}

// The whole answer in one buffer, so the socket sends it with as few writes as it can. The
// answer to HEAD has the headers of the full answer and no body.
QByteArray serialize(const Response& response, bool head, bool close) {
    QByteArray out;
    // 256 bytes of room for the status line and headers, so a typical answer fits without growing
    // the buffer.
    out.reserve(response.body.size() + 256);
    out += "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) +
           "\r\n";
    if (!response.contentType.isEmpty())
        out += "Content-Type: " + response.contentType + "\r\n";
    for (const auto& [name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    // Sent on every answer: error answers, static pages and feeds alike.
    out += "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n";
    if (close)
        out += "Connection: close\r\n";
    // A 204 carries no Content-Length. HEAD keeps the length of the body it leaves out.
    if (response.status != 204)
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += "\r\n";
    if (!head)
        out += response.body;
    return out;
}

// The answer to a request whose handler threw.
Response failure(std::exception_ptr error, const QString& what) {
    // HttpError is answered as thrown. A lost database or a shutdown becomes a 503 with a wait of
    // 1 second, the same wait argument that enforce passes. Any other exception is logged under
    // `what` and answered with a bare 500.
    try {
        std::rethrow_exception(error);
    } catch (const HttpError& e) {
        return Response::error(e);
    } catch (const DbUnavailable&) {
        // Logged once by the database when the connection went. The program keeps its queued
        // work and tries again later.
        return Response::error(HttpError(
            503, QStringLiteral("The database cannot be reached; try again shortly."), 1));
    } catch (const PasswordWork::Cancelled&) {
        return Response::error(
            HttpError(503, QStringLiteral("The server is shutting down; try again shortly."), 1));
    } catch (const std::exception& e) {
        // `what` is the method and the logged path, so a calendar secret never reaches this line.
        qWarning("%s failed: %s", qPrintable(what), e.what());
    } catch (...) {
        qWarning("%s failed", qPrintable(what));
    }
    return Response::error(HttpError(500, QStringLiteral("Internal server error.")));
}

} // namespace

// Finishes a request whose handler waits for password work, then answers on its connection
// (if it is still open) in its place in the connection's order.
QCoro::Task<void> Server::answerLater(QCoro::Task<Response> work, QPointer<Server> server,
                                      QPointer<ConnectionGuard> connection, quint64 ticket,
                                      bool head, bool close, QString what) {
    // The server and connection arrive as QPointers: if either is destroyed while the work waits,
    // it reads as null and the answer is dropped. A throw from the work becomes a failure answer,
    // so the reserved ticket is still answered.
    Response response;
    try {
        Response finished = co_await std::move(work);
        response = std::move(finished);
    } catch (...) {
        response = failure(std::current_exception(), what);
    }
    if (server)
        server->answer(std::move(connection), ticket, std::move(response), head, close);
}

void Server::answer(QPointer<ConnectionGuard> connection, quint64 ticket, Response response,
                    bool head, bool close) {
    // Serialized before the durability wait, so the callback holds finished bytes rather than the
    // Response.
    QByteArray bytes = serialize(response, head, close);
    // The answer may show a write (its own or another request's): it leaves only once that
    // write is on disk.
    m_db->whenDurable([connection, ticket, bytes = std::move(bytes), head, close](bool durable) {
        // The connection closed while the write was syncing: nothing is sent.
        if (!connection)
            return;
        if (durable) {
            connection->deliver(ticket, bytes, close);
            return;
        }
        // A failed sync turns even a successful answer into a 500, since the write it may reflect
        // is not known to be stored. The HEAD and close choices of the original are kept.
        const Response failed = Response::error(
            HttpError(500, QStringLiteral("The change could not be stored safely.")));
        connection->deliver(ticket, serialize(failed, head, close), close);
    });
}

// The write thread's connection and the handlers that use it.
struct Server::WriteSide {
    // A second, complete set of handlers bound to the worker's own database connection and its own
    // limiter. It is built only for PostgreSQL and runs only on the write thread.
    std::unique_ptr<RateLimiter> limiter;
    std::unique_ptr<Accounts> accounts;
    std::unique_ptr<Tasks> tasks;
    std::unique_ptr<Streaks> streaks;
    std::unique_ptr<Devices> devices;
    std::unique_ptr<Feedback> feedback;
    std::unique_ptr<CalendarFeed> calendar;
    Side side;
    std::unique_ptr<DbWorker> worker; // last: it ends before the handlers it runs go
};

Server::Server(ServerOptions options, const Clock& clock, QObject* parent)
    : QAbstractHttpServer(parent)
    , m_options(std::move(options))
    , m_clock(clock) {}

// Members are reset in this order because jobs on the write thread and suspended sign-ins still
// reach the handlers and options owned here.
Server::~Server() {
    // The write thread ends first: its jobs use the handlers and options held here.
    m_writeSide.reset();
    // Sign-ins still waiting for a worker end first, while everything they use is here.
    m_passwords.reset();
}

// Returns false when there is no write thread (SQLite), since the hook would have nowhere to run.
bool Server::setBeforeDatabaseWrite(std::function<void()> hook) {
    if (!m_writeSide)
        return false;
    m_writeSide->worker->setBeforeEachJob(std::move(hook));
    return true;
}

bool Server::start(QString* error) {
    // Installed once per process, however many Servers start, so the chain of filters does not
    // grow with each start.
    static const bool quiet = [] {
        previousLogFilter = QLoggingCategory::installFilter(quietHttpServer);
        return true;
    }();
    Q_UNUSED(quiet);
    if (!crypto::initialize()) {
        *error = QStringLiteral("libsodium cannot start");
        return false;
    }
    try {
        // Opening and migration errors become the start error, before anything that depends on the
        // database is built.
        m_db = std::make_unique<Database>(m_options.database, m_options.sqliteSync);
        migrate(*m_db);
    } catch (const DbError& e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
    // The password workers, limiter and mailer come first, because the handlers take them by
    // reference through Services.
    m_passwords =
        std::make_unique<PasswordWork>(m_options.passwordThreads, m_options.passwordJobsPerAddress);
    m_limiter = std::make_unique<RateLimiter>(*m_db, m_clock);
    m_mailer = makeMailer(m_options);
    const Services services{*m_db, m_clock, *m_limiter, *m_mailer, *m_passwords, m_options};
    m_accounts = std::make_unique<Accounts>(services);
    m_tasks = std::make_unique<Tasks>(services);
    m_streaks = std::make_unique<Streaks>(services);
    m_devices = std::make_unique<Devices>(services);
    m_feedback = std::make_unique<Feedback>(services);
    m_calendar = std::make_unique<CalendarFeed>(services);
    // The loop's Side points at these handlers. The unique_ptrs above own them for as long as the
    // Server lives.
    m_loopSide = {m_accounts.get(), m_tasks.get(),    m_streaks.get(),
                  m_devices.get(),  m_feedback.get(), m_calendar.get()};
    // Only PostgreSQL gets a separate write thread with its own connection. With SQLite, write and
    // batched routes run on the loop through m_loopSide.
    if (m_db->kind() == Database::Kind::Postgres) {
        try {
            auto worker = std::make_unique<DbWorker>(m_options.database);
            auto side = std::make_unique<WriteSide>();
            // Handlers built below use the worker's connection, never m_db, so their statements
            // run on the write thread.
            Database& db = worker->database();
            side->limiter = std::make_unique<RateLimiter>(db, m_clock);
            const Services writes{db, m_clock, *side->limiter, *m_mailer, *m_passwords, m_options};
            side->accounts = std::make_unique<Accounts>(writes);
            side->tasks = std::make_unique<Tasks>(writes);
            side->streaks = std::make_unique<Streaks>(writes);
            side->devices = std::make_unique<Devices>(writes);
            side->feedback = std::make_unique<Feedback>(writes);
            side->calendar = std::make_unique<CalendarFeed>(writes);
            side->side = {side->accounts.get(), side->tasks.get(),    side->streaks.get(),
                          side->devices.get(),  side->feedback.get(), side->calendar.get()};
            // The worker is moved in last. Being the last field of WriteSide, it is destroyed
            // before the handlers its jobs call.
            side->worker = std::move(worker);
            m_writeSide = std::move(side);
        } catch (const DbError& e) {
            *error = QString::fromUtf8(e.what());
            return false;
        }
    }
    if (!m_options.releasesDir.isEmpty())
        m_releases = std::make_unique<ReleaseFolder>(m_options.releasesDir);
    buildRoutes();
    // A single-shot zero timer fires once the loop has handled what is already queued, so the
    // reads held in that pass are answered together by answerReads.
    m_readsSoon.setSingleShot(true);
    m_readsSoon.setInterval(0);
    connect(&m_readsSoon, &QTimer::timeout, this, &Server::answerReads);

    // Two caps: the general body limit, and the larger one for an import body.
    const BodyLimits limits{m_options.maxBodyBytes, importBodyLimit(m_options)};
    if (!m_options.tlsCertificate.isEmpty()) {
#if QT_CONFIG(ssl)
        auto* tls = new GuardedSslServer(limits, this);
        if (!configureTls(*tls, m_options, error))
            return false;
        m_listener = tls;
#else
        *error = QStringLiteral("this build has no TLS support");
        return false;
#endif
    } else {
        m_listener = new GuardedTcpServer(limits, this);
    }
    // On failure the message names the address, the port and the socket's error.
    if (!m_listener->listen(m_options.address, m_options.port)) {
        *error = QStringLiteral("cannot listen on %1:%2: %3")
                     .arg(m_options.address.toString())
                     .arg(m_options.port)
                     .arg(m_listener->errorString());
        return false;
    }
    // Only after a successful listen is the listener handed to the HTTP layer, so requests start
    // arriving from here on.
    bind(m_listener);
    // Uses the port actually bound, which differs from options.port when that is 0.
    const QString base = publicBaseUrl(m_options, m_listener->serverPort());
    m_calendar->setPublicBase(base);
    // Both calendar handlers need the base, since either side may create links.
    if (m_writeSide)
        m_writeSide->calendar->setPublicBase(base);

    connect(&m_housekeeping, &QTimer::timeout, this, &Server::housekeeping);
    // Runs every hour, and once now so that leftovers from an earlier run are dropped at start.
    m_housekeeping.start(60 * 60 * 1000);
    housekeeping();
    return true;
}

quint16 Server::port() const {
    // 0 before start has created the listener.
    return m_listener ? m_listener->serverPort() : 0;
}

int Server::passwordJobsInFlight() const {
    return m_passwords ? m_passwords->inFlight() : 0;
}

void Server::setBeforePasswordWork(std::function<void()> hook) {
    if (m_passwords)
        m_passwords->setBeforeEachJob(std::move(hook));
}

void Server::housekeeping() {
    try {
        const auto& l = m_options.limits;
        // Keeps events for the longest window in use, and at least an hour for the hourly limits.
        // With the defaults, max(900, max(60, 3600)) = 3600 seconds.
        m_limiter->prune(qMax<qint64>(l.loginWindowSeconds, qMax(l.codeCooldownSeconds, 3600)));
        m_db->run(QStringLiteral("DELETE FROM codes WHERE expires_at < ?"), {m_clock.nowMs()});
    } catch (const DbError& e) {
        // A failed pass only logs; the next hourly pass tries again.
        qWarning("housekeeping failed: %s", e.what());
    }
}

bool Server::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    ConnectionGuard* connection = ConnectionGuard::of(socket);
    // A socket without a guard is left to Qt by returning false.
    if (!connection)
        return false;
    const bool head = request.method() == Method::Head;
    const bool close = connection->closesAfterAnswer();
    // The ticket is taken before any work starts, so answers leave in request order even when a
    // later request finishes first.
    const quint64 ticket = connection->reserveAnswer();
    // A calendar address is a secret: it never reaches the log.
    const QString what =
        methodName(request.method()) + u' ' + CalendarFeed::loggedPath(request.url().path());
    Outcome outcome;
    try {
        // dispatch throws for unknown paths, wrong methods and refused clients; these become
        // immediate answers.
        outcome = dispatch(request);
    } catch (...) {
        outcome.now = failure(std::current_exception(), what);
    }
    // Static pages, calendar feeds, release files and refusals are already finished and go out at
    // once.
    if (!outcome.call) {
        answer(connection, ticket, std::move(outcome.now), head, close);
        return true;
    }
    Call& call = *outcome.call;
    call.head = head;
    call.close = close;
    call.ticket = ticket;
    call.what = what;
    // The fields filled in above were left empty by dispatchApi.
    perform(connection, std::move(call), false);
    return true;
}

void Server::perform(QPointer<ConnectionGuard> connection, Call call, bool resumed) {
    if (!connection)
        return;
    // A connection that must wait keeps the call and replays it with `resumed` true, which skips
    // this check so the call is not held again.
    if (!resumed && connection->mustWait()) {
        connection->hold([this, connection, call]() { perform(connection, call, true); });
        return;
    }
    const Route& route = *call.route;
    // workStarted here is matched by workEnded once the answer is queued back on the loop.
    if (route.write && m_writeSide) {
        connection->workStarted();
        // The handler gets no Session, so an authed route authenticates on the write thread with
        // that side's Accounts.
        m_writeSide->worker->post([this, connection, call, side = &m_writeSide->side] {
            Response response;
            try {
                response = call.route->handler(*side, call.context, call.ids, nullptr);
            } catch (...) {
                response = failure(std::current_exception(), call.what);
            }
            // Committed (or rolled back) before the answer goes back to the loop.
            QMetaObject::invokeMethod(
                this,
                [this, connection, call, response = std::move(response)]() mutable {
                    answer(connection, call.ticket, std::move(response), call.head, call.close);
                    if (connection)
                        connection->workEnded();
                },
                Qt::QueuedConnection);
        });
        return;
    }
    // Password routes: route.later builds a coroutine that suspends on PasswordWork. A throw while
    // it is being built is answered at once.
    if (route.later) {
        try {
            fireAndForget(answerLater(route.later(call.context), this, connection, call.ticket,
                                      call.head, call.close, call.what),
                          "answering a request");
        } catch (...) {
            answer(connection, call.ticket, failure(std::current_exception(), call.what), call.head,
                   call.close);
        }
        return;
    }
    // Only with a write thread: the first held read starts the timer, and later ones in the same
    // loop pass join the batch.
    if (route.batchedRead && m_writeSide) {
        connection->workStarted();
        if (m_reads.empty())
            m_readsSoon.start();
        m_reads.push_back({connection, std::move(call)});
        return;
    }
    // The remaining case, and every route under SQLite: the handler runs here, on the loop.
    Response response;
    try {
        response = route.handler(m_loopSide, call.context, call.ids, nullptr);
    } catch (...) {
        response = failure(std::current_exception(), call.what);
    }
    answer(connection, call.ticket, std::move(response), call.head, call.close);
}

void Server::answerReads() {
    // The batch is taken out first, so reads held while these are answered start a new batch.
    const std::vector<HeldRead> reads = std::exchange(m_reads, {});
    // One statement looks up the callers of every read handled since the last batch: a round
    // trip to PostgreSQL costs more than the whole answer from the list cache.
    std::vector<std::optional<QString>> hashes;
    QStringList known;
    for (const HeldRead& read : reads) {
        try {
            // A read whose token cannot be read keeps nullopt and adds nothing to the lookup.
            // Below, tokenHashOf runs for it again and its HttpError becomes that read's own
            // answer.
            hashes.push_back(Accounts::tokenHashOf(read.call.context));
            known.append(*hashes.back());
        } catch (const HttpError&) {
            hashes.push_back(std::nullopt);
        }
    }
    std::optional<QHash<QString, Accounts::Holder>> holders;
    std::exception_ptr lookupFailed;
    try {
        // With no readable tokens, holders stays empty; each read then recomputes a hash that
        // already failed once.
        if (!known.isEmpty())
            holders = m_accounts->holders(known);
    } catch (...) {
        lookupFailed = std::current_exception();
    }
    for (std::size_t i = 0; i < reads.size(); ++i) {
        const HeldRead& read = reads[i];
        const Call& call = read.call;
        Response response;
        try {
            // A failed lookup fails every read of the batch with the same error, each answered
            // through failure.
            if (lookupFailed)
                std::rethrow_exception(lookupFailed);
            const QString hash = hashes[i] ? *hashes[i] : Accounts::tokenHashOf(call.context);
            const auto holder = holders->constFind(hash);
            // nullopt tells admit that no holder matched the token hash.
            const Session session = m_accounts->admit(
                call.context, holder == holders->cend() ? std::nullopt : std::optional(*holder));
            // Passing the session makes the authed wrapper skip its own authenticate call.
            response = call.route->handler(m_loopSide, call.context, call.ids, &session);
        } catch (...) {
            response = failure(std::current_exception(), call.what);
        }
        answer(read.connection, call.ticket, std::move(response), call.head, call.close);
        if (read.connection)
            read.connection->workEnded();
    }
}

void Server::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    // Every request is answered by handleRequest; this only runs if Qt calls it anyway.
    if (!socket->isOpen())
        return;
    const Response response =
        Response::error(HttpError::notFound(QStringLiteral("There is no such endpoint.")));
    // Written through Qt's responder, not serialize and deliver, since no ticket was reserved for
    // this request.
    makeResponder(request, socket)
        .write(response.body, response.contentType, QHttpServerResponder::StatusCode::NotFound);
}

Response Server::staticFile(const QString& resource, const QByteArray& contentType) {
    // Each resource is read once per process and then served from this cache. A resource that
    // cannot be opened is not cached and answers 404 each time.
    static QHash<QString, QByteArray> cache;
    auto it = cache.find(resource);
    if (it == cache.end()) {
        QFile file(resource);
        if (!file.open(QIODevice::ReadOnly))
            throw HttpError::notFound(QStringLiteral("There is no such page."));
        it = cache.insert(resource, file.readAll());
    }
    Response response{200, *it, contentType, {}};
    // Pages may only load scripts, styles and connections from this server and images inline, may
    // not be framed, and send no referrer.
    response.headers = {{"Content-Security-Policy",
                         "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
                         "connect-src 'self'; img-src 'self' data:; form-action 'none'; "
                         "frame-ancestors 'none'; base-uri 'none'"},
                        {"Referrer-Policy", "no-referrer"},
                        {"X-Frame-Options", "DENY"}};
    return response;
}

Server::Outcome Server::dispatch(const QHttpServerRequest& request) {
    const QString path = request.url().path();
    // The sign-in page and its script: GET only, with the body chosen by the extension.
    if (path == QLatin1String("/connect.html") || path == QLatin1String("/connect.js")) {
        if (request.method() != Method::Get)
            throw HttpError(405, QStringLiteral("Only GET is allowed here."));
        return {
            path.endsWith(QLatin1String(".js"))
                ? staticFile(QStringLiteral(":/connect/connect.js"),
                             "text/javascript; charset=utf-8")
                : staticFile(QStringLiteral(":/connect/connect.html"), "text/html; charset=utf-8"),
            std::nullopt};
    }
    // Strips "/api/" and splits: /api/tasks/7 gives ["tasks", "7"]. A trailing slash leaves an
    // empty last segment, which matches no route.
    if (path.startsWith(QLatin1String("/api/")))
        return dispatchApi(request, path.mid(5).split(u'/'));
    static const QLatin1String calendar("/calendar/");
    if (path.startsWith(calendar)) {
        // Refused methods get an Allow header naming GET and HEAD.
        if (request.method() != Method::Get && request.method() != Method::Head) {
            Response response =
                Response::error(HttpError(405, QStringLiteral("Only GET is allowed here.")));
            response.headers.append({QByteArrayLiteral("Allow"), QByteArrayLiteral("GET, HEAD")});
            return {response, std::nullopt};
        }
        // The encoded path: a secret has nothing to escape, so an escaped one is no secret.
        const QString raw = request.url().path(QUrl::FullyEncoded);
        // X-Forwarded-For counts only from the trusted proxies; otherwise the socket's address is
        // the client.
        const QHostAddress client = clientAddress(
            request.remoteAddress(), request.value(QByteArrayLiteral("X-Forwarded-For")),
            m_options.trustedProxies);
        // An encoded path that does not start with /calendar/ passes an empty token to the feed.
        return {m_calendar->feed(raw.startsWith(calendar) ? raw.mid(calendar.size()) : QString(),
                                 client),
                std::nullopt};
    }
    if (m_releases) {
        // Matched on the encoded path, so an escaped separator is never taken for a name.
        static const QLatin1String updates("/updates/");
        const QString raw = request.url().path(QUrl::FullyEncoded);
        // Anything else outside /updates/ falls through to 404.
        if (raw.startsWith(updates))
            return {m_releases->answer(request.method(), raw.mid(updates.size())), std::nullopt};
    }
    throw HttpError::notFound(QStringLiteral("There is no such endpoint."));
}

void Server::checkClient(const QHttpServerRequest& request, bool browserSignIn) const {
    if (m_options.desktopKey.isEmpty())
        return;
    // Compared exactly, so "Desktop" or a missing header is neither the desktop nor the web
    // client.
    const QByteArray client = request.value(QByteArrayLiteral("X-Plodwise-Client"));
    if (client == "desktop") {
        // The sent key is lowercased before the constant-time compare, so a key differing only in
        // letter case from a lower-case configured key still matches.
        const QByteArray key = request.value(QByteArrayLiteral("X-Plodwise-Desktop-Key")).toLower();
        if (!crypto::constantTimeEquals(key, m_options.desktopKey.toLatin1()))
            throw HttpError(403, QStringLiteral("This desktop client is not accepted: its "
                                                "X-Plodwise-Desktop-Key is wrong."));
        return;
    }
    // The browser sign-in page has no desktop key; it may only sign in.
    if (browserSignIn && client == "web")
        return;
    // Any other client, including one with no header, is refused even on routes that need no
    // session.
    throw HttpError(403, QStringLiteral("Only the Plodwise desktop program may use this API."));
}

void Server::buildRoutes() {
    // Wraps a handler so it receives a Session: the one a batch already admitted, or one from that
    // side's authenticate.
    const auto authed = [](auto handler) {
        return [handler](Side& side, const RequestContext& ctx, const QList<qint64>& ids,
                         const Session* known) {
            return handler(side, ctx, known ? *known : side.accounts->authenticate(ctx), ids);
        };
    };
    using Ids = const QList<qint64>&;
    using Ctx = const RequestContext&;
    using S = const Session&;
    // Each entry reads: method, pattern, browserSignIn, handler, later, write, batchedRead;
    // entries stop after the last field they set. A "#" segment becomes an id passed in Ids.
    m_routes = {
        {Method::Post,
         {"auth", "guest"},
         false,
         [](Side& x, Ctx c, Ids, const Session*) {
             return x.accounts->guest(c);
         }},
        {Method::Post,
         {"auth", "login"},
         true,
         {},
         [this](RequestContext c) {
             // login is the one route with browserSignIn set, so the web sign-in page may call it.
             return m_accounts->login(std::move(c));
         }},
        {Method::Post,
         {"auth", "register"},
         false,
         {},
         [this](RequestContext c) {
             return m_accounts->registerAccount(std::move(c));
         }},
        {Method::Get, {"auth", "me"}, false, authed([](Side& x, Ctx, S s, Ids) {
             return x.accounts->me(s);
         })},
        {Method::Post, {"auth", "claim-guest"}, false, authed([](Side& x, Ctx c, S s, Ids) {
             return x.accounts->claimGuest(c, s);
         })},
        {Method::Post,
         {"auth", "send-verification-code"},
         false,
         [](Side& x, Ctx c, Ids, const Session*) {
             return x.accounts->sendVerificationCode(c);
         }},
        {Method::Post,
         {"auth", "send-reset-code"},
         false,
         [](Side& x, Ctx c, Ids, const Session*) {
             return x.accounts->sendResetCode(c);
         }},
        {Method::Post,
         {"auth", "reset-password"},
         false,
         {},
         [this](RequestContext c) {
             return m_accounts->resetPassword(std::move(c));
         }},
        {Method::Post,
         {"auth", "change-password"},
         false,
         {},
         [this](RequestContext c) {
             // Authenticates on the loop with m_accounts, even when a write thread exists, before
             // the password work starts.
             const Session session = m_accounts->authenticate(c);
             return m_accounts->changePassword(std::move(c), session);
         }},
        {Method::Get,
         {"tasks"},
         false,
         authed([](Side& x, Ctx, S s, Ids) { return x.tasks->list(s); }),
         {},
         false,
         true},
        {Method::Post,
         {"tasks"},
         false,
         authed([](Side& x, Ctx c, S s, Ids) { return x.tasks->create(c, s); }),
         {},
         true},
        {Method::Put,
         {"tasks", "order"},
         false,
         authed([](Side& x, Ctx c, S s, Ids) { return x.tasks->reorder(c, s); }),
         {},
         true},
        {Method::Put,
         {"tasks", "#"},
         false,
         authed([](Side& x, Ctx c, S s, Ids i) { return x.tasks->update(c, s, i[0]); }),
         {},
         true},
        {Method::Delete,
         {"tasks", "#"},
         false,
         authed([](Side& x, Ctx, S s, Ids i) { return x.tasks->remove(s, i[0]); }),
         {},
         true},
        {Method::Patch,
         {"tasks", "#", "check"},
         false,
         authed([](Side& x, Ctx c, S s, Ids i) { return x.tasks->check(c, s, i[0]); }),
         {},
         true},
        {Method::Post,
         {"tasks", "#", "pickup"},
         false,
         authed([](Side& x, Ctx, S s, Ids i) { return x.tasks->pickup(s, i[0]); }),
         {},
         true},
        {Method::Post,
         {"tasks", "#", "postpone"},
         false,
         authed([](Side& x, Ctx, S s, Ids i) { return x.tasks->postpone(s, i[0]); }),
         {},
         true},
        {Method::Post,
         {"tasks", "import"},
         false,
         authed([](Side& x, Ctx c, S s, Ids) { return x.tasks->importTasks(c, s); }),
         {},
         true},
        {Method::Post,
         {"calendar", "link"},
         false,
         authed([](Side& x, Ctx, S s, Ids) { return x.calendar->link(s); }),
         {},
         true},
        {Method::Delete,
         {"calendar", "link"},
         false,
         authed([](Side& x, Ctx, S s, Ids) { return x.calendar->unlink(s); }),
         {},
         true},
        {Method::Get,
         {"sync", "version"},
         false,
         authed([](Side& x, Ctx, S s, Ids) { return x.tasks->syncVersion(s); }),
         {},
         false,
         true},
        {Method::Get, {"streak"}, false, authed([](Side& x, Ctx, S s, Ids) {
             return x.streaks->get(s);
         })},
        {Method::Put,
         {"streak"},
         false,
         authed([](Side& x, Ctx c, S s, Ids) { return x.streaks->put(c, s); }),
         {},
         true},
        {Method::Get, {"devices"}, false, authed([](Side& x, Ctx, S s, Ids) {
             return x.devices->list(s);
         })},
        {Method::Delete,
         {"devices", "#"},
         false,
         authed([](Side& x, Ctx, S s, Ids i) { return x.devices->revoke(s, i[0]); }),
         {},
         true},
        {Method::Post,
         {"feedback"},
         false,
         authed([](Side& x, Ctx c, S s, Ids) { return x.feedback->submit(c, s); }),
         {},
         true},
    };
}

Server::Outcome Server::dispatchApi(const QHttpServerRequest& request,
                                    const QStringList& segments) {
    QStringList allowed;
    // The first route whose pattern and method both match wins. Pattern matches under another
    // method only collect that method for the Allow header.
    for (const Route& route : m_routes) {
        const auto ids = match(route.pattern, segments);
        if (!ids)
            continue;
        if (route.method != request.method()) {
            allowed.append(methodName(route.method));
            continue;
        }
        // The client check runs only once a route matches, so an unknown path answers 404 to any
        // client.
        checkClient(request, route.browserSignIn);
        RequestContext context(request, segments,
                               clientAddress(request.remoteAddress(),
                                             request.value(QByteArrayLiteral("X-Forwarded-For")),
                                             m_options.trustedProxies));
        // Head, close, ticket and the log label stay empty until handleRequest fills them in.
        return {{}, Call{&route, std::move(context), *ids, false, false, 0, {}}};
    }
    // The path exists under other methods: a 405 listing them, rather than a 404.
    if (!allowed.isEmpty()) {
        Response response = Response::error(HttpError(
            405,
            QStringLiteral("This endpoint does not answer %1.").arg(methodName(request.method()))));
        response.headers.append({"Allow", allowed.join(QStringLiteral(", ")).toLatin1()});
        return {response, std::nullopt};
    }
    throw HttpError::notFound(QStringLiteral("There is no such endpoint."));
}

} // namespace plodwise::server
