// An update end to end on this machine: a copy of the program installed in a temporary folder,
// a newer release published with scripts/release and served by plodwise-server --releases, the
// installed program driven through its update dialog; the helper replaces the files and starts
// the new version. A tampered release changes nothing.
#include "server_process.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <unistd.h>

namespace {

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file of a folder with a hash of its contents and its rights.
QMap<QString, QByteArray> snapshot(const QString& dir) {
    QMap<QString, QByteArray> files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(dir).relativeFilePath(path),
                     QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256).toHex() +
                         ' ' + QByteArray::number(int(QFile::permissions(path)), 16));
    }
    return files;
}

bool processGone(qint64 pid) {
    return pid > 0 && ::kill(pid_t(pid), 0) != 0;
}

// A home of its own for the installed program (folders, temporary folder, session), the key
// pair, the release folder and the server that serves it.
struct Installation {
    QTemporaryDir root;
    ServerProcess server{QStringLiteral(PLODWISE_SERVER)};
    QString install, releases, key, publicKey, report, tmp;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    QString path(const QString& name) const { return root.filePath(name); }
    QString workFolder() const {
        return QDir(tmp).filePath(QStringLiteral("plodwise-update-%1").arg(::geteuid()));
    }

    // Runs a command to its end; its output goes to the test log.
    static bool run(const QString& program, const QStringList& args, QString* out = nullptr) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(program, args);
        if (!p.waitForFinished(180000) || p.exitStatus() != QProcess::NormalExit ||
            p.exitCode() != 0) {
            qWarning("%s failed: %s", qPrintable(program), p.readAllStandardOutput().constData());
            return false;
        }
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        return true;
    }

    void setUp() {
        install = path("install");
        releases = path("releases");
        tmp = path("tmp");
        report = path("report.txt");
        for (const QString& dir :
             {install, releases, tmp, path("config"), path("data"), path("cache"), path("runtime")})
            QVERIFY(QDir().mkpath(dir));
        QFile::setPermissions(path("runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert("XDG_CONFIG_HOME", path("config"));
        env.insert("XDG_DATA_HOME", path("data"));
        env.insert("XDG_CACHE_HOME", path("cache"));
        env.insert("XDG_RUNTIME_DIR", path("runtime"));
        env.insert("TMPDIR", tmp);
        env.insert("PLODWISE_E2E_REPORT", report);
        env.remove("APPDATA");

        // The publisher's keys, made the way a publisher makes them.
        key = path("publisher.key");
        QVERIFY(run(QStringLiteral(RELEASE_SCRIPT), {"keygen", key, "--signer", PLODWISE_SIGN},
                    &publicKey));
        QCOMPARE(publicKey.size(), 64);
        QCOMPARE(readFile(key + ".pub").trimmed(), publicKey.toLatin1());

        // The installed copy: the program and its deployment settings.
        QVERIFY(QFile::copy(UPDATE_DRIVER, install + "/plodwise"));
        QJsonObject settings{
            {"apiBaseUrl", server.baseUrl().toString()},
            {"updateManifestUrl",
             QStringLiteral("http://127.0.0.1:%1/updates/manifest.json").arg(server.port())},
            {"publisherKey", publicKey},
        };
        QFile json(install + "/plodwise.json");
        QVERIFY(json.open(QIODevice::WriteOnly));
        json.write(QJsonDocument(settings).toJson());
        json.close();

        // A newer version of the same program, published and served.
        QVERIFY(
            run(QStringLiteral(RELEASE_SCRIPT),
                {"publish", "--key", key, "--out", releases, "--version", NEXT_VERSION, "--notes",
                 "Faster sync.", "--program", UPDATE_DRIVER_NEXT, "--signer", PLODWISE_SIGN}));
        server.setExtraArguments({"--releases", releases});
        QVERIFY(server.start());
    }

    // Starts the installed program and has it update itself; its exit code.
    int runUpdate() {
        QProcess program;
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.setWorkingDirectory(install);
        program.start(install + "/plodwise", {"--drive-update"});
        if (!program.waitForFinished(120000))
            return -1;
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -2;
    }

    QStringList reportLines() const {
        return QString::fromUtf8(readFile(report)).split('\n', Qt::SkipEmptyParts);
    }
};

} // namespace

class EndToEndUpdateTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (QStandardPaths::findExecutable("zip").isEmpty() ||
            QStandardPaths::findExecutable("unzip").isEmpty())
            QSKIP("zip and unzip are needed (scripts/bootstrap installs them)");
    }

    void aSignedReleaseReplacesTheInstalledProgramWhichStartsAgain() {
        Installation inst;
        inst.setUp();
        const QByteArray settingsBefore = readFile(inst.install + "/plodwise.json");

        QCOMPARE(inst.runUpdate(), 0);
        // The helper starts the new version once the old one has ended.
        QVERIFY(QTest::qWaitFor([&] { return inst.reportLines().size() >= 2; }, 60000));
        const QStringList lines = inst.reportLines();
        QVERIFY2(lines[0].startsWith(QStringLiteral("started %1 ").arg(CURRENT_VERSION)),
                 qPrintable(lines.join(" | ")));
        QVERIFY2(lines[1].startsWith(QStringLiteral("started %1 ").arg(NEXT_VERSION)),
                 qPrintable(lines.join(" | ")));
        const qint64 oldPid = lines[0].section(' ', 2).toLongLong();
        const qint64 newPid = lines[1].section(' ', 2).toLongLong();
        QVERIFY(newPid != oldPid);
        QVERIFY(QTest::qWaitFor([&] { return processGone(newPid); }, 30000));

        QCOMPARE(readFile(inst.install + "/plodwise"), readFile(UPDATE_DRIVER_NEXT));
        QVERIFY(QFileInfo(inst.install + "/plodwise").isExecutable());
        QCOMPARE(readFile(inst.install + "/plodwise.json"), settingsBefore);

        // The helper's log tells each step; it cleaned up after itself.
        const QString work = inst.workFolder();
        QVERIFY(QTest::qWaitFor(
            [&] { return readFile(work + "/plodwise_update.log").contains("[done]"); }, 10000));
        const QString log = QString::fromUtf8(readFile(work + "/plodwise_update.log"));
        QVERIFY2(log.startsWith(QStringLiteral("[start] pid=%1\n").arg(oldPid)), qPrintable(log));
        QVERIFY2(log.contains("[copy-rc] 0\n"), qPrintable(log));
        QVERIFY(!QFile::exists(work + "/plodwise_update.sh"));
        QVERIFY(!QFile::exists(work + "/plodwise_update_extract"));
        QVERIFY(!QFile::exists(work + QStringLiteral("/Plodwise-%1-update.zip").arg(NEXT_VERSION)));
    }

    void aTamperedReleaseIsRefusedAndChangesNothing() {
        Installation inst;
        inst.setUp();
        // Someone changes one byte of the published archive.
        const QString archive =
            inst.releases + QStringLiteral("/Plodwise-%1-update.zip").arg(NEXT_VERSION);
        QFile file(archive);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x20);
        QVERIFY(file.seek(0));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();
        const auto before = snapshot(inst.install);

        QCOMPARE(inst.runUpdate(), 3);
        const QStringList lines = inst.reportLines();
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].startsWith(QStringLiteral("started %1 ").arg(CURRENT_VERSION)));
        QCOMPARE(lines[1], QStringLiteral("failed The download failed. Please try again."));
        QCOMPARE(snapshot(inst.install), before);
        // Nothing was handed over, and the refused download is gone.
        QVERIFY(!QFile::exists(inst.workFolder() + "/plodwise_update.sh"));
        QVERIFY(!QFile::exists(inst.workFolder() + "/plodwise_update.log"));
        QVERIFY(!QFile::exists(inst.workFolder() +
                               QStringLiteral("/Plodwise-%1-update.zip").arg(NEXT_VERSION)));
    }
};

QTEST_GUILESS_MAIN(EndToEndUpdateTest)
#include "tst_e2e_update.moc"
