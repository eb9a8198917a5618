// plodwise-server on PostgreSQL as it runs in production: the database restarts under load,
// and several server processes share one database.
#include "server_fixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace testing;

namespace {

// Listening on port 0 lets the system choose a free port; the probe closes when it goes out of
// scope, which leaves the port for the server process to bind.
quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// plodwise-server as its own process on a free port.
class ServerProcess {
public:
    // The port is chosen before the process starts and passed on its command line, so the test
    // knows where to connect; each instance gets its own outbox folder.
    ServerProcess(const QString& database, const QString& folder)
        : m_port(freePort()) {
        // ForwardedErrorChannel passes the server's stderr through to the test's output, so its
        // errors appear in the log.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(PLODWISE_SERVER,
                        {"--listen", QStringLiteral("127.0.0.1:%1").arg(m_port), "--database",
                         database, "--outbox", folder, "--time-zone", "Europe/Berlin"});
    }
    // Asks the process to stop first, and only kills it if it has not exited within 10 s.
    ~ServerProcess() {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }

    quint16 port() const { return m_port; }
    // Listening is only known once a TCP connection succeeds, so connection attempts of 100 ms
    // each are retried for up to 20 s after the process has started.
    bool waitUntilListening() {
        return m_process.waitForStarted() &&
               QTest::qWaitFor(
                   [&] {
                       QTcpSocket probe;
                       probe.connectToHost(QHostAddress::LocalHost, m_port);
                       return probe.waitForConnected(100);
                   },
                   20000);
    }

private:
    quint16 m_port;
    QProcess m_process;
};

// A client of one account that talks to several servers by port.
class Client {
public:
    explicit Client(QString device)
        : m_caller(std::move(device)) {}

    // Sends the desktop headers on every request and adds Authorization only once a token is set;
    // it blocks on a local event loop for up to 10 s, and no answer aborts the whole run through
    // qFatal.
    Reply send(quint16 port, const QByteArray& method, const QString& path,
               const std::optional<QJsonObject>& body = std::nullopt) {
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)));
        request.setRawHeader("Content-Type", "application/json");
        request.setRawHeader("X-Device-Id", m_caller.deviceId.toUtf8());
        request.setRawHeader("X-Plodwise-Client", "desktop");
        request.setRawHeader("X-Plodwise-Desktop-Key", ServerFixture::desktopKey);
        if (!m_caller.token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + m_caller.token.toUtf8());
        QNetworkReply* reply =
            body ? m_network.sendCustomRequest(request, method,
                                               QJsonDocument(*body).toJson(QJsonDocument::Compact))
                 : m_network.sendCustomRequest(request, method);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, [&loop] { loop.exit(1); });
        // If the reply has already finished, the loop is not entered, because the finished signal
        // has already been emitted and the quit connection would never fire.
        if (!reply->isFinished() && loop.exec() != 0)
            qFatal("%s %s got no answer", method.constData(), qPrintable(path));
        Reply out;
        // A missing HTTP status (for example on a connection error) converts to 0, which then
        // fails the caller's status comparison.
        out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        out.body = reply->readAll();
        reply->deleteLater();
        return out;
    }

    void setToken(const QString& token) { m_caller.token = token; }

private:
    Caller m_caller;
    QNetworkAccessManager m_network;
};

qint64 idOf(const QJsonValue& task) {
    return task.toObject().value("id").toInteger();
}

// A request as raw bytes, so that several can go out on one connection before any answer.
QByteArray rawRequest(const QByteArray& method, const QString& path, const Caller& caller,
                      const QByteArray& body = {}) {
    // Authorization is always written, so an empty token goes out as "Bearer " with nothing after
    // it.
    QByteArray r = method + ' ' + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    r += "X-Device-Id: " + caller.deviceId.toUtf8() + "\r\nX-Plodwise-Client: desktop\r\n";
    r += QByteArray("X-Plodwise-Desktop-Key: ") + ServerFixture::desktopKey + "\r\n";
    r += "X-Plodwise-OS: Linux\r\nX-Plodwise-OS-Version: Debian 12\r\n";
    r += "Authorization: Bearer " + caller.token.toUtf8() + "\r\n";
    // Content-Length is only added with a body; without it the server reads no body, which is what
    // the GET requests rely on.
    if (!body.isEmpty())
        r +=
            "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
            "\r\n";
    return r + "\r\n" + body;
}

// Reads `count` answers from the connection (running the event loop meanwhile).
QList<Reply> readAnswers(QTcpSocket& socket, int count) {
    QList<Reply> replies;
    QByteArray buffer;
    QDeadlineTimer deadline(30000);
    while (replies.size() < count && !deadline.hasExpired()) {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end >= 0) {
            // Lower-casing the head makes the header match case-insensitive; the body is still cut
            // from the unchanged buffer.
            const QByteArray head = buffer.left(end).toLower();
            const qsizetype at = head.indexOf("content-length:");
            // 15 is the length of "content-length:"; for "...content-length: 12\r\n" the value is
            // read up to the next CR and trimmed to 12. An answer without the header is taken to
            // have an empty body.
            const qsizetype length =
                at < 0 ? 0
                       : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
            // An answer is only taken once the whole body has arrived, so a half-received answer
            // waits for more bytes.
            if (buffer.size() >= end + 4 + length) {
                Reply reply;
                // Bytes 9 to 11 of "http/1.1 201 created" are the status code "201".
                reply.status = head.mid(9, 3).toInt();
                reply.body = buffer.mid(end + 4, length);
                replies.append(reply);
                // The consumed answer is cut off the front, so the next pipelined answer is parsed
                // from the buffer's start.
                buffer.remove(0, end + 4 + length);
                continue;
            }
        }
        // The short wait runs the event loop, which the socket needs in order to receive the bytes
        // read on the next line.
        QTest::qWait(5);
        buffer += socket.readAll();
    }
    return replies;
}

// Holds the server's write thread before each write until the test lets it go.
class WriteGate {
public:
    // The hook runs on the server's write thread before each database write: it signals m_entered
    // so the test knows a write is pending, then blocks until the test grants m_open.
    explicit WriteGate(plodwise::server::Server& server)
        : m_server(server) {
        // m_installed keeps the setter's result, which the test checks before relying on the gate.
        m_installed = server.setBeforeDatabaseWrite([this] {
            m_entered.release();
            // Bounded, so a failing test cannot leave the thread waiting for ever.
            m_open.tryAcquire(1, 30000);
        });
    }
    // The hook is removed first and then many permits are released, so no write thread can stay
    // blocked once the gate is gone.
    ~WriteGate() {
        m_server.setBeforeDatabaseWrite({});
        m_open.release(100);
    }
    bool installed() const { return m_installed; }
    // Consumes one signal from the hook, so each call waits for one further write to reach the
    // gate.
    bool waitForWrite() {
        return QTest::qWaitFor([this] { return m_entered.tryAcquire(); }, 30000);
    }
    void letOneThrough() { m_open.release(); }

private:
    plodwise::server::Server& m_server;
    QSemaphore m_entered;
    QSemaphore m_open;
    bool m_installed = false;
};

} // namespace

class TestServerScale : public QObject {
    Q_OBJECT

private:
    // Shared by every test; when PostgreSQL cannot be started, QSKIP in initTestCase skips the
    // whole class.
    std::unique_ptr<PostgresCluster> m_postgres;

private slots:
    void initTestCase() {
        m_postgres = PostgresCluster::start();
        if (!m_postgres)
            QSKIP("PostgreSQL is not installed");
    }

    void cleanupTestCase() { m_postgres.reset(); }

    // While the database restarts the server answers 503 (the program's queue tries again
    // later), and afterwards it serves again by itself without losing an acknowledged write.
    void databaseRestartIsSurvived() {
        ServerFixture server(ServerFixture::testOptions(), m_postgres.get());
        Caller a;
        server.guest(a);

        QList<qint64> acknowledged;
        QStringList unsure; // refused with 503: they may or may not have been stored
        int refusals = 0;
        int successesAfter = 0;
        std::unique_ptr<QProcess> restart;
        QElapsedTimer watchdog;
        watchdog.start();
        // The loop only ends after 20 rounds in which both create and read succeeded after the
        // restart process exited; the 60 s watchdog fails the test if that never happens.
        for (int i = 0; successesAfter < 20; ++i) {
            QVERIFY2(watchdog.elapsed() < 60000, "the server did not come back");
            // The restart starts after ten ordinary rounds, so some writes are acknowledged before
            // it.
            if (i == 10)
                restart = m_postgres->startRestart();
            const QString text = QStringLiteral("write %1").arg(i);
            const Reply created =
                server.sendJson("POST", "/api/tasks", a, {{"text", text}, {"type", "once"}});
            const Reply read = server.get("/api/tasks", a);
            for (const Reply* reply : {&created, &read}) {
                // During the restart any answer may be 503, but never another error, and each 503
                // must name a positive retryAfterSeconds.
                QVERIFY2(reply->status < 300 || reply->status == 503, reply->body);
                if (reply->status == 503) {
                    ++refusals;
                    QVERIFY(reply->object().value("retryAfterSeconds").toInteger() > 0);
                }
            }
            // Only a 201 counts as acknowledged; any other answer leaves the write's fate open, so
            // its text goes into unsure.
            if (created.status == 201)
                acknowledged.append(created.object().value("id").toInteger());
            else
                unsure.append(text);
            const bool restarted = restart && restart->state() == QProcess::NotRunning;
            if (restarted && created.status == 201 && read.status == 200)
                ++successesAfter;
        }
        // restart is set by now, because successesAfter only grows once restart exists and has
        // exited.
        QCOMPARE(restart->exitCode(), 0);
        QVERIFY2(refusals > 0, "the restart was never noticed");

        const QJsonArray stored = server.get("/api/tasks", a).array();
        QSet<qint64> ids;
        // Every stored task is either acknowledged or in unsure, so nothing appears that was never
        // sent; the next loop then requires every acknowledged id to still be there.
        for (const QJsonValue& task : stored) {
            ids.insert(idOf(task));
            if (!acknowledged.contains(idOf(task)))
                QVERIFY(unsure.contains(task.toObject().value("text").toString()));
        }
        for (qint64 id : acknowledged)
            QVERIFY2(ids.contains(id), qPrintable(QStringLiteral("task %1 was lost").arg(id)));
    }

    // Two server processes on one database serve one account: whichever answers, the answer
    // holds every write acknowledged before, also when its own list cache held an older list.
    void twoProcessesServeOneAccountConsistently() {
        const QString database = m_postgres->createDatabase();
        QTemporaryDir folder;
        ServerProcess first(database, folder.filePath("one"));
        ServerProcess second(database, folder.filePath("two"));
        QVERIFY(first.waitUntilListening());
        QVERIFY(second.waitUntilListening());
        const quint16 ports[2] = {first.port(), second.port()};

        Client client(QStringLiteral("device-shared"));
        const Reply guest = client.send(ports[0], "POST", "/api/auth/guest");
        QCOMPARE(guest.status, 201);
        client.setToken(guest.object().value("token").toString());

        QJsonArray expected; // the list as the acknowledged writes left it
        qint64 lastVersion = 0;
        const auto replace = [&expected](const QJsonObject& task) {
            for (qsizetype i = 0; i < expected.size(); ++i) {
                if (idOf(expected[i]) == idOf(task))
                    expected[i] = task;
            }
        };
        const QString today = QDate::currentDate().toString(Qt::ISODate);

        // Writer and reader swap each step, so each process in turn reads what the other just
        // wrote.
        for (int step = 0; step < 40; ++step) {
            const quint16 writer = ports[step % 2];
            const quint16 reader = ports[(step + 1) % 2];
            // The reader caches the list as it stands before the write.
            QCOMPARE(client.send(reader, "GET", "/api/tasks").array(), expected);

            // The first three steps only create tasks; after that, step % 6 picks the operation: 0
            // and 5 create, 1 checks, 2 renames, 3 reverses the order, 4 deletes. For example,
            // step 7 checks with checkedCount 1.
            const int kind = expected.size() < 3 ? 0 : step % 6;
            // The target is always the task at index 1 % size, which is index 1 once at least
            // three tasks exist; the delete branch removes that same index.
            const QString id = expected.isEmpty()
                                   ? QString()
                                   : QString::number(idOf(expected[1 % expected.size()]));
            if (kind == 0 || kind == 5) {
                const Reply created =
                    client.send(writer, "POST", "/api/tasks",
                                QJsonObject{{"text", QStringLiteral("step %1").arg(step)},
                                            {"type", "once"},
                                            {"dueDate", today},
                                            {"targetCount", 2}});
                QCOMPARE(created.status, 201);
                // The new task is put at the front of expected, where the server's list is
                // expected to show it.
                expected.prepend(created.object());
            } else if (kind == 1) {
                const Reply checked = client.send(writer, "PATCH", "/api/tasks/" + id + "/check",
                                                  QJsonObject{{"checkedCount", step % 3}});
                QCOMPARE(checked.status, 200);
                replace(checked.object());
            } else if (kind == 2) {
                const Reply renamed =
                    client.send(writer, "PUT", "/api/tasks/" + id,
                                QJsonObject{{"text", QStringLiteral("renamed %1").arg(step)}});
                QCOMPARE(renamed.status, 200);
                replace(renamed.object());
            } else if (kind == 3) {
                QJsonArray reversed;
                QJsonArray order;
                // Prepending while walking the list builds both the reversed tasks and their ids
                // in reversed order.
                for (const QJsonValue& task : expected) {
                    reversed.prepend(task);
                    order.prepend(idOf(task));
                }
                QCOMPARE(client.send(writer, "PUT", "/api/tasks/order", QJsonObject{{"ids", order}})
                             .status,
                         204);
                // The server numbers the new order from 0.
                for (qsizetype i = 0; i < reversed.size(); ++i) {
                    // Each task's sortOrder is rewritten to its new position, so expected matches
                    // the list the server returns after reordering.
                    QJsonObject task = reversed[i].toObject();
                    task.insert("sortOrder", i);
                    reversed[i] = task;
                }
                expected = reversed;
            } else {
                QCOMPARE(client.send(writer, "DELETE", "/api/tasks/" + id).status, 204);
                expected.removeAt(1 % expected.size());
            }

            const Reply listed = client.send(reader, "GET", "/api/tasks");
            QCOMPARE(listed.status, 200);
            QCOMPARE(listed.array(), expected);
            // The version must grow strictly at every step, so the reader sees each write even
            // when it did not make it.
            const qint64 version = client.send(reader, "GET", "/api/sync/version")
                                       .object()
                                       .value("version")
                                       .toInteger();
            QVERIFY2(version > lastVersion, "the version did not grow with the write");
            lastVersion = version;
        }
    }

    // A write still running holds up only the requests after it on its own connection: they
    // see it, while another connection's reads go on meanwhile and see the state before it.
    void aWriteInFlightHoldsOnlyItsOwnConnection() {
        ServerFixture server(ServerFixture::testOptions(), m_postgres.get());
        Caller a;
        server.guest(a);
        const qint64 id =
            server.sendJson("POST", "/api/tasks", a, {{"text", "one"}, {"type", "once"}})
                .object()
                .value("id")
                .toInteger();
        const QJsonArray before = server.get("/api/tasks", a).array();
        const qint64 versionBefore =
            server.get("/api/sync/version", a).object().value("version").toInteger();
        QCOMPARE(before[0].toObject().value("checkedCount").toInt(), 0);

        // From here on, every database write waits at the gate until the test lets it through; the
        // destructor at the end releases it again.
        WriteGate gate(server.server());
        QVERIFY(gate.installed());
        QTcpSocket writer;
        writer.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(writer.waitForConnected(5000));
        // The three requests go out on one connection before any answer, so the two reads queue
        // behind the PATCH.
        writer.write(rawRequest("PATCH", QStringLiteral("/api/tasks/%1/check").arg(id), a,
                                R"({"checkedCount":1})") +
                     rawRequest("GET", "/api/tasks", a) +
                     rawRequest("GET", "/api/sync/version", a));
        // Once the PATCH is held at the gate, reads on other connections must still be answered,
        // and with the state from before it.
        QVERIFY(gate.waitForWrite());

        QCOMPARE(server.get("/api/tasks", a).array(), before);
        QCOMPARE(server.get("/api/sync/version", a).object().value("version").toInteger(),
                 versionBefore);

        gate.letOneThrough();
        // After the one write is let through, the connection must give the PATCH result first,
        // then a list holding that very task, then a version exactly one higher.
        const QList<Reply> answers = readAnswers(writer, 3);
        QCOMPARE(answers.size(), 3);
        QCOMPARE(answers[0].status, 200);
        QCOMPARE(answers[0].object().value("checkedCount").toInt(), 1);
        QCOMPARE(answers[1].status, 200);
        QCOMPARE(answers[1].array().size(), 1);
        QCOMPARE(answers[1].array()[0].toObject(), answers[0].object());
        QCOMPARE(answers[2].object().value("version").toInteger(), versionBefore + 1);
        QCOMPARE(server.get("/api/tasks", a).array(), answers[1].array());
    }

    // Reads that arrive together are answered together, each for its own caller: another
    // account's list, a token never issued and a token sent from another device are told apart.
    void readsAnsweredTogetherEachServeTheirOwnCaller() {
        ServerFixture server(ServerFixture::testOptions(), m_postgres.get());
        QList<Caller> callers;
        // Caller i gets i + 1 tasks, so the four lists differ in length and an answer sent to the
        // wrong caller shows up in the comparison.
        for (int i = 0; i < 4; ++i) {
            Caller caller(QStringLiteral("device-%1").arg(i));
            server.guest(caller);
            for (int t = 0; t <= i; ++t)
                QCOMPARE(server
                             .sendJson("POST", "/api/tasks", caller,
                                       {{"text", QStringLiteral("task %1 of %2").arg(t).arg(i)},
                                        {"type", "once"}})
                             .status,
                         201);
            callers.append(caller);
        }
        QList<QJsonArray> lists;
        for (const Caller& caller : callers)
            lists.append(server.get("/api/tasks", caller).array());
        const Caller unknown(QStringLiteral("device-unknown"), QStringLiteral("never-issued"));
        // A real token sent from a different device id must be refused just like a token that was
        // never issued.
        const Caller elsewhere(QStringLiteral("device-other"), callers[1].token);

        QList<std::pair<Caller, int>> sent; // the caller, and the list it must get (-1: 401)
        // Three rounds of six give 18 requests, each on its own socket; a value of -1 marks an
        // expected 401.
        for (int round = 0; round < 3; ++round) {
            for (int i = 3; i >= 0; --i)
                sent.append({callers[i], i});
            sent.append({unknown, -1});
            sent.append({elsewhere, -1});
        }
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        // All connections are open before anything is written, so the writes below can follow one
        // another without waiting.
        for (qsizetype i = 0; i < sent.size(); ++i) {
            sockets.push_back(std::make_unique<QTcpSocket>());
            sockets.back()->connectToHost(QHostAddress::LocalHost, server.port());
            QVERIFY(sockets.back()->waitForConnected(5000));
        }
        // Written before the server's loop runs again, so they come in together.
        for (qsizetype i = 0; i < sent.size(); ++i) {
            sockets[size_t(i)]->write(rawRequest("GET", "/api/tasks", sent[i].first));
            sockets[size_t(i)]->flush();
        }
        // Answers are read socket by socket, and each must match its own caller's list or be a
        // 401.
        for (qsizetype i = 0; i < sent.size(); ++i) {
            const QList<Reply> answer = readAnswers(*sockets[size_t(i)], 1);
            QCOMPARE(answer.size(), 1);
            if (sent[i].second < 0) {
                QCOMPARE(answer[0].status, 401);
            } else {
                QCOMPARE(answer[0].status, 200);
                QCOMPARE(answer[0].array(), lists[sent[i].second]);
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestServerScale)
#include "tst_server_scale.moc"
