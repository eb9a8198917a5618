#include "server_fixture.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

namespace testing {

// Header names are matched case-insensitively and the first match wins. A missing header and an
// empty one both give an empty QByteArray.
QByteArray Reply::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// Port 0 lets the OS pick a free port, which port() reads back from the server. The body cap is 64
// * 1024 = 65536 bytes, and the argon2id memory limit is 8 * 1024 = 8192 bytes.
plodwise::server::ServerOptions ServerFixture::testOptions() {
    plodwise::server::ServerOptions options;
    options.address = QHostAddress::LocalHost;
    options.port = 0;
    options.maxBodyBytes = 64 * 1024;
    options.limits.loginFailuresPerAddress = 1000;
    options.limits.codesPerAddressPerHour = 1000;
    options.limits.guestsPerAddressPerHour = 1000;
    options.limits.feedbackPerHour = 3;
    // Cheapest argon2id, so the sanitized build stays quick; the product default is 19 MiB.
    options.passwordOpsLimit = 1;
    options.passwordMemLimitBytes = 8 * 1024;
    return options;
}

// m_dir is declared before m_options and m_clock, so the temporary folder already exists when the
// body asks it for paths. If start fails, the constructor throws, so no fixture ever holds a
// server that is not running.
ServerFixture::ServerFixture(plodwise::server::ServerOptions options, PostgresCluster* postgres)
    : m_options(std::move(options))
    , m_clock(QDate(2025, 3, 10), QTime(10, 0), QTimeZone("Europe/Berlin")) {
    m_options.database =
        postgres ? postgres->createDatabase() : m_dir.filePath(QStringLiteral("plodwise.sqlite3"));
    m_options.outboxDir = m_dir.filePath(QStringLiteral("outbox"));
    m_server = std::make_unique<plodwise::server::Server>(m_options, m_clock);
    QString error;
    if (!m_server->start(&error))
        throw std::runtime_error("server did not start: " + error.toStdString());
}

// Members are destroyed in reverse order (network, server, clock, options, folder), so the server
// stops before its database folder is removed.
ServerFixture::~ServerFixture() = default;

QNetworkReply* ServerFixture::start(const QByteArray& method, const QString& path,
                                    const Caller& caller, const std::optional<QByteArray>& body,
                                    const QList<QPair<QByteArray, QByteArray>>& headers) {
    // The path is put into the URL as given, so rows can carry percent-escapes such as
    // "1%20OR%201=1".
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path)));
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("X-Device-Id", caller.deviceId.toUtf8());
    request.setRawHeader("X-Plodwise-Client", "desktop");
    request.setRawHeader("X-Plodwise-Desktop-Key", desktopKey);
    request.setRawHeader("X-Plodwise-OS", "Linux");
    request.setRawHeader("X-Plodwise-OS-Version", "Debian 12");
    // The Authorization header is only sent when the caller holds a token.
    if (!caller.token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + caller.token.toUtf8());
    // These headers are applied after the defaults, so a header with the same name replaces the
    // default.
    for (const auto& [name, value] : headers) {
        if (value.isNull())
            request.setRawHeader(name, QByteArray()); // removes it
        else
            request.setRawHeader(name, value);
    }
    // std::nullopt selects the overload that sends no data, which is not the same as sending an
    // empty body.
    return body ? m_network.sendCustomRequest(request, method, *body)
                : m_network.sendCustomRequest(request, method);
}

// An already finished reply skips the loop. Otherwise the loop ends on finished, or exits with 1
// after 30000 ms, and qFatal then aborts the whole run with the request's path.
Reply ServerFixture::finish(QNetworkReply* reply) {
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(30000, &loop, [&loop] { loop.exit(1); });
        if (loop.exec() != 0)
            qFatal("request %s got no answer", qPrintable(reply->url().path()));
    }
    Reply out;
    // toInt gives 0 when no HTTP status arrived, for example on a connection error.
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = reply->readAll();
    for (const auto& pair : reply->rawHeaderPairs())
        out.headers.append(pair);
    // deleteLater frees the reply once control returns to the event loop, after its data has been
    // copied into out.
    reply->deleteLater();
    return out;
}

Reply ServerFixture::send(const QByteArray& method, const QString& path, const Caller& caller,
                          const std::optional<QByteArray>& body,
                          const QList<QPair<QByteArray, QByteArray>>& headers) {
    return finish(start(method, path, caller, body, headers));
}

// Expects 201. The token is stored in caller, so later requests from it carry the Authorization
// header.
QString ServerFixture::guest(Caller& caller) {
    const Reply reply = send("POST", QStringLiteral("/api/auth/guest"), caller);
    if (reply.status != 201)
        qFatal("guest failed: %d %s", reply.status, reply.body.constData());
    caller.token = reply.object().value(QStringLiteral("token")).toString();
    return caller.token;
}

QString ServerFixture::lastCode(const QString& email, QString* language) {
    const Mail mail = lastMail(email);
    if (language)
        *language = mail.language;
    // The code as a person reads it: six digits standing alone in the text.
    static const QRegularExpression sixDigits(QStringLiteral("(?<![0-9])([0-9]{6})(?![0-9])"));
    // The lookarounds reject digits next to the run, so "1234567" gives no match while "code
    // 482913." gives "482913". Only the first match is used, and no match gives an empty string.
    return sixDigits.match(mail.text).captured(1);
}

// Files are visited in name order and each match overwrites found, so the last matching file by
// name wins. Unreadable files and files with no blank line are skipped.
ServerFixture::Mail ServerFixture::lastMail(const QString& email) {
    const QDir dir(m_options.outboxDir);
    Mail found;
    for (const QString& name : dir.entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray raw = file.readAll();
        const qsizetype split = raw.indexOf("\r\n\r\n");
        if (split < 0)
            continue;
        // The head keeps the \r\n that ends its last header line (split + 2), so a To header in
        // the last line still matches the \r\n-framed search. The text starts after the blank
        // line, at split + 4.
        const QString head = QString::fromUtf8(raw.left(split + 2));
        if (!head.contains(QStringLiteral("\r\nTo: %1\r\n").arg(email)))
            continue;
        static const QRegularExpression langLine(QStringLiteral("Content-Language: (\\w+)"));
        found.head = head;
        found.text = QString::fromUtf8(raw.mid(split + 4));
        // language is empty when the head has no Content-Language line.
        found.language = langLine.match(head).captured(1);
    }
    return found;
}

// The order matters: request the code and expect 204, read it from the outbox, then register and
// expect 201. The code is read right after the 204, so the mail must already be in the outbox by
// then.
void ServerFixture::registerAccount(Caller& caller, const QString& email, const QString& password) {
    const Reply sent = sendJson("POST", QStringLiteral("/api/auth/send-verification-code"), caller,
                                {{"email", email}, {"lang", "en"}});
    if (sent.status != 204)
        qFatal("send code failed: %d %s", sent.status, sent.body.constData());
    const Reply registered = sendJson("POST", QStringLiteral("/api/auth/register"), caller,
                                      {{"email", email},
                                       {"password", password},
                                       {"verificationCode", lastCode(email)},
                                       {"turnstileToken", ""}});
    if (registered.status != 201)
        qFatal("register failed: %d %s", registered.status, registered.body.constData());
    caller.token = registered.object().value(QStringLiteral("token")).toString();
}

// On a SQLite run m_postgres is null, so the fixture falls back to a SQLite file in its own
// temporary folder.
std::unique_ptr<ServerFixture> ServerTestCase::makeServer(plodwise::server::ServerOptions options) {
    return std::make_unique<ServerFixture>(std::move(options), m_postgres.get());
}

// Only the exact value "postgres" selects the cluster. If the cluster fails to start, QSKIP skips
// the whole test case before any server is made.
void ServerTestCase::initTestCase() {
    if (qEnvironmentVariable("PLODWISE_TEST_BACKEND") == QLatin1String("postgres")) {
        m_postgres = PostgresCluster::start();
        // A skip; under CI the test runner fails it.
        if (!m_postgres)
            QSKIP("PostgreSQL is not installed");
    }
    m_server = makeServer(ServerFixture::testOptions());
}

// The server goes first, because its database lives inside the cluster that is torn down next.
void ServerTestCase::cleanupTestCase() {
    m_server.reset();
    m_postgres.reset();
}

} // namespace testing
