// The server's configuration file (/etc/plodwise/server.conf for its service): the command
// line's options, one "name = value" a line; the command line wins over the file.
#include "config_file.h"
#include "options.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace plodwise::server;

namespace {

// Writes `text` as UTF-8 to server.conf in the temporary folder, truncating any earlier content,
// and returns its path; the file lasts only as long as `dir`.
QString writeFile(const QTemporaryDir& dir, const QString& text) {
    const QString path = dir.filePath(QStringLiteral("server.conf"));
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text.toUtf8());
    return path;
}

} // namespace

// Tests how configArguments turns file text into arguments, which lines it refuses, and how
// parseCommandLine merges a --config file with the real command line.
class TstServerConfig : public QObject {
    Q_OBJECT

private slots:
    void linesBecomeOptions_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("arguments");
        // Each row pairs file text with the exact arguments expected; comment, blank and
        // whitespace-only lines yield nothing, so this text gives one argument.
        QTest::newRow("comments and blank lines")
            << "# a comment\n\n   \nlisten = 127.0.0.1:9000\n  # indented comment\n"
            << QStringList{"--listen=127.0.0.1:9000"};
        // Spaces around the sign and after the value are dropped: "time-zone   =   Europe/Berlin
        // " becomes "--time-zone=Europe/Berlin".
        QTest::newRow("spaces around the sign, none needed")
            << "listen=127.0.0.1:1\ntime-zone   =   Europe/Berlin  \n"
            << QStringList{"--listen=127.0.0.1:1", "--time-zone=Europe/Berlin"};
        // The quotes go but the spaces between them stay, so the value keeps its leading and
        // trailing space.
        QTest::newRow("quotes keep the spaces inside") << "smtp-from = \" a b \"\n"
                                                       << QStringList{"--smtp-from= a b "};
        // A value that starts with a dash is a value, not another option.
        QTest::newRow("a dash in the value") << "desktop-key = -x\n"
                                             << QStringList{"--desktop-key=-x"};
        // A name with a sign and nothing after it still yields an argument, with an empty value.
        QTest::newRow("an empty value") << "desktop-key =\n" << QStringList{"--desktop-key="};
        // Repeated names are not merged: each line gives its own argument, in file order.
        QTest::newRow("repeated") << "trusted-proxy = 10.0.0.1\ntrusted-proxy = 10.0.0.2\n"
                                  << QStringList{"--trusted-proxy=10.0.0.1",
                                                 "--trusted-proxy=10.0.0.2"};
        // The carriage return before the newline does not become part of the value.
        QTest::newRow("windows line ends") << "listen = 127.0.0.1:2\r\n"
                                           << QStringList{"--listen=127.0.0.1:2"};
    }
    // When the result is empty the error text becomes the failure message, so a refused row shows
    // why.
    void linesBecomeOptions() {
        QFETCH(QString, text);
        QFETCH(QStringList, arguments);
        QString error;
        const auto read = configArguments(text, &error);
        QVERIFY2(read, qPrintable(error));
        QCOMPARE(*read, arguments);
    }

    void aBadLineIsRefusedWithItsNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("where");
        QTest::newRow("no sign") << "listen 127.0.0.1:1\n"
                                 << "line 1";
        // Names are written without their dashes; a line with "--listen" is refused, not stripped.
        QTest::newRow("dashes kept") << "\n--listen = 1\n"
                                     << "line 2";
        // Names are matched case-sensitively, so "Listen" is refused.
        QTest::newRow("upper case") << "Listen = 1\n"
                                    << "line 1";
        // No file names another file, and help or version would end the service at start.
        QTest::newRow("config") << "config = /etc/passwd\n"
                                << "line 1";
        QTest::newRow("help") << "help = yes\n"
                              << "line 1";
        QTest::newRow("version") << "version = 1\n"
                                 << "line 1";
    }
    void aBadLineIsRefusedWithItsNumber() {
        QFETCH(QString, text);
        QFETCH(QString, where);
        QString error;
        QVERIFY(!configArguments(text, &error));
        QVERIFY2(error.startsWith(where), qPrintable(error));
    }

    // Through the server's own command line: the file sets what the command line leaves,
    // the command line wins where both say, and a repeatable option takes both.
    void theCommandLineWinsOverTheFile() {
        // The file sets listen, database and one trusted proxy; the command line below gives
        // another listen and a second trusted proxy.
        QTemporaryDir dir;
        const QString conf = writeFile(dir, QStringLiteral("listen = 127.0.0.1:9100\n"
                                                           "database = /srv/p.sqlite3\n"
                                                           "trusted-proxy = 10.0.0.1\n"));
        int exitCode = -1;
        const auto options = parseCommandLine({"plodwise-server", "--listen", "127.0.0.1:9200",
                                               "--config", conf, "--trusted-proxy", "10.0.0.2"},
                                              &exitCode);
        QVERIFY(options);
        // The command line's port 9200 beats the file's 9100 even though --listen comes before
        // --config on it.
        QCOMPARE(options->port, quint16(9200));
        QCOMPARE(options->database, QStringLiteral("/srv/p.sqlite3"));
        QCOMPARE(options->trustedProxies.size(), 2);

        // The "--config=path" form works as well, and with nothing else given the file's port 9100
        // is used.
        const auto fromFile = parseCommandLine({"plodwise-server", "--config=" + conf}, &exitCode);
        QVERIFY(fromFile);
        QCOMPARE(fromFile->port, quint16(9100));
    }

    // An empty text means no file is written, so --config names a path that does not exist.
    void anUnreadableOrUnknownConfigurationStopsTheServer_data() {
        QTest::addColumn<QString>("text"); // empty: no file at all
        QTest::newRow("missing file") << QString();
        QTest::newRow("unknown option") << QStringLiteral("listne = 127.0.0.1:1\n");
        // The line is well formed but its value is no address and port, so the refusal comes from
        // checking the value.
        QTest::newRow("bad value") << QStringLiteral("listen = nowhere\n");
    }
    void anUnreadableOrUnknownConfigurationStopsTheServer() {
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString conf =
            text.isEmpty() ? dir.filePath(QStringLiteral("absent.conf")) : writeFile(dir, text);
        // Starting at 0 makes the comparison below show that parseCommandLine set the code to 2.
        int exitCode = 0;
        QVERIFY(!parseCommandLine({"plodwise-server", "--config", conf}, &exitCode));
        QCOMPARE(exitCode, 2);
    }
};

QTEST_GUILESS_MAIN(TstServerConfig)
#include "tst_server_config.moc"
