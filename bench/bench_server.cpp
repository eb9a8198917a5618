// Throughput and latency of plodwise-server over loopback keep-alive connections. The server
// runs on its own thread (its password workers on theirs), the load on the main thread.
//
//   1. GET /api/tasks (200 tasks) from 50 connections, served from the per-account list cache
//      after the first request ("cached"), and the same with the cache off ("uncached").
//   2. The same reads while 10 other connections check tasks off, each in an account of its
//      own (2a), or all in the account that is read (2b): there every check-off changes the
//      list, so the next read builds it again (only the changed task is turned into JSON).
//   3. Load 2a while 8 clients sign in in a loop (argon2id at the product's cost), each from
//      its own address behind a trusted proxy.
//   4. One other user's GET /api/sync/version while 8 clients sign in, nothing else.
//   5. Writes alone: check-offs from 10 and from 50 connections in 10 accounts.
//
// Run: bench_server [--postgres] [--seconds N] [--sqlite-synchronous normal]
#include "server.h"
#include "server_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace plodwise::server;

namespace {

// The read account gets this many tasks in setup, and every GET /api/tasks returns them all.
constexpr int taskCount = 200;
// Sent with every request in the X-Plodwise-Desktop-Key header.
const QByteArray key = testing::ServerFixture::desktopKey;

// Runs the server on a thread of its own; its database connection lives there too.
class ServerThread : public QThread {
public:
    // Only stores the settings; the clock, the server and its database connection are made inside
    // run(), on the new thread.
    ServerThread(QString database, QString outbox, bool cache, SqliteSync sync)
        : m_database(std::move(database))
        , m_outbox(std::move(outbox))
        , m_cache(cache)
        , m_sync(sync) {}
    // Called on the starting thread after start(): it sleeps in 10 ms steps until run() publishes
    // the bound port with a release store, which this acquire load pairs with. 0 means not yet
    // known.
    quint16 waitForPort() {
        while (m_port.loadAcquire() == 0)
            QThread::msleep(10);
        return quint16(m_port.loadAcquire());
    }

protected:
    void run() override {
        ServerOptions options;
        // Port 0 lets the system pick a free port; server.port() then reports the one bound.
        options.port = 0;
        options.database = m_database;
        options.cacheTaskLists = m_cache;
        options.sqliteSync = m_sync;
        options.outboxDir = m_outbox;
        // The sign-in clients stand behind a proxy on loopback, each with its own address.
        options.trustedProxies = {QHostAddress::parseSubnet(QStringLiteral("127.0.0.1/32"))};
        // Far above the twelve guest accounts the setup makes, all from loopback.
        options.limits.guestsPerAddressPerHour = 1000;
        // The fixed clock falls on the same day as the tasks' dueDate, so reads see the same day
        // every run.
        plodwise::ManualClock clock(QDate(2025, 3, 10), QTime(10, 0), QTimeZone("Europe/Berlin"));
        Server server(options, clock);
        QString error;
        if (!server.start(&error))
            qFatal("server: %s", qPrintable(error));
        // The port is published only after start() succeeded; a failed start ends the process in
        // qFatal instead. exec() then serves until quit() from the main thread, and the server is
        // destroyed on this thread when run() returns.
        m_port.storeRelease(server.port());
        exec();
    }

private:
    QString m_database;
    QString m_outbox;
    bool m_cache;
    SqliteSync m_sync;
    // Stays 0 until the server listens.
    QAtomicInt m_port = 0;
};

// Latencies of one kind of request.
struct Series {
    // Keeps the pointer, not a copy of the text; callers pass string literals.
    explicit Series(const char* title)
        : name(title) {}
    const char* name;
    // Latency of each answer that arrived while recording was on.
    std::vector<double> ms;
    // Recorded answers whose status line was not 2xx.
    int errors = 0;
};

// One keep-alive connection that sends its next request as soon as the answer is in.
class Client : public QObject {
public:
    // Sending starts from the connected signal, and each answer triggers the next request, so a
    // connection never has more than one request in flight. The recording flag is shared by all
    // clients of a run.
    Client(quint16 port, std::function<QByteArray(int)> request, Series* series,
           const bool* recording)
        : m_request(std::move(request))
        , m_series(series)
        , m_recording(recording) {
        connect(&m_socket, &QTcpSocket::readyRead, this, &Client::onReadyRead);
        connect(&m_socket, &QTcpSocket::connected, this, &Client::sendNext);
        m_socket.connectToHost(QHostAddress::LocalHost, port);
    }
    // Stops new requests; an answer already in flight is still read and may be recorded.
    void stop() { m_stopped = true; }

private:
    // The timer restarts per request, so each latency covers exactly one round trip; m_sent
    // numbers the requests from 0 and becomes n in the group's request function.
    void sendNext() {
        if (m_stopped)
            return;
        m_timer.start();
        m_socket.write(m_request(m_sent++));
    }
    // Answers are cut out by header end and Content-Length: with the blank line at offset 100 and
    // a length of 20, the buffer needs 124 bytes before the answer counts.
    void onReadyRead() {
        m_buffer += m_socket.readAll();
        for (;;) {
            const qsizetype end = m_buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = m_buffer.left(end).toLower();
            // The head is lowercased so the header name matches in any case; 15 is the length of
            // "content-length:".
            const qsizetype at = head.indexOf("content-length:");
            const qsizetype length =
                at < 0 ? 0
                       : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
            // A partial body waits for the next readyRead.
            if (m_buffer.size() < end + 4 + length)
                return;
            if (*m_recording) {
                m_series->ms.push_back(m_timer.nsecsElapsed() / 1e6);
                // Checks the lowercased status line, so "HTTP/1.1 204" counts as success.
                if (!head.startsWith("http/1.1 2"))
                    ++m_series->errors;
            }
            // The consumed answer is removed before the next request goes out, so leftover bytes
            // start the next answer.
            m_buffer.remove(0, end + 4 + length);
            sendNext();
        }
    }

    QTcpSocket m_socket;
    std::function<QByteArray(int)> m_request;
    Series* m_series;
    const bool* m_recording;
    QElapsedTimer m_timer;
    QByteArray m_buffer;
    int m_sent = 0;
    bool m_stopped = false;
};

// Builds a raw HTTP/1.1 request. `extra` must end in CRLF itself; Authorization is added only with
// a token, Content-Type and Content-Length only with a body.
QByteArray request(const QByteArray& method, const QByteArray& path, const QString& token,
                   const QByteArray& body = {}, const QByteArray& device = "bench-device",
                   const QByteArray& extra = {}) {
    QByteArray r = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    r += "X-Device-Id: " + device + "\r\nX-Plodwise-Client: desktop\r\n";
    r += "X-Plodwise-Desktop-Key: " + key + "\r\nX-Plodwise-OS: Linux\r\n";
    r += "X-Plodwise-OS-Version: bench\r\n" + extra;
    if (!token.isEmpty())
        r += "Authorization: Bearer " + token.toUtf8() + "\r\n";
    if (!body.isEmpty())
        r +=
            "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
            "\r\n";
    // The empty line ends the headers.
    return r + "\r\n" + body;
}

// A blocking request for the setup; the server answers on its own thread.
QByteArray setupCall(quint16 port, const QByteArray& raw) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    socket.waitForConnected(5000);
    socket.write(raw);
    QByteArray answer;
    // Each wait allows 10 s for more bytes; only the body is returned, and a closed or silent
    // connection falls through to qFatal.
    while (socket.waitForReadyRead(10000)) {
        answer += socket.readAll();
        const qsizetype end = answer.indexOf("\r\n\r\n");
        if (end < 0)
            continue;
        const qsizetype at = answer.toLower().indexOf("content-length:");
        const qsizetype length =
            at < 0 ? 0
                   : answer.mid(at + 15, answer.indexOf('\r', at) - at - 15).trimmed().toLongLong();
        if (answer.size() >= end + 4 + length)
            return answer.mid(end + 4);
    }
    qFatal("setup request got no answer");
}

// `request` gets the client's index across all groups of a run and that client's request number.
struct Group {
    int connections;
    std::function<QByteArray(int client, int n)> request;
    Series* series;
};

// Runs the groups together: one second of warm-up, then `seconds` measured.
void run(const char* title, quint16 port, double seconds, const std::vector<Group>& groups) {
    // Shared by pointer with every client; off during the one-second warm-up, so those answers are
    // not counted.
    bool recording = false;
    std::vector<std::unique_ptr<Client>> clients;
    int offset = 0;
    for (const Group& group : groups) {
        for (int c = 0; c < group.connections; ++c) {
            // Indices continue across groups: with groups of 50 and 10, the writers are clients 50
            // … 59, and writeOwn maps them to accounts 0 … 9.
            const int client = offset + c;
            clients.push_back(std::make_unique<Client>(
                port, [client, request = group.request](int n) { return request(client, n); },
                group.series, &recording));
        }
        offset += group.connections;
    }
    QElapsedTimer wall;
    // Recording and the wall clock start together, so throughput is divided by measured time only.
    QTimer::singleShot(1000, [&] {
        recording = true;
        wall.start();
    });
    QEventLoop loop;
    // Quits one warm-up second plus the measured seconds after start.
    QTimer::singleShot(int(1000 + seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    recording = false;
    const double elapsed = wall.nsecsElapsed() / 1e9;
    for (auto& client : clients)
        client->stop();
    std::printf("%s\n", title);
    for (const Group& group : groups) {
        std::vector<double>& ms = group.series->ms;
        std::sort(ms.begin(), ms.end());
        const auto pct = [&](double p) {
            // The index is p × (n − 1), rounded down: with 1,000 samples, p99 is element 989. With
            // no samples it prints 0.
            return ms.empty() ? 0.0 : ms[size_t(p * double(ms.size() - 1))];
        };
        std::printf("  %-34s %3d conn %8.1f req/s   p50 %7.2f ms   p99 %7.2f ms   (%zu, %d not "
                    "2xx)\n",
                    group.series->name, group.connections, double(ms.size()) / elapsed, pct(0.5),
                    pct(0.99), ms.size(), group.series->errors);
    }
    // Destroying the clients closes their sockets; processEvents lets pending events run before
    // the next run starts.
    clients.clear();
    QCoreApplication::processEvents();
}

QString tokenOf(const QByteArray& answer) {
    // A missing token field gives an empty string, which registration below treats as failure.
    return QJsonDocument::fromJson(answer).object().value("token").toString();
}

// The code of the newest mail in the outbox, read from its text.
QString lastCode(const QString& outbox) {
    const QDir dir(outbox);
    // Files sorted by name; the last name is taken as the newest mail.
    const QStringList mails = dir.entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name);
    QFile file(dir.filePath(mails.value(mails.size() - 1)));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no code mail");
    const QByteArray raw = file.readAll();
    // Six digits with no digit on either side, searched only in the body after the mail's header
    // block.
    static const QRegularExpression code(QStringLiteral("(?<![0-9])([0-9]{6})(?![0-9])"));
    return code.match(QString::fromUtf8(raw.mid(raw.indexOf("\r\n\r\n") + 4))).captured(1);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool postgres = args.contains(QStringLiteral("--postgres"));
    const qsizetype at = args.indexOf(QStringLiteral("--seconds"));
    // Index 0 is the program name, so a real flag sits at 1 or later; the default is 5 s.
    const double seconds = at > 0 && at + 1 < args.size() ? args[at + 1].toDouble() : 5.0;
    const qsizetype syncAt = args.indexOf(QStringLiteral("--sqlite-synchronous"));
    // Any value other than "normal" keeps Full.
    const SqliteSync sync =
        syncAt > 0 && syncAt + 1 < args.size() && args[syncAt + 1] == QLatin1String("normal")
            ? SqliteSync::Normal
            : SqliteSync::Full;

    std::unique_ptr<testing::PostgresCluster> cluster;
    QTemporaryDir dir;
    // The SQLite file in the temporary directory, unless --postgres replaces it with a cluster
    // database.
    QString database = dir.filePath(QStringLiteral("bench.sqlite3"));
    if (postgres) {
        cluster = testing::PostgresCluster::start();
        if (!cluster) {
            std::puts("PostgreSQL is not installed");
            return 1;
        }
        database = cluster->createDatabase();
    }
    const QString outbox = dir.filePath(QStringLiteral("outbox"));

    // The account with 200 tasks, and one that signs in; made by a first server.
    QString token;
    QString otherToken;
    std::vector<qint64> ids;
    std::vector<QString> writerTokens;
    std::vector<std::vector<qint64>> writerIds;
    {
        // This setup server and every later one share the database and outbox, so the accounts
        // made here exist in all runs.
        ServerThread thread(database, outbox, true, sync);
        thread.start();
        const quint16 port = thread.waitForPort();
        token = tokenOf(setupCall(port, request("POST", "/api/auth/guest", {})));
        otherToken = tokenOf(
            setupCall(port, request("POST", "/api/auth/guest", {}, {}, "bench-other-device")));
        // Every fourth task repeats and targets cycle 1, 2, 3; the ids are kept for writeSame.
        for (int i = 0; i < taskCount; ++i) {
            const QByteArray body =
                QJsonDocument(QJsonObject{{"text", QStringLiteral("Task number %1").arg(i)},
                                          {"type", i % 4 == 0 ? "repeat" : "once"},
                                          {"dueDate", "2025-03-10"},
                                          {"targetCount", 1 + i % 3},
                                          {"description", "a few words of description"},
                                          {"repeat", QJsonObject{{"kind", "daily"}}}})
                    .toJson(QJsonDocument::Compact);
            const QByteArray answer = setupCall(port, request("POST", "/api/tasks", token, body));
            ids.push_back(QJsonDocument::fromJson(answer).object().value("id").toInteger());
        }
        // The writers of 2a: ten more accounts of 20 tasks each.
        for (int w = 0; w < 10; ++w) {
            // Each writer keeps its own device id, and writeOwn sends the same one.
            const QByteArray device = "bench-writer-" + QByteArray::number(w);
            writerTokens.push_back(
                tokenOf(setupCall(port, request("POST", "/api/auth/guest", {}, {}, device))));
            writerIds.emplace_back();
            for (int i = 0; i < 20; ++i) {
                const QByteArray answer = setupCall(
                    port,
                    request("POST", "/api/tasks", writerTokens.back(),
                            R"({"text":"Writer's task","type":"once","targetCount":1})", device));
                writerIds.back().push_back(
                    QJsonDocument::fromJson(answer).object().value("id").toInteger());
            }
        }
        // The code mail lands in the outbox, where lastCode reads it for registration.
        setupCall(port, request("POST", "/api/auth/send-verification-code", {},
                                R"({"email":"bench@example.com","lang":"en"})"));
        const QByteArray registered = setupCall(
            port, request("POST", "/api/auth/register", {},
                          QStringLiteral(R"({"email":"bench@example.com","password":"secret123",)"
                                         R"("verificationCode":"%1"})")
                              .arg(lastCode(outbox))
                              .toUtf8()));
        if (tokenOf(registered).isEmpty())
            qFatal("register failed: %s", registered.constData());
        // Waiting for the thread ensures this server is gone before the measured ones start.
        thread.quit();
        thread.wait();
    }

    const auto read = [&token](int, int) {
        return request("GET", "/api/tasks", token);
    };
    // Checks off the read account's tasks.
    const auto writeSame = [&token, &ids](int c, int n) {
        // Spreads connections over the tasks: connection 3's request 5 hits ids[26]. n % 2 sets
        // the count to 0 and 1 in turn.
        const QByteArray path =
            "/api/tasks/" + QByteArray::number(ids[size_t(c * 7 + n) % ids.size()]) + "/check";
        return request("PATCH", path, token,
                       "{\"checkedCount\":" + QByteArray::number(n % 2) + "}");
    };
    // Checks off tasks of the writer's own account.
    const auto writeOwn = [&writerTokens, &writerIds](int c, int n) {
        // Accounts repeat every ten clients: with 50 writers in 5b, clients 0, 10, 20, 30 and 40
        // all write to account 0.
        const auto w = size_t(c) % writerTokens.size();
        const QByteArray path = "/api/tasks/" +
                                QByteArray::number(writerIds[w][size_t(n) % writerIds[w].size()]) +
                                "/check";
        return request("PATCH", path, writerTokens[w],
                       "{\"checkedCount\":" + QByteArray::number(n % 2) + "}",
                       "bench-writer-" + QByteArray::number(qulonglong(w)));
    };
    // Each sign-in client claims its own address in X-Forwarded-For, which the server accepts
    // because loopback is a trusted proxy: client 60 comes from 10.0.0.60.
    const auto signIn = [](int c, int) {
        const QByteArray client = QByteArray::number(c);
        return request("POST", "/api/auth/login", {},
                       R"({"email":"bench@example.com","password":"secret123"})",
                       "bench-signin-" + client, "X-Forwarded-For: 10.0.0." + client + "\r\n");
    };
    const auto version = [&otherToken](int, int) {
        return request("GET", "/api/sync/version", otherToken, {}, "bench-other-device");
    };

    std::printf("plodwise-server on %s%s, %.0f s per run\n", postgres ? "PostgreSQL" : "SQLite",
                postgres                     ? ""
                : sync == SqliteSync::Normal ? " (synchronous normal)"
                                             : " (synchronous full)",
                seconds);
    // Each call starts a fresh server thread on the same database; `cache` turns the per-account
    // list cache on or off.
    const auto withServer = [&](bool cache, const std::function<void(quint16)>& work) {
        ServerThread thread(database, outbox, cache, sync);
        thread.start();
        work(thread.waitForPort());
        thread.quit();
        thread.wait();
    };
    withServer(true, [&](quint16 port) {
        Series reads{"GET /api/tasks (200 tasks), cached"};
        run("1a. Reads, answered from the list cache after the first request", port, seconds,
            {{50, read, &reads}});
    });
    withServer(false, [&](quint16 port) {
        Series reads{"GET /api/tasks (200 tasks), uncached"};
        run("1b. Reads, list cache off: every answer built from the database", port, seconds,
            {{50, read, &reads}});
    });
    // Runs 2a through 5b share this one server, so its cache and database state carry from run to
    // run.
    withServer(true, [&](quint16 port) {
        Series reads{"GET /api/tasks (200 tasks)"};
        Series writes{"PATCH /api/tasks/{id}/check"};
        run("2a. Reads while 10 other accounts check tasks off", port, seconds,
            {{50, read, &reads}, {10, writeOwn, &writes}});
        Series readsSame{"GET /api/tasks (200 tasks)"};
        Series writesSame{"PATCH /api/tasks/{id}/check"};
        run("2b. Reads while the read account's own tasks are checked off", port, seconds,
            {{50, read, &readsSame}, {10, writeSame, &writesSame}});
        Series reads3{"GET /api/tasks (200 tasks)"};
        Series writes3{"PATCH /api/tasks/{id}/check"};
        Series signIns{"POST /api/auth/login (argon2id)"};
        run("3. Load 2a while 8 clients sign in", port, seconds,
            {{50, read, &reads3}, {10, writeOwn, &writes3}, {8, signIn, &signIns}});
        Series versions{"GET /api/sync/version (another user)"};
        Series signIns4{"POST /api/auth/login (argon2id)"};
        run("4. One other user's requests while 8 clients sign in", port, seconds,
            {{1, version, &versions}, {8, signIn, &signIns4}});
        Series writes5{"PATCH /api/tasks/{id}/check"};
        run("5a. Writes alone: 10 connections check off in 10 accounts", port, seconds,
            {{10, writeOwn, &writes5}});
        Series writes5b{"PATCH /api/tasks/{id}/check"};
        run("5b. Writes alone: 50 connections check off in 10 accounts", port, seconds,
            {{50, writeOwn, &writes5b}});
    });
    return 0;
}
