// plodwise-server --releases: a release folder served read-only under /updates/, and nothing
// beside it.
#include "options.h"
#include "server_fixture.h"

#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QtTest>

using namespace testing;

namespace {

// A failed open is recorded as a test failure by QVERIFY and returns from this helper without
// writing, so the setup that called it carries on with the file absent.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The status line of the answer to one request sent exactly as written, so that no client
// library tidies the path first.
QByteArray rawStatus(quint16 port, const QByteArray& target, const QByteArray& method = "GET") {
    // A plain socket is used so that targets such as "/updates/../secret" or "..%2f" reach the
    // server byte for byte; an empty result means the connection failed, "no answer" means no
    // status line came within 5 s.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return {};
    socket.write(method + " " + target +
                 " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    const bool answered = QTest::qWaitFor(
        [&] {
            answer += socket.readAll();
            // Only the first line matters, so reading stops at the first CRLF; e.g. "HTTP/1.1 200
            // OK\r\nContent-Type..." yields "HTTP/1.1 200 OK".
            return answer.contains("\r\n");
        },
        5000);
    return answered ? answer.left(answer.indexOf("\r\n")) : QByteArray("no answer");
}

} // namespace

// All rows share one server and one folder tree built once in initTestCase: m_root holds the
// releases folder plus a "secret" file one level above it that the release routes must never
// expose.
class ServerReleasesTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    QString m_releases;
    // Created in initTestCase and destroyed in cleanupTestCase, so it outlives every test function
    // in between.
    std::unique_ptr<ServerFixture> m_server;

private slots:
    void initTestCase() {
        m_releases = m_root.filePath("releases");
        // mkpath creates "releases" and its "sub" folder in one call.
        QVERIFY(QDir().mkpath(m_releases + "/sub"));
        writeFile(m_releases + "/manifest.json", R"({"version":"2.0.0","url":"a.zip"})");
        // The length is given because the bytes contain a NUL, where a plain C-string constructor
        // would stop; the NUL and 0xff also make the body comparison catch any text conversion.
        writeFile(m_releases + "/Plodwise-2.0.0-update.zip", QByteArray("PK\x03\x04\x00\xff", 6));
        writeFile(m_releases + "/Plodwise-2.0.0-update.zip.sig", QByteArray(64, '\x01'));
        // The hidden file, the nested file, the outside file and the link below exist only to be
        // asked for in nothingElseCanBeReached, each of which must be refused.
        writeFile(m_releases + "/.hidden", "hidden");
        writeFile(m_releases + "/sub/inner", "inner");
        writeFile(m_root.filePath("secret"), "secret");
        // A symbolic link inside the folder whose target lies outside it, so serving by name alone
        // would leak "secret".
        QVERIFY(QFile::link(m_root.filePath("secret"), m_releases + "/escape"));
        auto options = ServerFixture::testOptions();
        options.releasesDir = m_releases;
        m_server = std::make_unique<ServerFixture>(options, nullptr);
    }

    void cleanupTestCase() { m_server.reset(); }

    void releaseFilesAreServedAsTheyAre_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("type");
        QTest::newRow("manifest") << "manifest.json" << QByteArray("application/json");
        QTest::newRow("archive") << "Plodwise-2.0.0-update.zip" << QByteArray("application/zip");
        QTest::newRow("signature")
            << "Plodwise-2.0.0-update.zip.sig" << QByteArray("application/octet-stream");
    }
    // Each row checks three things: the body equals the file on disk byte for byte, Content-Type
    // follows the extension, and a raw HEAD request is also accepted with 200.
    void releaseFilesAreServedAsTheyAre() {
        QFETCH(QString, name);
        QFETCH(QByteArray, type);
        QFile file(m_releases + "/" + name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // No desktop headers needed: the updater sends none.
        const Reply reply = m_server->send(
            "GET", "/updates/" + name, Caller(), std::nullopt,
            {{"X-Plodwise-Client", QByteArray()}, {"X-Plodwise-Desktop-Key", QByteArray()}});
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.body, file.readAll());
        QCOMPARE(reply.header("Content-Type"), type);
        QCOMPARE(rawStatus(m_server->port(), "/updates/" + name.toLatin1(), "HEAD"),
                 QByteArray("HTTP/1.1 200 OK"));
    }

    // Every target is sent raw through rawStatus, so dots, escaped slashes, doubled slashes and
    // backslashes arrive exactly as listed rather than normalised by a client.
    void nothingElseCanBeReached_data() {
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("missing") << QByteArray("/updates/nothing.zip");
        QTest::newRow("climbing") << QByteArray("/updates/../secret");
        QTest::newRow("escaped climbing") << QByteArray("/updates/..%2fsecret");
        QTest::newRow("escaped dots") << QByteArray("/updates/%2e%2e/secret");
        QTest::newRow("absolute") << QByteArray("/updates//etc/passwd");
        QTest::newRow("subfolder") << QByteArray("/updates/sub/inner");
        QTest::newRow("the folder") << QByteArray("/updates/sub");
        QTest::newRow("the root") << QByteArray("/updates/");
        QTest::newRow("hidden file") << QByteArray("/updates/.hidden");
        QTest::newRow("link out of the folder") << QByteArray("/updates/escape");
        QTest::newRow("backslash") << QByteArray("/updates/..\\secret");
    }
    void nothingElseCanBeReached() {
        QFETCH(QByteArray, target);
        const QByteArray status = rawStatus(m_server->port(), target);
        // The status line is the failure message, so a failing row shows what the server said; an
        // empty line or "no answer" also fails here.
        QVERIFY2(status.startsWith("HTTP/1.1 4"), status.constData());
        QVERIFY2(!status.startsWith("HTTP/1.1 2"), status.constData());
    }

    void releaseFilesCannotBeChanged() {
        // PUT, POST and DELETE must each be refused with 405 on an existing release file; the file
        // contents are then read back to show none of them changed it.
        for (const QByteArray method : {"PUT", "POST", "DELETE"})
            QCOMPARE(
                m_server->send(method, "/updates/manifest.json", Caller(), QByteArray("{}")).status,
                405);
        QFile file(m_releases + "/manifest.json");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray(R"({"version":"2.0.0","url":"a.zip"})"));
    }

    void withoutTheOptionThereAreNoReleases() {
        // Default test options set no releasesDir, so the same path that the shared server serves
        // must give 404 here.
        ServerFixture plain(ServerFixture::testOptions(), nullptr);
        QCOMPARE(plain.get("/updates/manifest.json", Caller()).status, 404);
    }

    void theOptionNeedsAFolder() {
        int exitCode = -1;
        // A folder that does not exist makes parsing fail with a non-zero exit code; an existing
        // folder is accepted and its path kept unchanged in releasesDir.
        QVERIFY(!plodwise::server::parseCommandLine(
            {"plodwise-server", "--releases", m_root.filePath("none")}, &exitCode));
        QVERIFY(exitCode != 0);
        const auto options = plodwise::server::parseCommandLine(
            {"plodwise-server", "--releases", m_releases}, &exitCode);
        QVERIFY(options);
        QCOMPARE(options->releasesDir, m_releases);
    }
};

QTEST_GUILESS_MAIN(ServerReleasesTest)
#include "tst_server_releases.moc"
