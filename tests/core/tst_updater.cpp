// The update service's rules: version order, the manifest, file names, the owner-only folder,
// signatures and the helper scripts.
#include "updater/private_folder.h"
#include "updater/signature.h"
#include "updater/update_rules.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace plodwise;

namespace {

// Parses text as a JSON object; text that isn't an object gives an empty one.
QJsonObject json(const char* text) {
    return QJsonDocument::fromJson(text).object();
}

// QVERIFY and QCOMPARE return from this helper only, not from the calling test, so a failed write
// is recorded but the test carries on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Gives empty bytes for a file that can't be opened, so a missing file compares unequal to any
// nonempty expected content.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class UpdaterRulesTest : public QObject {
    Q_OBJECT

private slots:
    // As the rows show, versions compare part by part as numbers after an optional leading v or V.
    // A missing part counts as 0, anything after + is ignored, and a part with no digits reads as
    // 0.
    void isNewerComparesNumberByNumber_data() {
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("newer");
        QTest::newRow("1.10.0 > 1.9.9") << "1.10.0"
                                        << "1.9.9" << true;
        QTest::newRow("1.9.9 < 1.10.0") << "1.9.9"
                                        << "1.10.0" << false;
        QTest::newRow("1.10 > 1.9") << "1.10"
                                    << "1.9" << true;
        // 1.2 and 1.2.0 are equal in both directions, so neither is newer.
        QTest::newRow("1.2 = 1.2.0") << "1.2"
                                     << "1.2.0" << false;
        QTest::newRow("1.2.0 = 1.2") << "1.2.0"
                                     << "1.2" << false;
        QTest::newRow("1.2.1 > 1.2") << "1.2.1"
                                     << "1.2" << true;
        QTest::newRow("equal") << "0.1.0"
                               << "0.1.0" << false;
        // Only the part before + counts: 1.2.3+45 equals 1.2.3+44, but 1.2.4+1 beats 1.2.3+99.
        QTest::newRow("build part ignored") << "1.2.3+45"
                                            << "1.2.3+44" << false;
        QTest::newRow("build part ignored, core newer") << "1.2.4+1"
                                                        << "1.2.3+99" << true;
        QTest::newRow("leading v") << "v2"
                                   << "1.9" << true;
        QTest::newRow("v on both") << "v1.2"
                                   << "V1.2" << false;
        // A pre-release tag keeps only its digits: "3-beta2" reads as 32.
        QTest::newRow("pre-release digits") << "1.2.3-beta2"
                                            << "1.2.31" << true;
        // -rc has no digits to add, so 1.2.3-rc equals 1.2.3 and is not newer.
        QTest::newRow("pre-release without digits") << "1.2.3-rc"
                                                    << "1.2.3" << false;
        // A part with no digits is 0, so 1.x equals 1.0, and abc is below 0.0.1.
        QTest::newRow("garbage part is 0") << "1.x"
                                           << "1.0" << false;
        QTest::newRow("garbage against 0.0.1") << "abc"
                                               << "0.0.1" << false;
        // An empty current version counts as all zeros: any nonzero candidate is newer, but 0.0 is
        // not.
        QTest::newRow("anything against empty") << "0.0.1"
                                                << "" << true;
        QTest::newRow("zero against empty") << "0.0"
                                            << "" << false;
        QTest::newRow("empty against anything") << ""
                                                << "0.1" << false;
        // Leading zeros drop out, so 010 is 10 and beats 9.
        QTest::newRow("leading zeros") << "1.010"
                                       << "1.9" << true;
        // Longer than any integer type: still ordered, never overflowing.
        QTest::newRow("huge parts") << "1.99999999999999999999999"
                                    << "1.99999999999999999999998" << true;
        // A 20-digit part, too long for 64 bits, still outranks 1.
        QTest::newRow("huge against small") << "99999999999999999999"
                                            << "1" << true;
    }
    void isNewerComparesNumberByNumber() {
        QFETCH(QString, candidate);
        QFETCH(QString, current);
        QFETCH(bool, newer);
        QCOMPARE(update::isNewer(candidate, current), newer);
    }

    // Each member is read as text whatever its JSON type: a number as its decimal form, a boolean
    // as true or false, null or a missing member as empty. Unknown members such as pub_date, size
    // and extra are ignored.
    void manifestMembersAreReadAsText_data() {
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<QStringList>("expected"); // version, notes, url, installer, manual
        QTest::newRow("all strings")
            << QByteArray("{\"version\":\"1.4.0\",\"notes\":\"Fixes\",\"url\":\"https://x/a.zip\","
                          "\"installer_url\":\"https://x/s.exe\",\"manual_url\":\"https://x/dl\","
                          "\"pub_date\":\"2026-01-01\",\"size\":123,\"extra\":true}")
            << QStringList{"1.4.0", "Fixes", "https://x/a.zip", "https://x/s.exe", "https://x/dl"};
        QTest::newRow("number version")
            << QByteArray("{\"version\":2,\"url\":\"u\"}") << QStringList{"2", "", "u", "", ""};
        // A fractional number comes out as 1.5, not rounded to an integer.
        QTest::newRow("fractional version")
            << QByteArray("{\"version\":1.5}") << QStringList{"1.5", "", "", "", ""};
        QTest::newRow("null and missing")
            << QByteArray("{\"version\":null,\"notes\":null}") << QStringList{"", "", "", "", ""};
        QTest::newRow("boolean") << QByteArray("{\"version\":\"1\",\"notes\":false}")
                                 << QStringList{"1", "false", "", "", ""};
    }
    void manifestMembersAreReadAsText() {
        QFETCH(QByteArray, manifest);
        QFETCH(QStringList, expected);
        const UpdateInfo info = UpdateInfo::fromJson(QJsonDocument::fromJson(manifest).object());
        QCOMPARE(
            (QStringList{info.version, info.notes, info.url, info.installerUrl, info.manualUrl}),
            expected);
    }

    // manualDownloadUrl prefers manual_url, then installer_url, then the given site. Each member
    // is cleared in turn to reach the next choice.
    void manualDownloadFallsBackToInstallerThenWebSite() {
        const QUrl site("https://plodwise.example/");
        UpdateInfo info = UpdateInfo::fromJson(json("{\"version\":\"2\",\"installer_url\":\"https:/"
                                                    "/x/s.exe\",\"manual_url\":\"https://x/m\"}"));
        QCOMPARE(info.manualDownloadUrl(site), QUrl("https://x/m"));
        info.manualUrl.clear();
        QCOMPARE(info.manualDownloadUrl(site), QUrl("https://x/s.exe"));
        info.installerUrl.clear();
        QCOMPARE(info.manualDownloadUrl(site), site);
    }

    // Windows runs the installer when there is one; here only the archive can be applied.
    void downloadTargetPicksWhatThePlatformCanRun_data() {
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<bool>("installerRuns");
        QTest::addColumn<QString>("url"); // empty: nothing to download
        QTest::addColumn<QString>("file");
        // Relative URLs are enough, since only which one is chosen and the file name are checked.
        const QByteArray both(
            "{\"version\":\"1.2\",\"url\":\"a.zip\",\"installer_url\":\"s.exe\"}");
        const QByteArray onlyUrl("{\"version\":\"1.2\",\"url\":\"a.zip\"}");
        const QByteArray onlyInstaller("{\"version\":\"1.2\",\"installer_url\":\"s.exe\"}");
        QTest::newRow("both, installer runs") << both << true << "s.exe"
                                              << "Plodwise-Setup-1.2.exe";
        // The file name comes from the version, not the URL: version 1.2 with the archive gives
        // Plodwise-1.2-update.zip.
        QTest::newRow("both, here") << both << false << "a.zip"
                                    << "Plodwise-1.2-update.zip";
        QTest::newRow("only url, installer runs") << onlyUrl << true << "a.zip"
                                                  << "Plodwise-1.2-update.zip";
        QTest::newRow("only installer, installer runs") << onlyInstaller << true << "s.exe"
                                                        << "Plodwise-Setup-1.2.exe";
        // Only an installer, on a platform that can't run it, leaves nothing to download:
        // downloadTarget returns no value.
        QTest::newRow("only installer, here") << onlyInstaller << false << ""
                                              << "";
    }
    void downloadTargetPicksWhatThePlatformCanRun() {
        QFETCH(QByteArray, manifest);
        QFETCH(bool, installerRuns);
        QFETCH(QString, url);
        QFETCH(QString, file);
        const auto target = update::downloadTarget(
            UpdateInfo::fromJson(QJsonDocument::fromJson(manifest).object()), installerRuns);
        // A row with an empty url expects no target at all.
        QCOMPARE(target.has_value(), !url.isEmpty());
        if (target) {
            QCOMPARE(target->url, url);
            QCOMPARE(target->fileName, file);
            // installer is set exactly when the chosen URL is the .exe one.
            QCOMPARE(target->installer, url.endsWith(".exe"));
        }
    }

    // The rows show each character other than ASCII letters, digits, '.', '-' and '_' turned into
    // one '_', in both the archive and the installer name.
    void safeVersionsMakeSafeFileNames_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("installer");
        QTest::newRow("plain") << "1.2.3-rc_1"
                               << "Plodwise-1.2.3-rc_1-update.zip"
                               << "Plodwise-Setup-1.2.3-rc_1.exe";
        QTest::newRow("space and slash") << "1.2 beta/2"
                                         << "Plodwise-1.2_beta_2-update.zip"
                                         << "Plodwise-Setup-1.2_beta_2.exe";
        // Dots stay but slashes don't, so ../../x becomes a single name inside the download
        // folder.
        QTest::newRow("path climbing") << "../../x"
                                       << "Plodwise-.._.._x-update.zip"
                                       << "Plodwise-Setup-.._.._x.exe";
        // é, $ and ( each become one underscore, so 2é$(x) turns into 2___x_.
        QTest::newRow("non-ASCII and shell") << "2é$(x)"
                                             << "Plodwise-2___x_-update.zip"
                                             << "Plodwise-Setup-2___x_.exe";
    }
    void safeVersionsMakeSafeFileNames() {
        QFETCH(QString, version);
        QFETCH(QString, archive);
        QFETCH(QString, installer);
        QCOMPARE(update::archiveFileName(version), archive);
        QCOMPARE(update::installerFileName(version), installer);
    }

    // Both go through cmd.exe /c start with an empty window title and /min, so cmd returns at once
    // instead of waiting for the program. The installer also gets its silent-run switches and
    // /UPDATED.
    void installerAndScriptStartMinimisedWithoutWaiting() {
        const update::Command installer = update::installerCommand("C:\\T\\Plodwise-Setup-2.exe");
        QCOMPARE(installer.program, QStringLiteral("cmd.exe"));
        QCOMPARE(installer.arguments,
                 (QStringList{"/c", "start", "", "/min", "C:\\T\\Plodwise-Setup-2.exe",
                              "/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/UPDATED"}));
        const update::Command script = update::batchScriptCommand("C:\\T\\plodwise_update.bat");
        QCOMPARE(script.arguments,
                 (QStringList{"/c", "start", "", "/min", "C:\\T\\plodwise_update.bat"}));
    }

    // The script is compared line by line, with CRLF endings checked as well.
    void helperBatIsTheExactScript() {
        const QString text = update::helperBat(
            "Plodwise.exe", "C:\\T\\plodwise_update_extract", "C:\\Program Files\\Plodwise",
            "C:\\T\\plodwise_update.log", 4242, "C:\\T\\Plodwise-2.0-update.zip");
        // In order: log the start with the pid; poll tasklist once a second, up to 60 tries, until
        // that pid is gone; wait one more second; empty the extract folder and refill it with
        // Expand-Archive. Then robocopy copies it over the install folder, retrying a failed file
        // up to 8 times a second apart, and its exit code is logged. Last, the program starts
        // again, and the archive, the extract folder and the script itself (%~f0) are deleted.
        const QStringList expected{
            "@echo off",
            "setlocal enableextensions",
            "echo [start] pid=4242 > \"C:\\T\\plodwise_update.log\"",
            "set tries=0",
            ":waitloop",
            "tasklist /FI \"PID eq 4242\" 2>nul | findstr /C:\"4242\" >nul",
            "if errorlevel 1 goto afterwait",
            "set /a tries+=1",
            "if %tries% geq 60 goto afterwait",
            "timeout /t 1 /nobreak >nul",
            "goto waitloop",
            ":afterwait",
            "echo [extract] waited=%tries%s >> \"C:\\T\\plodwise_update.log\"",
            "timeout /t 1 /nobreak >nul",
            "if exist \"C:\\T\\plodwise_update_extract\" rmdir /S /Q "
            "\"C:\\T\\plodwise_update_extract\"",
            "powershell -NoProfile -ExecutionPolicy Bypass -Command \"Expand-Archive -LiteralPath "
            "'C:\\T\\Plodwise-2.0-update.zip' -DestinationPath 'C:\\T\\plodwise_update_extract' "
            "-Force\" >> \"C:\\T\\plodwise_update.log\" 2>&1",
            "echo [copy] >> \"C:\\T\\plodwise_update.log\"",
            "robocopy \"C:\\T\\plodwise_update_extract\" \"C:\\Program Files\\Plodwise\" /E /R:8 "
            "/W:1 /NFL /NDL /NJH /NJS /NC /NS >> \"C:\\T\\plodwise_update.log\" 2>&1",
            "echo [copy-rc] %errorlevel% >> \"C:\\T\\plodwise_update.log\"",
            "start \"\" \"C:\\Program Files\\Plodwise\\Plodwise.exe\"",
            "del \"C:\\T\\Plodwise-2.0-update.zip\" >nul 2>&1",
            "rmdir /S /Q \"C:\\T\\plodwise_update_extract\" >nul 2>&1",
            "echo [done] >> \"C:\\T\\plodwise_update.log\"",
            "del \"%~f0\" >nul 2>&1",
        };
        QVERIFY(text.endsWith("\r\n"));
        // chopped(2) drops the final CRLF, so split gives no empty trailing entry.
        const QStringList lines = text.chopped(2).split("\r\n");
        // Checking the count first means a missing or extra line fails here, and the loop below
        // never indexes past either list.
        QCOMPARE(lines.size(), 24);
        for (int i = 0; i < 24; ++i)
            QCOMPARE(lines[i], expected[i]);
        // Once every CRLF pair is removed, no LF may remain, so each line break is a full CRLF.
        QVERIFY(!QString(text).remove("\r\n").contains(QLatin1Char('\n'))); // no bare LF
    }

    // The quoted text goes through a real /bin/sh, and printf %s must print it back unchanged.
    // Quotes, $( ), backticks, backslash, ; and * must all stay literal.
    void shellQuoteKeepsEveryCharacterLiteral() {
        const QString nasty = QStringLiteral("a b'c\"$(touch x)`y`\\;*");
        QProcess sh;
        sh.start("/bin/sh", {"-c", "printf %s " + update::shellQuote(nasty)});
        QVERIFY(sh.waitForFinished(5000));
        QCOMPARE(QString::fromUtf8(sh.readAllStandardOutput()), nasty);
    }

    // The POSIX helper run for real: it waits for the program, copies the archive's files over
    // an installation folder whose name needs quoting, starts the program again, logs each step
    // and removes the archive, the unpacked files and itself.
    void helperShReplacesTheFilesAndRestarts() {
        // zip builds the test archive here, and unzip is required as well. Without them the test
        // is skipped, not failed.
        if (QStandardPaths::findExecutable("zip").isEmpty() ||
            QStandardPaths::findExecutable("unzip").isEmpty())
            QSKIP("zip and unzip are needed (scripts/bootstrap installs them)");
        QTemporaryDir tmp;
        const QString work = tmp.filePath("work");
        // The space, apostrophe and $HOME in the install folder's name break the helper unless
        // every path it uses is quoted.
        const QString install = tmp.filePath("inst all's $HOME");
        QVERIFY(QDir().mkpath(work));
        QVERIFY(QDir().mkpath(install + "/lib"));
        writeFile(install + "/prog", "#!/bin/sh\necho old > \"$(dirname \"$0\")/ran\"\n");
        // The installed prog is not executable and writes "old", while the new one is executable
        // and writes "new". A "ran" file holding new\n therefore shows that the copied file, mode
        // included, is the one started.
        QFile::setPermissions(install + "/prog", QFile::ReadOwner | QFile::WriteOwner);
        writeFile(install + "/lib/data", "old data");
        // kept exists only in the install folder and must survive, because files absent from the
        // archive are left in place.
        writeFile(install + "/kept", "kept");
        const QString staging = tmp.filePath("staging");
        QVERIFY(QDir().mkpath(staging + "/lib"));
        writeFile(staging + "/prog", "#!/bin/sh\necho new > \"$(dirname \"$0\")/ran\"\n");
        QFile::setPermissions(staging + "/prog",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        writeFile(staging + "/lib/data", "new data");
        const QString zipPath = work + "/Plodwise-2-update.zip";
        QProcess zip;
        zip.setWorkingDirectory(staging);
        // Zipping . from inside staging puts prog and lib/data at the archive's root.
        zip.start("zip", {"-q", "-r", zipPath, "."});
        QVERIFY(zip.waitForFinished(10000));
        QCOMPARE(zip.exitCode(), 0);
        // A .sig beside the archive is expected to be removed by the helper as well.
        writeFile(zipPath + ".sig", "sig");

        // The program the helper waits for: it ends once the helper has logged its start.
        QProcess program;
        program.start("/bin/sh", {"-c", "sleep 1.5"});
        QVERIFY(program.waitForStarted());
        // This pid, the sleeping shell's, is the one helperSh is told to wait for.
        const qint64 pid = program.processId();
        const QString log = work + "/plodwise_update.log";
        const QString script = work + "/plodwise_update.sh";
        // prog is named relative to install, and the extract folder sits under work beside the
        // archive and the log.
        writeFile(script, update::helperSh("prog", work + "/plodwise_update_extract", install, log,
                                           pid, zipPath)
                              .toUtf8());
        QProcess helper;
        helper.setProcessChannelMode(QProcess::ForwardedChannels);
        helper.start("/bin/sh", {script});
        // The sleeping program must end first; the helper then has 20 seconds to copy and restart.
        QVERIFY(program.waitForFinished(5000));
        QVERIFY(helper.waitForFinished(20000));
        QCOMPARE(helper.exitCode(), 0);
        // The restarted prog may write its file after the helper has exited, so "ran" is polled
        // for up to 5 seconds.
        QVERIFY(QTest::qWaitFor([&] { return readFile(install + "/ran") == "new\n"; }, 5000));

        QCOMPARE(readFile(install + "/lib/data"), QByteArray("new data"));
        QCOMPARE(readFile(install + "/kept"), QByteArray("kept"));
        // Empty lines are dropped, so index 0 is the start line and index 1 the extract line.
        const QStringList logLines =
            QString::fromUtf8(readFile(log)).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(logLines.value(0), QStringLiteral("[start] pid=%1").arg(pid));
        // It waited for the program (at least one round of a second) before copying.
        QVERIFY2(logLines.value(1).startsWith("[extract] waited=") &&
                     logLines.value(1) != "[extract] waited=0s",
                 qPrintable(logLines.join('|')));
        QVERIFY(logLines.contains("[copy]"));
        QVERIFY(logLines.contains("[copy-rc] 0"));
        QCOMPARE(logLines.last(), QStringLiteral("[done]"));
        // The archive, its .sig, the extract folder and the script itself must all be gone
        // afterwards.
        QVERIFY(!QFile::exists(zipPath));
        QVERIFY(!QFile::exists(zipPath + ".sig"));
        QVERIFY(!QFile::exists(work + "/plodwise_update_extract"));
        QVERIFY(!QFile::exists(script));
    }

    // A folder for downloads that someone else could write into is never used.
    void privateFolderIsCreatedOwnerOnlyAndForeignOnesAreRefused() {
        QTemporaryDir tmp;
        const QString fresh = tmp.filePath("fresh");
        // ensurePrivateFolder returns the path when the folder can be used and throws
        // UnsafeFolderError when it can't.
        QCOMPARE(ensurePrivateFolder(fresh), fresh);
        struct stat st {};
        // lstat rather than stat, so the mode read belongs to the path itself and not to whatever
        // a link points at.
        QCOMPARE(::lstat(QFile::encodeName(fresh).constData(), &st), 0);
        // Permission bits only: full access for the owner, none for group or others.
        QCOMPARE(st.st_mode & 0777, 0700u);
        QCOMPARE(ensurePrivateFolder(fresh), fresh); // ours: used again

        const QString open = tmp.filePath("open");
        QVERIFY(QDir().mkdir(open));
        // Open to everyone (0777) and then group-readable only (0750): both are refused, so any
        // group access counts, not just write.
        QCOMPARE(::chmod(QFile::encodeName(open).constData(), 0777), 0);
        QVERIFY_THROWS_EXCEPTION(UnsafeFolderError, ensurePrivateFolder(open));
        QCOMPARE(::chmod(QFile::encodeName(open).constData(), 0750), 0);
        QVERIFY_THROWS_EXCEPTION(UnsafeFolderError, ensurePrivateFolder(open));

        // A link to a folder of ours is still a link someone could have put there.
        const QString link = tmp.filePath("link");
        QVERIFY(QFile::link(fresh, link));
        QVERIFY_THROWS_EXCEPTION(UnsafeFolderError, ensurePrivateFolder(link));

        // A plain file at the path is refused as well.
        const QString file = tmp.filePath("file");
        writeFile(file, "x");
        QVERIFY_THROWS_EXCEPTION(UnsafeFolderError, ensurePrivateFolder(file));

        // Only root can hand a folder to another owner, so this case runs only as root. The folder
        // is made private first, then refused once another uid owns it.
        if (::geteuid() == 0) {
            const QString foreign = tmp.filePath("foreign");
            QVERIFY(ensurePrivateFolder(foreign) == foreign);
            QCOMPARE(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
            QVERIFY_THROWS_EXCEPTION(UnsafeFolderError, ensurePrivateFolder(foreign));
        }
    }

    // verifyFile checks the file's bytes against sig under publicKey. One flipped bit, a signature
    // cut to 63 bytes or with a byte added, a different key, or a missing file all fail.
    void signaturesHoldOnlyForTheSignedBytesAndKey() {
        QTemporaryDir tmp;
        const QString path = tmp.filePath("a.zip");
        const QByteArray content("PK\x03\x04 some archive bytes");
        writeFile(path, content);
        const signature::KeyPair pair = signature::generateKeyPair();
        const QByteArray sig = signature::sign(content, pair.secretKey);
        QVERIFY(signature::verifyFile(path, sig, pair.publicKey));

        QByteArray flipped = sig;
        flipped[10] = char(flipped[10] ^ 1);
        QVERIFY(!signature::verifyFile(path, flipped, pair.publicKey));
        QVERIFY(!signature::verifyFile(path, sig.left(63), pair.publicKey));
        QVERIFY(!signature::verifyFile(path, sig + 'x', pair.publicKey));
        QVERIFY(!signature::verifyFile(path, sig, signature::generateKeyPair().publicKey));
        QVERIFY(!signature::verifyFile(tmp.filePath("missing"), sig, pair.publicKey));

        const QString empty = tmp.filePath("empty");
        // An empty file verifies against a signature made over empty bytes.
        writeFile(empty, {});
        QVERIFY(signature::verifyFile(empty, signature::sign({}, pair.secretKey), pair.publicKey));
    }

    // publicKeyFromHex accepts lower- or upper-case hex. It gives empty bytes for an empty string,
    // for only the first 62 hex digits, and for 64 non-hex characters.
    void publicKeysAreReadFromHex() {
        const QByteArray key = signature::generateKeyPair().publicKey;
        QCOMPARE(signature::publicKeyFromHex(QString::fromLatin1(key.toHex())), key);
        QCOMPARE(signature::publicKeyFromHex(QString::fromLatin1(key.toHex().toUpper())), key);
        QVERIFY(signature::publicKeyFromHex("").isEmpty());
        QVERIFY(signature::publicKeyFromHex(QString::fromLatin1(key.toHex().left(62))).isEmpty());
        QVERIFY(signature::publicKeyFromHex(QString(64, 'g')).isEmpty());
    }
};

QTEST_GUILESS_MAIN(UpdaterRulesTest)
#include "tst_updater.moc"
