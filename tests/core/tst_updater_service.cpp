// The update service over real sockets: the manifest check, downloads with progress and their
// signatures, the signature check before any hand-over, and the hand-over itself.
#include "api/errors.h"
#include "await.h"
#include "fake_http_server.h"
#include "models/parse_error.h"
#include "updater/private_folder.h"
#include "updater/signature.h"
#include "updater/updater_service.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace plodwise;
using Reply = FakeHttpServer::Reply;

// Registers Reply with Qt's meta-type system so that QTest data columns can carry it through
// addColumn<Reply> and QFETCH(Reply, ...).
Q_DECLARE_METATYPE(FakeHttpServer::Reply)

namespace {

// Route keys, as the fake server matches them, are a method plus a path. The archive and signature
// routes follow from the manifest's relative "url" value, resolved against the manifest's own
// folder. The signature path is the archive path with ".sig" appended.
const QString kManifest = QStringLiteral("GET /updates/manifest.json");
const QString kArchive = QStringLiteral("GET /updates/Plodwise-2.0.0-update.zip");
const QString kSignature = QStringLiteral("GET /updates/Plodwise-2.0.0-update.zip.sig");

// Returns an empty array when the file cannot be opened, so a missing file compares unequal to any
// non-empty expected content.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A fake release server, a signing key and a service pointed at both; hand-overs are recorded
// instead of run.
struct Fixture {
    FakeHttpServer server;
    QTemporaryDir tmp;
    // Each fixture generates its own key pair. A signature made with any other secret key must
    // therefore fail against this publisher key.
    signature::KeyPair key = signature::generateKeyPair();
    // Each startDetached call appends its command here and its working folder to startedIn, at the
    // same index.
    QList<update::Command> started;
    QStringList startedIn;
    int exits = 0;
    // Sets what the recorded start reports back to the service. A test sets this to false to model
    // a launch that fails.
    bool startSucceeds = true;
    std::unique_ptr<UpdaterService> service;
    // The published archive is 20004 bytes: a four-byte header followed by 20000 filler bytes.
    // Tests compare file contents and progress totals against this array.
    QByteArray archive = QByteArray("PK\x03\x04") + QByteArray(20000, 'a');

    Fixture() {
        UpdaterService::Config config;
        config.manifestUrl =
            QUrl(QStringLiteral("http://127.0.0.1:%1/updates/manifest.json").arg(server.port()));
        // The public key is handed over as hex text, which is the form the service's config takes.
        config.publisherKey = QString::fromLatin1(key.publicKey.toHex());
        config.tempRoot = tmp.path();
        // The helper script gets its dir and exe values by splitting this path: '<tmp>/install'
        // and 'plodwise', as the apply test expects.
        config.executablePath = tmp.filePath("install/plodwise");
        config.pid = 4242;
        config.handOverDelay = std::chrono::milliseconds(10);
        // Both callbacks capture this. The fixture must therefore stay where it was constructed
        // for as long as any service built from this config lives.
        config.startDetached = [this](const update::Command& command, const QString& dir) {
            started.append(command);
            startedIn.append(dir);
            return startSucceeds;
        };
        config.exitProgram = [this] {
            ++exits;
        };
        service = std::make_unique<UpdaterService>(config);
    }

    // Gives the per-user work folder, inside tempRoot and suffixed with the effective user id.
    // Download and apply paths are checked against it.
    QString workFolder() const {
        return tmp.filePath(QStringLiteral("plodwise-update-%1").arg(::geteuid()));
    }

    // Serves all three routes. The signature is computed from archive at call time, so a test that
    // changes archive must call publish again.
    void publish(const QByteArray& manifest = R"({"version":"2.0.0","notes":"New",)"
                                              R"("url":"Plodwise-2.0.0-update.zip"})") {
        server.setFor(kManifest, Reply{200, manifest});
        server.setFor(kArchive, Reply{200, archive});
        server.setFor(kSignature, Reply{200, signature::sign(archive, key.secretKey)});
    }

    // Builds the same release the default manifest describes, without going through check.
    UpdateInfo release() const {
        return UpdateInfo::fromJson(
            QJsonDocument::fromJson(R"({"version":"2.0.0","url":"Plodwise-2.0.0-update.zip"})")
                .object());
    }
};

// Awaits the task and passes only if it throws an E. Any other exception, or none, fails the test.
template<typename E>
void expectFailure(QCoro::Task<void> task) {
    QVERIFY_THROWS_EXCEPTION(E, testing::await(std::move(task)));
}

// Wraps check in a Task<void>, dropping its result, so that expectFailure can take it.
QCoro::Task<void> checkOnly(UpdaterService& service, QString current) {
    const QCoro::Task<std::optional<UpdateInfo>> checking = service.check(current);
    co_await checking;
}

// Does the same for download, dropping the returned path.
QCoro::Task<void> downloadOnly(UpdaterService& service, UpdateInfo info) {
    const QCoro::Task<QString> downloading = service.download(info, {});
    co_await downloading;
}

} // namespace

class UpdaterServiceTest : public QObject {
    Q_OBJECT

private slots:
    // An update is offered only when the manifest names a version, names a non-empty url or
    // installer_url, and is newer than current. Versions compare by value, so 1.2 equals 1.2.0. A
    // numeric JSON version comes back as the text "2". An empty current version counts as older
    // than any release.
    void checkAsksForAFreshManifestAndReturnsOnlyNewerReleases_data() {
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("version"); // empty: no update
        QTest::newRow("newer") << QByteArray(R"({"version":"2.0.0","url":"a.zip"})") << "1.9.9"
                               << "2.0.0";
        QTest::newRow("equal") << QByteArray(R"({"version":"1.2","url":"a.zip"})") << "1.2.0"
                               << "";
        QTest::newRow("older") << QByteArray(R"({"version":"1.0","url":"a.zip"})") << "1.2"
                               << "";
        QTest::newRow("number version")
            << QByteArray(R"({"version":2,"installer_url":"s.exe"})") << "1.9"
            << "2";
        QTest::newRow("no address") << QByteArray(R"({"version":"9.0"})") << "1.0"
                                    << "";
        QTest::newRow("empty addresses")
            << QByteArray(R"({"version":"9.0","url":"","installer_url":null})") << "1.0"
            << "";
        QTest::newRow("no version") << QByteArray(R"({"url":"a.zip"})") << "1.0"
                                    << "";
        QTest::newRow("unknown current version")
            << QByteArray(R"({"version":"0.0.1","url":"a.zip"})") << ""
            << "0.0.1";
    }
    void checkAsksForAFreshManifestAndReturnsOnlyNewerReleases() {
        QFETCH(QByteArray, manifest);
        QFETCH(QString, current);
        QFETCH(QString, version);
        Fixture f;
        f.server.setFor(kManifest, Reply{200, manifest});
        const std::optional<UpdateInfo> info = testing::await(f.service->check(current));
        QCOMPARE(info.has_value(), !version.isEmpty());
        if (info)
            QCOMPARE(info->version, version);
        // Every check must ask for a fresh manifest with a no-cache header, so an intermediate
        // cache cannot hide a new release.
        QCOMPARE(f.server.lastOf(kManifest).header("cache-control"), QByteArray("no-cache"));
    }

    // A 304, a 404 that carries a valid manifest body, a 503 or a dropped connection all fail as
    // TransportError. Only a 200 whose body is not a JSON object fails as ParseError.
    void checkFailsOnAnythingButAJsonObject_data() {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("transport"); // else a parse failure
        QTest::newRow("array") << Reply{200, "[1,2]"} << false;
        QTest::newRow("text") << Reply{200, "<html>maintenance</html>"} << false;
        QTest::newRow("empty") << Reply{200, ""} << false;
        QTest::newRow("304") << Reply{304, ""} << true;
        QTest::newRow("404") << Reply{404, R"({"version":"9","url":"a"})"} << true;
        QTest::newRow("503") << Reply{503, ""} << true;
        QTest::newRow("dropped") << Reply::dropped() << true;
    }
    void checkFailsOnAnythingButAJsonObject() {
        QFETCH(Reply, reply);
        QFETCH(bool, transport);
        Fixture f;
        f.server.setFor(kManifest, reply);
        if (transport)
            expectFailure<TransportError>(checkOnly(*f.service, "1.0"));
        else
            expectFailure<ParseError>(checkOnly(*f.service, "1.0"));
    }

    void manifestAddressMustBeEncryptedUnlessLocal_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://updates.example/m.json" << true;
        QTest::newRow("http elsewhere") << "http://updates.example/m.json" << false;
        QTest::newRow("http loopback v4") << "http://127.0.0.1:8787/updates/m.json" << true;
        QTest::newRow("http loopback v6") << "http://[::1]:8787/m.json" << true;
        QTest::newRow("http localhost") << "http://localhost/m.json" << true;
        QTest::newRow("http lookalike") << "http://127.0.0.1.example/m.json" << false;
        QTest::newRow("file") << "file:///tmp/m.json" << false;
        QTest::newRow("ftp") << "ftp://updates.example/m.json" << false;
    }
    void manifestAddressMustBeEncryptedUnlessLocal() {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(manifestAddressAllowed(QUrl(url)), allowed);
    }

    void plainHttpManifestElsewhereIsNeverFetched() {
        Fixture f;
        // config() hands back a copy, which is changed and used for a second service. The
        // fixture's service keeps its own address.
        UpdaterService::Config config = f.service->config();
        config.manifestUrl = QUrl("http://updates.example/manifest.json");
        UpdaterService service(config);
        expectFailure<UpdateError>(checkOnly(service, "1.0"));
    }

    // The archive and its signature land in the user's own folder; progress counts up to the
    // announced size.
    void downloadFetchesTheArchiveAndItsSignatureWithProgress() {
        // Checks that the file lands in the work folder under the archive's name, with its
        // signature beside it. The progress callback must end at (20004, 20004), every report must
        // carry the full size as its total, and the folder must be private to its owner.
        Fixture f;
        f.publish();
        QList<QPair<qint64, qint64>> progress;
        const QString path =
            testing::await(f.service->download(f.release(), [&](qint64 received, qint64 total) {
                progress.append({received, total});
            }));
        QCOMPARE(path, f.workFolder() + "/Plodwise-2.0.0-update.zip");
        QCOMPARE(readFile(path), f.archive);
        QCOMPARE(readFile(path + ".sig"), signature::sign(f.archive, f.key.secretKey));
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last(), (QPair<qint64, qint64>(f.archive.size(), f.archive.size())));
        for (const auto& [received, total] : progress)
            QCOMPARE(total, f.archive.size());
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(f.workFolder()).constData(), &st), 0);
        // Masking with 0777 drops the file-type bits. The folder must then be readable, writable
        // and searchable by its owner only.
        QCOMPARE(st.st_mode & 0777, 0700u);
    }

    void downloadWithoutAKnownSizeReportsMinusOne_data() {
        QTest::addColumn<bool>("compressed");
        QTest::newRow("no length") << false;
        QTest::newRow("compressed") << true;
    }
    // The size is unknown in two cases. In the first, the reply has no Content-Length. In the
    // second, the body is deflate-encoded, so the length on the wire is not the file's length.
    // Every progress report must then give -1 as its total, and the saved file must still equal
    // the archive.
    void downloadWithoutAKnownSizeReportsMinusOne() {
        QFETCH(bool, compressed);
        Fixture f;
        f.publish();
        Reply reply{200, f.archive};
        if (compressed)
            reply = Reply{
                200, qCompress(f.archive).mid(4), 0, false, {{"Content-Encoding", "deflate"}}};
        else
            reply.unsized = true;
        f.server.setFor(kArchive, reply);
        QList<qint64> totals;
        const QString path = testing::await(
            f.service->download(f.release(), [&](qint64, qint64 total) { totals.append(total); }));
        QCOMPARE(readFile(path), f.archive);
        QVERIFY(!totals.isEmpty());
        QVERIFY(std::all_of(totals.cbegin(), totals.cend(), [](qint64 t) { return t == -1; }));
    }

    // A second download of the same version goes to the same path. A shorter archive is used so
    // that any leftover tail of the first file would make the comparison fail.
    void downloadingTheSameVersionAgainReplacesTheFile() {
        Fixture f;
        f.publish();
        const QString first = testing::await(f.service->download(f.release(), {}));
        f.archive = QByteArray("PK\x03\x04 shorter");
        f.publish();
        const QString second = testing::await(f.service->download(f.release(), {}));
        QCOMPARE(second, first);
        QCOMPARE(readFile(second), f.archive);
    }

    // An answer that is not the file, or no signature beside it, leaves nothing behind.
    void failedDownloadsLeaveNoFile_data() {
        // The signature route is broken in some rows while the archive itself is served. Even
        // then, neither file may remain. An 8192-byte signature reply is rejected as a
        // TransportError.
        QTest::addColumn<QString>("route");
        QTest::addColumn<Reply>("reply");
        QTest::newRow("archive 404") << kArchive << Reply{404, "not here"};
        QTest::newRow("archive 500") << kArchive << Reply{500, "oops"};
        QTest::newRow("archive dropped") << kArchive << Reply::dropped();
        QTest::newRow("signature 404") << kSignature << Reply{404, "not here"};
        QTest::newRow("signature too large") << kSignature << Reply{200, QByteArray(8192, 's')};
    }
    void failedDownloadsLeaveNoFile() {
        QFETCH(QString, route);
        QFETCH(Reply, reply);
        Fixture f;
        f.publish();
        f.server.setFor(route, reply);
        QVERIFY_THROWS_EXCEPTION(TransportError,
                                 testing::await(downloadOnly(*f.service, f.release())));
        QVERIFY(!QFile::exists(f.workFolder() + "/Plodwise-2.0.0-update.zip"));
        QVERIFY(!QFile::exists(f.workFolder() + "/Plodwise-2.0.0-update.zip.sig"));
    }

    // A work folder that already exists with mode 0777 is refused with UnsafeFolderError. The
    // archive route must never be requested, so the folder check comes before any download.
    void aFolderOthersCanWriteToIsNotUsed() {
        Fixture f;
        f.publish();
        QVERIFY(QDir().mkdir(f.workFolder()));
        QCOMPARE(::chmod(QFile::encodeName(f.workFolder()).constData(), 0777), 0);
        QVERIFY_THROWS_EXCEPTION(UnsafeFolderError,
                                 testing::await(downloadOnly(*f.service, f.release())));
        QCOMPARE(f.server.countOf(kArchive), 0);
    }

    // A good download hands over to the helper script, which is written beside it, and then
    // ends the program.
    void applyHandsAVerifiedArchiveToTheHelper() {
        // A full run: download, then apply. The helper is launched once, as /bin/sh with the
        // script as its only argument, from inside the work folder. The script starts with
        // single-quoted values for the pid, log, extract folder, archive, installation folder and
        // program name.
        Fixture f;
        f.publish();
        const QString path = testing::await(f.service->download(f.release(), {}));
        testing::await(f.service->apply(f.release(), path));
        QCOMPARE(f.started.size(), 1);
        const QString script = f.workFolder() + "/plodwise_update.sh";
        QCOMPARE(f.started[0].program, QStringLiteral("/bin/sh"));
        QCOMPARE(f.started[0].arguments, QStringList{script});
        QCOMPARE(f.startedIn[0], f.workFolder());
        // The helper is told this program's id, its own folder's files and the installation.
        const QString text = QString::fromUtf8(readFile(script));
        const QString work = f.workFolder();
        QVERIFY2(text.startsWith("#!/bin/sh\n"
                                 "pid=4242\n"
                                 "log='" +
                                 work +
                                 "/plodwise_update.log'\n"
                                 "extract='" +
                                 work +
                                 "/plodwise_update_extract'\n"
                                 "zip='" +
                                 work +
                                 "/Plodwise-2.0.0-update.zip'\n"
                                 "dir='" +
                                 f.tmp.path() +
                                 "/install'\n"
                                 "exe='plodwise'\n"),
                 qPrintable(text));
        // And it waits for the program, unpacks, copies over the installation, starts the
        // program again and removes itself.
        for (const char* step :
             {R"(while kill -0 "$pid" 2>/dev/null; do)", R"(unzip -q -o "$zip" -d "$extract")",
              R"(cp -Rpf -- "$extract/." "$dir/")", R"(nohup "$dir/$exe" < /dev/null)",
              R"(rm -f -- "$0")"})
            QVERIFY2(text.contains(QLatin1String(step)), step);
        // The program is asked to exit exactly once, right after a successful start. The archive
        // is still present, because the script deletes it only after unpacking.
        QCOMPARE(f.exits, 1);
        QVERIFY(QFile::exists(path)); // the helper removes it once unpacked
    }

    // Every row must make apply throw UpdateError. The row names a flipped archive byte, a
    // signature from another key, a removed signature, a signature cut to 40 bytes, or a service
    // without a publisher key.
    void applyRefusesADownloadThatIsNotThePublishers_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("flipped byte in the archive") << "flip";
        QTest::newRow("signed by another key") << "other key";
        QTest::newRow("missing signature") << "missing";
        QTest::newRow("truncated signature") << "truncated";
        QTest::newRow("no publisher key") << "no key";
    }
    void applyRefusesADownloadThatIsNotThePublishers() {
        QFETCH(QString, fault);
        Fixture f;
        f.publish();
        const QString path = testing::await(f.service->download(f.release(), {}));
        QFile file(path);
        if (fault == "flip") {
            QVERIFY(file.open(QIODevice::ReadWrite));
            QByteArray bytes = file.readAll();
            // Flips the lowest bit of the middle byte, here index 10002. This gives a one-bit
            // change to content the signature covers.
            bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x01);
            file.seek(0);
            file.write(bytes);
            file.close();
        } else if (fault == "other key") {
            QFile sig(path + ".sig");
            QVERIFY(sig.open(QIODevice::WriteOnly | QIODevice::Truncate));
            sig.write(signature::sign(f.archive, signature::generateKeyPair().secretKey));
        } else if (fault == "missing") {
            QVERIFY(QFile::remove(path + ".sig"));
        } else if (fault == "truncated") {
            QVERIFY(QFile::resize(path + ".sig", 40));
        }
        // Takes the service out of the fixture so the no-key row can replace it. The copied config
        // still holds the fixture's callbacks, so any start or exit is still recorded in f.
        std::unique_ptr<UpdaterService> service = std::move(f.service);
        if (fault == "no key") {
            UpdaterService::Config config = service->config();
            config.publisherKey.clear();
            service = std::make_unique<UpdaterService>(config);
        }
        // After a refusal, both downloaded files are deleted and no helper script is written.
        // Nothing is started, and the program keeps running.
        QVERIFY_THROWS_EXCEPTION(UpdateError, testing::await(service->apply(f.release(), path)));
        QVERIFY(!QFile::exists(path));
        QVERIFY(!QFile::exists(path + ".sig"));
        QVERIFY(f.started.isEmpty());
        QCOMPARE(f.exits, 0);
        QVERIFY(!QFile::exists(f.workFolder() + "/plodwise_update.sh"));
    }

    // When the start callback reports failure, apply throws UpdateError after one attempt.
    // exitProgram is never called, so the running program is not ended without a helper.
    void aHandOverThatCannotStartKeepsTheProgramRunning() {
        Fixture f;
        f.publish();
        f.startSucceeds = false;
        const QString path = testing::await(f.service->download(f.release(), {}));
        QVERIFY_THROWS_EXCEPTION(UpdateError, testing::await(f.service->apply(f.release(), path)));
        QCOMPARE(f.started.size(), 1);
        QCOMPARE(f.exits, 0);
    }

    // Here an installer cannot run: a release that offers only one cannot be applied.
    void anInstallerOnlyReleaseIsNotAppliedHere() {
        Fixture f;
        const UpdateInfo info = UpdateInfo::fromJson(
            QJsonDocument::fromJson(R"({"version":"2.0.0","installer_url":"s.exe"})").object());
        QVERIFY(!f.service->canApply(info));
        QVERIFY(f.service->canApply(f.release()));
        QVERIFY_THROWS_EXCEPTION(UpdateError, testing::await(downloadOnly(*f.service, info)));
        QCOMPARE(f.server.requests().size(), 0);
    }
};

// A test main without a GUI: the service needs only a core event loop for sockets and coroutines.
QTEST_GUILESS_MAIN(UpdaterServiceTest)
#include "tst_updater_service.moc"
