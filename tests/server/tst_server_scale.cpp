// plodwise-server on PostgreSQL as it runs in production: the database restarts under load,
// and several server processes share one database.
#include "server_fixture.h"

#include <QDir>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace testing;

namespace {

quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// plodwise-server as its own process on a free port.
class ServerProcess {
public:
    ServerProcess(const QString& database, const QString& folder)
        : m_port(freePort()) {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(PLODWISE_SERVER,
                        {"--listen", QStringLiteral("127.0.0.1:%1").arg(m_port), "--database",
                         database, "--outbox", folder, "--time-zone", "Europe/Berlin"});
    }
    ~ServerProcess() {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }

    quint16 port() const { return m_port; }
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
        if (!reply->isFinished() && loop.exec() != 0)
            qFatal("%s %s got no answer", method.constData(), qPrintable(path));
        Reply out;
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

} // namespace

class TestServerScale : public QObject {
    Q_OBJECT

private:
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
        for (int i = 0; successesAfter < 20; ++i) {
            QVERIFY2(watchdog.elapsed() < 60000, "the server did not come back");
            if (i == 10)
                restart = m_postgres->startRestart();
            const QString text = QStringLiteral("write %1").arg(i);
            const Reply created =
                server.sendJson("POST", "/api/tasks", a, {{"text", text}, {"type", "once"}});
            const Reply read = server.get("/api/tasks", a);
            for (const Reply* reply : {&created, &read}) {
                QVERIFY2(reply->status < 300 || reply->status == 503, reply->body);
                if (reply->status == 503) {
                    ++refusals;
                    QVERIFY(reply->object().value("retryAfterSeconds").toInteger() > 0);
                }
            }
            if (created.status == 201)
                acknowledged.append(created.object().value("id").toInteger());
            else
                unsure.append(text);
            const bool restarted = restart && restart->state() == QProcess::NotRunning;
            if (restarted && created.status == 201 && read.status == 200)
                ++successesAfter;
        }
        QCOMPARE(restart->exitCode(), 0);
        QVERIFY2(refusals > 0, "the restart was never noticed");

        const QJsonArray stored = server.get("/api/tasks", a).array();
        QSet<qint64> ids;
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

        for (int step = 0; step < 40; ++step) {
            const quint16 writer = ports[step % 2];
            const quint16 reader = ports[(step + 1) % 2];
            // The reader caches the list as it stands before the write.
            QCOMPARE(client.send(reader, "GET", "/api/tasks").array(), expected);

            const int kind = expected.size() < 3 ? 0 : step % 6;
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
                for (const QJsonValue& task : expected) {
                    reversed.prepend(task);
                    order.prepend(idOf(task));
                }
                QCOMPARE(client.send(writer, "PUT", "/api/tasks/order", QJsonObject{{"ids", order}})
                             .status,
                         204);
                // The server numbers the new order from 0.
                for (qsizetype i = 0; i < reversed.size(); ++i) {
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
            const qint64 version = client.send(reader, "GET", "/api/sync/version")
                                       .object()
                                       .value("version")
                                       .toInteger();
            QVERIFY2(version > lastVersion, "the version did not grow with the write");
            lastVersion = version;
        }
    }
};

QTEST_GUILESS_MAIN(TestServerScale)
#include "tst_server_scale.moc"
