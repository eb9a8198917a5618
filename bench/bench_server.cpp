// Throughput and latency of plodwise-server over loopback: GET /api/tasks with 200 tasks and
// PATCH /api/tasks/{id}/check, each from 50 keep-alive connections. The server runs on its own
// thread, the load on the main thread. Run: bench_server [--postgres] [--no-cache] [--seconds N]
#include "server.h"
#include "server_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace plodwise::server;

namespace {

constexpr int connections = 50;
constexpr int taskCount = 200;
const QByteArray key = testing::ServerFixture::desktopKey;

// Runs the server on a thread of its own; its database connection lives there too.
class ServerThread : public QThread {
public:
    ServerThread(QString database, bool cache)
        : m_database(std::move(database))
        , m_cache(cache) {}
    quint16 waitForPort() {
        while (m_port.loadAcquire() == 0)
            QThread::msleep(10);
        return quint16(m_port.loadAcquire());
    }

protected:
    void run() override {
        ServerOptions options;
        options.port = 0;
        options.database = m_database;
        options.cacheTaskLists = m_cache;
        options.outboxDir = m_dir.filePath(QStringLiteral("outbox"));
        plodwise::ManualClock clock(QDate(2025, 3, 10), QTime(10, 0), QTimeZone("Europe/Berlin"));
        Server server(options, clock);
        QString error;
        if (!server.start(&error))
            qFatal("server: %s", qPrintable(error));
        m_port.storeRelease(server.port());
        exec();
    }

private:
    QString m_database;
    bool m_cache;
    QTemporaryDir m_dir;
    QAtomicInt m_port = 0;
};

// One keep-alive connection that sends its next request as soon as the answer is in.
class Client : public QObject {
public:
    Client(quint16 port, std::function<QByteArray(int)> request, std::vector<double>* latencies,
           const bool* recording)
        : m_request(std::move(request))
        , m_latencies(latencies)
        , m_recording(recording) {
        connect(&m_socket, &QTcpSocket::readyRead, this, &Client::onReadyRead);
        connect(&m_socket, &QTcpSocket::connected, this, &Client::sendNext);
        m_socket.connectToHost(QHostAddress::LocalHost, port);
    }
    void stop() { m_stopped = true; }
    int errors() const { return m_errors; }

private:
    void sendNext() {
        if (m_stopped)
            return;
        m_timer.start();
        m_socket.write(m_request(m_sent++));
    }
    void onReadyRead() {
        m_buffer += m_socket.readAll();
        for (;;) {
            const qsizetype end = m_buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = m_buffer.left(end).toLower();
            const qsizetype at = head.indexOf("content-length:");
            const qsizetype length =
                at < 0 ? 0
                       : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
            if (m_buffer.size() < end + 4 + length)
                return;
            if (!head.startsWith("http/1.1 200"))
                ++m_errors;
            m_buffer.remove(0, end + 4 + length);
            if (*m_recording)
                m_latencies->push_back(m_timer.nsecsElapsed() / 1e6);
            sendNext();
        }
    }

    QTcpSocket m_socket;
    std::function<QByteArray(int)> m_request;
    std::vector<double>* m_latencies;
    const bool* m_recording;
    QElapsedTimer m_timer;
    QByteArray m_buffer;
    int m_sent = 0;
    int m_errors = 0;
    bool m_stopped = false;
};

QByteArray request(const QByteArray& method, const QByteArray& path, const QString& token,
                   const QByteArray& body = {}) {
    QByteArray r = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    r += "X-Device-Id: bench-device\r\nX-Plodwise-Client: desktop\r\n";
    r += "X-Plodwise-Desktop-Key: " + key + "\r\nX-Plodwise-OS: Linux\r\n";
    r += "X-Plodwise-OS-Version: bench\r\nAuthorization: Bearer " + token.toUtf8() + "\r\n";
    if (!body.isEmpty())
        r +=
            "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
            "\r\n";
    return r + "\r\n" + body;
}

// A blocking request for the setup; the server answers on its own thread.
QByteArray setupCall(quint16 port, const QByteArray& raw) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    socket.waitForConnected(5000);
    socket.write(raw);
    QByteArray answer;
    while (socket.waitForReadyRead(5000)) {
        answer += socket.readAll();
        const qsizetype end = answer.indexOf("\r\n\r\n");
        const qsizetype at = answer.toLower().indexOf("content-length:");
        if (end > 0 && at > 0) {
            const qsizetype length =
                answer.mid(at + 15, answer.indexOf('\r', at) - at - 15).trimmed().toLongLong();
            if (answer.size() >= end + 4 + length)
                return answer.mid(end + 4);
        }
    }
    qFatal("setup request got no answer");
}

void run(const char* name, quint16 port, double seconds,
         const std::function<QByteArray(int, int)>& makeRequest) {
    std::vector<double> latencies;
    bool recording = false;
    std::vector<std::unique_ptr<Client>> clients;
    for (int c = 0; c < connections; ++c)
        clients.push_back(std::make_unique<Client>(
            port, [c, makeRequest](int n) { return makeRequest(c, n); }, &latencies, &recording));
    QElapsedTimer wall;
    // One second of warm-up, then the measured window.
    QTimer::singleShot(1000, [&] {
        recording = true;
        wall.start();
    });
    QEventLoop loop;
    QTimer::singleShot(int(1000 + seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    recording = false;
    const double elapsed = wall.nsecsElapsed() / 1e9;
    int errors = 0;
    for (auto& client : clients) {
        client->stop();
        errors += client->errors();
    }
    std::sort(latencies.begin(), latencies.end());
    const auto pct = [&](double p) {
        return latencies.empty() ? 0.0 : latencies[size_t(p * double(latencies.size() - 1))];
    };
    std::printf("%-28s %8.0f req/s   p50 %6.2f ms   p99 %6.2f ms   (%zu requests, %d errors)\n",
                name, double(latencies.size()) / elapsed, pct(0.5), pct(0.99), latencies.size(),
                errors);
    clients.clear();
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool postgres = args.contains(QStringLiteral("--postgres"));
    const bool cache = !args.contains(QStringLiteral("--no-cache"));
    const qsizetype at = args.indexOf(QStringLiteral("--seconds"));
    const double seconds = at > 0 && at + 1 < args.size() ? args[at + 1].toDouble() : 5.0;

    std::unique_ptr<testing::PostgresCluster> cluster;
    QTemporaryDir dir;
    QString database = dir.filePath(QStringLiteral("bench.sqlite3"));
    if (postgres) {
        cluster = testing::PostgresCluster::start();
        if (!cluster) {
            std::puts("PostgreSQL is not installed");
            return 1;
        }
        database = cluster->createDatabase();
    }
    ServerThread thread(database, cache);
    thread.start();
    const quint16 port = thread.waitForPort();

    const QByteArray guest = setupCall(port, request("POST", "/api/auth/guest", {}));
    const QString token = QJsonDocument::fromJson(guest).object().value("token").toString();
    std::vector<qint64> ids;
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

    std::printf("plodwise-server on %s%s, %d keep-alive connections, %.0f s per run\n",
                postgres ? "PostgreSQL" : "SQLite", cache ? "" : " (list cache off)", connections,
                seconds);
    run("GET /api/tasks (200 tasks)", port, seconds,
        [&token](int, int) { return request("GET", "/api/tasks", token); });
    run("PATCH /api/tasks/{id}/check", port, seconds, [&token, &ids](int c, int n) {
        const QByteArray path =
            "/api/tasks/" + QByteArray::number(ids[size_t(c) % ids.size()]) + "/check";
        return request("PATCH", path, token,
                       "{\"checkedCount\":" + QByteArray::number(n % 2) + "}");
    });

    thread.quit();
    thread.wait();
    return 0;
}
