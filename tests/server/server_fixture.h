#pragma once

#include "platform/clock.h"
#include "postgres_cluster.h"
#include "server.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace testing {

// One answer of the server, read synchronously.
struct Reply {
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    QJsonObject object() const { return QJsonDocument::fromJson(body).object(); }
    QJsonArray array() const { return QJsonDocument::fromJson(body).array(); }
    QByteArray header(const QByteArray& name) const;
};

// Who sends a request: a device, and the token it holds (if any).
struct Caller {
    Caller() = default;
    explicit Caller(QString device, QString bearer = {})
        : deviceId(std::move(device))
        , token(std::move(bearer)) {}

    QString deviceId = QStringLiteral("device-a");
    QString token;
};

// Runs plodwise::server::Server in this process, on 127.0.0.1 and a free port, with a temp
// database (SQLite, or PostgreSQL when a cluster is given) and a ManualClock.
class ServerFixture {
public:
    static constexpr const char* desktopKey = "56f66e62c8da46ed5111d7fff81924bb6a38ecaad8cc2f36";

    // Limits high enough that the tests on one address do not trip over each other.
    static plodwise::server::ServerOptions testOptions();

    ServerFixture(plodwise::server::ServerOptions options, PostgresCluster* postgres);
    ~ServerFixture();

    plodwise::ManualClock& clock() { return m_clock; }
    quint16 port() const { return m_server->port(); }
    const QString& outbox() const { return m_options.outboxDir; }
    // The database the server uses: a SQLite file or a postgres:// URL.
    const QString& database() const { return m_options.database; }

    plodwise::server::Server& server() { return *m_server; }

    // Starts a request with the desktop's headers; `body` is sent as given (may be invalid). A
    // header given with a null value is left out.
    QNetworkReply* start(const QByteArray& method, const QString& path, const Caller& caller,
                         const std::optional<QByteArray>& body = std::nullopt,
                         const QList<QPair<QByteArray, QByteArray>>& headers = {});
    // Waits for the answer (running the event loop) and releases the reply.
    Reply finish(QNetworkReply* reply);
    Reply send(const QByteArray& method, const QString& path, const Caller& caller,
               const std::optional<QByteArray>& body = std::nullopt,
               const QList<QPair<QByteArray, QByteArray>>& headers = {});
    Reply get(const QString& path, const Caller& caller) { return send("GET", path, caller); }
    Reply sendJson(const QByteArray& method, const QString& path, const Caller& caller,
                   const QJsonObject& body) {
        return send(method, path, caller, QJsonDocument(body).toJson(QJsonDocument::Compact));
    }

    // A new guest on the device; its token.
    QString guest(Caller& caller);
    struct Mail {
        QString head; // the header block
        QString text; // what a person reads
        QString language;
    };
    // The newest mail to the address (empty when none).
    Mail lastMail(const QString& email);
    // The code in the text of the newest mail to the address, or "" when none.
    QString lastCode(const QString& email, QString* language = nullptr);
    // A registered account with this password, signed in on the caller's device.
    void registerAccount(Caller& caller, const QString& email, const QString& password);

private:
    QTemporaryDir m_dir;
    plodwise::server::ServerOptions m_options;
    plodwise::ManualClock m_clock;
    std::unique_ptr<plodwise::server::Server> m_server;
    QNetworkAccessManager m_network;
};

// The base of a test case that runs on either backend: SQLite in temp folders, or a
// throw-away PostgreSQL cluster when the run sets PLODWISE_TEST_BACKEND=postgres. It owns the
// cluster and one server with the test options, shared by the test functions.
class ServerTestCase : public QObject {
    Q_OBJECT

protected:
    // A server of its own on the run's backend, for options the shared one does not have.
    std::unique_ptr<ServerFixture> makeServer(plodwise::server::ServerOptions options);
    ServerFixture& s() { return *m_server; }
    QString inDays(int n) { return s().clock().now().date().addDays(n).toString(Qt::ISODate); }

    // Set only on a PostgreSQL run.
    std::unique_ptr<PostgresCluster> m_postgres;

private slots:
    void initTestCase();
    void cleanupTestCase();

private:
    std::unique_ptr<ServerFixture> m_server;
};

} // namespace testing
