/*
 * Fetches a release manifest, downloads the chosen release file and its detached ".sig" into a
 * per-user work folder, checks the signature, and then hands over to an installer or a generated
 * helper script before ending the program. Every network request goes through the private get
 * coroutine, which applies a connect time-out and a receive time-out, caps answers kept in memory
 * and rejects any status outside 2xx. Callers run check, then download, then apply, and apply runs
 * verify before any hand-over starts. Starting a process and ending the program go through Config
 * functions, and configFor fills these with the real process calls.
 */
#include "updater/updater_service.h"

#include "api/errors.h"
#include "models/parse_error.h"
#include "updater/private_folder.h"
#include "updater/signature.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <unistd.h>

namespace plodwise {
namespace {

using Kind = TransportError::Kind;

// Deleter for the reply's unique_ptr that uses deleteLater instead of delete, so the reply is not
// destroyed while Qt is still delivering one of its signals.
struct DeleteLater {
    void operator()(QObject* o) const { o->deleteLater(); }
};

// Manifests and signatures are small; anything larger is not one.
constexpr qint64 kManifestLimit = 1024 * 1024;
constexpr qint64 kSignatureLimit = 4096;

// An invalid attribute converts to 0, so 0 means no HTTP answer arrived; get treats that as a
// transport failure.
int statusOf(const QNetworkReply& reply) {
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

bool isAnswer(int status) {
    return status >= 200 && status <= 299;
}

// The size the server announced for what arrives: none without a Content-Length, and none for a
// compressed body, whose announced length is not that of the decoded bytes.
qint64 announcedTotal(const QNetworkReply& reply) {
    // Example: "gzip" yields -1, while " Identity" is trimmed and lowercased to "identity", so the
    // length is used.
    const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity")
        return -1;
    bool ok = false;
    const qint64 length = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    // A missing or unparsable Content-Length leaves ok false, which also yields -1.
    return ok && length >= 0 ? length : -1;
}

// Removes the file and its signature together so that neither can outlive the other; removing a
// file that does not exist is harmless, so this also runs before a fresh download.
void removeDownload(const QString& path) {
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".sig"));
}

QUrl signatureUrl(QUrl url) {
    url.setPath(url.path() + QStringLiteral(".sig"));
    return url;
}

bool startDetachedProcess(const update::Command& command, const QString& workingDir) {
    return QProcess::startDetached(command.program, command.arguments, workingDir);
}

} // namespace

bool manifestAddressAllowed(const QUrl& url) {
    if (!url.isValid())
        return false;
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        return true;
    if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0)
        return false;
    const QString host = url.host();
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           QHostAddress(host).isLoopback();
}

// installerRuns is set only on Windows, so elsewhere downloadTarget chooses the archive.
UpdaterService::Config UpdaterService::configFor(const DeploymentSettings& settings) {
    Config config;
    config.manifestUrl = settings.updateManifestUrl;
    config.publisherKey = settings.publisherKey;
    config.tempRoot = QDir::tempPath();
#ifdef Q_OS_WIN
    config.installerRuns = true;
#endif
    config.executablePath = QCoreApplication::applicationFilePath();
    config.pid = QCoreApplication::applicationPid();
    config.startDetached = startDetachedProcess;
    config.exitProgram = [] {
        QCoreApplication::exit(0);
    };
    return config;
}

UpdaterService::UpdaterService(Config config)
    : m_config(std::move(config)) {
    // The reply is owned by get's unique_ptr, so the manager must not delete it as well.
    m_http.setAutoDeleteReplies(false);
}

QString UpdaterService::workFolder() const {
    // One folder per user: a name nobody else can take over, because a folder of someone
    // else's is refused rather than used.
    return ensurePrivateFolder(
        QDir(m_config.tempRoot).filePath(QStringLiteral("plodwise-update-%1").arg(::geteuid())));
}

// Uses the same rule as download and apply, so when this is true neither of them throws for want
// of a target.
bool UpdaterService::canApply(const UpdateInfo& info) const {
    return update::downloadTarget(info, m_config.installerRuns).has_value();
}

QCoro::Task<QByteArray> UpdaterService::get(QUrl url, QList<QPair<QByteArray, QByteArray>> headers,
                                            QIODevice* sink, qint64 limit, Progress onProgress) {
    QNetworkRequest request(url);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    std::unique_ptr<QNetworkReply, DeleteLater> reply(m_http.get(request));
    QNetworkReply* r = reply.get();

    // A connect time-out until the request is out, then a receive time-out that every arriving
    // byte restarts. Aborting waits for the event loop, so the waiting coroutine is not resumed
    // inside the timer's own signal.
    std::optional<Kind> expired;
    // Becomes true once the request is out or headers arrive; the timer callback reads it to
    // report a connect or a receive time-out.
    bool sent = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    // The abort is scheduled rather than called, and expired keeps the first kind only.
    QObject::connect(&deadline, &QTimer::timeout, r, [&expired, &sent, r] {
        QTimer::singleShot(0, r, &QNetworkReply::abort);
        if (!expired)
            expired = sent ? Kind::receiveTimeout : Kind::connectTimeout;
    });
    // Restarting the single timer with the receive time-out replaces whatever was left of the
    // connect time-out.
    const auto waitForData = [&deadline, &sent, this] {
        sent = true;
        deadline.start(m_config.receiveTimeout);
    };
    // These handlers use the local deadline as their context object, so Qt disconnects them when
    // it is destroyed at the end of get; they capture locals by reference and must not run after
    // that.
    QObject::connect(r, &QNetworkReply::requestSent, &deadline, waitForData);
    QObject::connect(r, &QNetworkReply::metaDataChanged, &deadline, waitForData);

    QByteArray body;
    bool overflow = false;
    bool writeFailed = false;
    // The chunk is read even for an error status so that it does not pile up unread. Without a
    // sink, limit applies: with limit 4096, a body of 4000 and a chunk of 200 give 4200 > 4096, so
    // the request is aborted once and overflow is set. With a sink, limit is not checked.
    QObject::connect(r, &QNetworkReply::readyRead, &deadline, [&, r] {
        waitForData();
        const QByteArray chunk = r->readAll();
        if (!isAnswer(statusOf(*r)))
            return; // an error page is not the file
        if (sink) {
            // writeFailed makes sure the abort is scheduled only once, however many chunks fail.
            if (sink->write(chunk) != chunk.size() && !writeFailed) {
                writeFailed = true;
                QTimer::singleShot(0, r, &QNetworkReply::abort);
            }
        } else if (body.size() + chunk.size() > limit) {
            if (!overflow)
                QTimer::singleShot(0, r, &QNetworkReply::abort);
            overflow = true;
        } else {
            body += chunk;
        }
    });
    if (onProgress)
        QObject::connect(r, &QNetworkReply::downloadProgress, &deadline,
                         [r, onProgress](qint64 received, qint64) {
                             if (isAnswer(statusOf(*r)))
                                 onProgress(received, announcedTotal(*r));
                         });
    // Started only after every handler is connected.
    deadline.start(m_config.connectTimeout);

    // finished may already have been emitted, and awaiting a signal that has already fired would
    // wait forever.
    if (!r->isFinished())
        co_await qCoro(r, &QNetworkReply::finished);
    deadline.stop();

    // The time-out, write and overflow failures come from this code's own aborts, so they are
    // checked before the reply's error, which would only report the cancellation.
    if (expired)
        throw TransportError(*expired, *expired == Kind::connectTimeout
                                           ? QStringLiteral("connecting took too long")
                                           : QStringLiteral("the server took too long to answer"));
    if (writeFailed)
        throw UpdateError("the download could not be written to disk");
    if (overflow)
        throw TransportError(Kind::badResponse,
                             QStringLiteral("the answer of %1 is too large").arg(url.toString()));
    const int status = statusOf(*r);
    // Status 0 means no HTTP answer arrived, so the reply's own error describes the failure.
    if (status == 0)
        throw transportErrorOf(*r);
    if (!isAnswer(status))
        throw TransportError(Kind::badResponse,
                             QStringLiteral("%1 answered %2").arg(url.toString()).arg(status),
                             false, status);
    // A transfer cut short after a good status is still a failure.
    if (r->error() != QNetworkReply::NoError)
        throw transportErrorOf(*r);
    // With a sink the body stays empty, and the data is in the sink.
    co_return body;
}

QCoro::Task<std::optional<UpdateInfo>> UpdaterService::check(QString currentVersion) {
    if (!manifestAddressAllowed(m_config.manifestUrl))
        throw UpdateError("the update manifest address must use HTTPS");
    QList<QPair<QByteArray, QByteArray>> headers;
    // Asks caches along the way not to serve a stored manifest without revalidating it.
    headers.append({QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-cache")});
    // Each request is made in a statement of its own and awaited by name: GCC 12 destroys some
    // temporaries of a co_await expression twice.
    const QCoro::Task<QByteArray> request =
        get(m_config.manifestUrl, std::move(headers), nullptr, kManifestLimit, {});
    const QByteArray text = co_await request;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw ParseError(QString(), QStringLiteral("the update manifest is not a JSON object"));
    const UpdateInfo info = UpdateInfo::fromJson(doc.object());
    // A manifest naming no version or no file to fetch is treated as "no update", not as an error;
    // so is a version that isNewer does not rank above currentVersion.
    if (info.version.isEmpty() || (info.url.isEmpty() && info.installerUrl.isEmpty()))
        co_return std::nullopt;
    if (!update::isNewer(info.version, currentVersion))
        co_return std::nullopt;
    co_return info;
}

QCoro::Task<QString> UpdaterService::download(UpdateInfo info, Progress onProgress) {
    const std::optional<update::DownloadTarget> target =
        update::downloadTarget(info, m_config.installerRuns);
    if (!target)
        throw UpdateError("this release has nothing this platform can install");
    const QString path = QDir(workFolder()).filePath(target->fileName);
    // Clears the file and any .sig from an earlier attempt, so an old signature cannot sit beside
    // a new file.
    removeDownload(path);
    // Relative addresses are read against the manifest's, so a release folder can be served
    // from anywhere.
    const QUrl url = m_config.manifestUrl.resolved(QUrl(target->url));

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw UpdateError(
            QStringLiteral("cannot write %1: %2").arg(path, file.errorString()).toStdString());
    try {
        // With a sink the limit argument is not used, so 0 does not cap the file.
        const QCoro::Task<QByteArray> fileRequest = get(url, {}, &file, 0, onProgress);
        co_await fileRequest;
        // Flushing before close lets a disk write failure surface as an error here.
        if (!file.flush())
            throw UpdateError("the download could not be written to disk");
        file.close();
        // The signature is fetched only after the file arrived complete.
        const QCoro::Task<QByteArray> sigRequest =
            get(signatureUrl(url), {}, nullptr, kSignatureLimit, {});
        const QByteArray sig = co_await sigRequest;
        QFile sigFile(path + QStringLiteral(".sig"));
        if (!sigFile.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            sigFile.write(sig) != sig.size())
            throw UpdateError("the signature could not be written to disk");
    } catch (...) {
        file.close();
        removeDownload(path);
        throw;
    }
    co_return path;
}

void UpdaterService::verify(const QString& path) const {
    const QByteArray key = signature::publicKeyFromHex(m_config.publisherKey);
    QByteArray sig;
    QFile sigFile(path + QStringLiteral(".sig"));
    // Reads one byte more than a signature holds, so an oversized file gives too many bytes
    // instead of being cut to fit; a missing file leaves sig empty.
    if (sigFile.open(QIODevice::ReadOnly))
        sig = sigFile.read(signature::kSignatureBytes + 1);
    sigFile.close();
    // An empty key rejects every download, and the file is deleted in both failure cases.
    if (key.isEmpty() || !signature::verifyFile(path, sig, key)) {
        removeDownload(path);
        throw UpdateError(key.isEmpty() ? "no publisher key is configured, so no update is trusted"
                                        : "the download is not signed by the publisher");
    }
}

// The target is worked out again from info, and its installer flag picks the route.
QCoro::Task<void> UpdaterService::apply(UpdateInfo info, QString path) {
    const std::optional<update::DownloadTarget> target =
        update::downloadTarget(info, m_config.installerRuns);
    if (!target)
        throw UpdateError("this release has nothing this platform can install");
    verify(path);
    const QCoro::Task<void> handing = target->installer ? runInstaller(path) : applyArchive(path);
    co_await handing;
}

QCoro::Task<void> UpdaterService::runInstaller(QString path) {
    const QCoro::Task<void> handing =
        handOver(update::installerCommand(path), QFileInfo(path).absolutePath());
    co_await handing;
}

QCoro::Task<void> UpdaterService::applyArchive(QString path) {
    const QFileInfo exe(m_config.executablePath);
    const QString installDir = exe.absolutePath();
    const QDir work(workFolder());
    const QString extractDir = work.filePath(QLatin1String(update::kExtractFolderName));
    const QString logPath = work.filePath(QLatin1String(update::kLogName));
#ifdef Q_OS_WIN
    // Paths are written into the batch script, so they use native separators.
    const QString script = update::helperBat(
        exe.fileName(), QDir::toNativeSeparators(extractDir), QDir::toNativeSeparators(installDir),
        QDir::toNativeSeparators(logPath), m_config.pid, QDir::toNativeSeparators(path));
    const QString scriptPath = work.filePath(QLatin1String(update::kBatchScriptName));
    const update::Command command =
        update::batchScriptCommand(QDir::toNativeSeparators(scriptPath));
#else
    // Checked now, while the program can still say so: the helper has no one to tell.
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
        throw UpdateError("unzip is not installed, so the update cannot be unpacked");
    const QString script =
        update::helperSh(exe.fileName(), extractDir, installDir, logPath, m_config.pid, path);
    const QString scriptPath = work.filePath(QLatin1String(update::kShellScriptName));
    // Run through /bin/sh, so the script file does not need to be executable.
    const update::Command command{QStringLiteral("/bin/sh"), {scriptPath}};
#endif
    // Any earlier script is removed, and the new one is then written from scratch.
    QFile::remove(scriptPath);
    QFile file(scriptPath);
    const QByteArray bytes = script.toUtf8();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size() || !file.flush())
        throw UpdateError(QStringLiteral("cannot write the helper script %1: %2")
                              .arg(scriptPath, file.errorString())
                              .toStdString());
    file.close();
    const QCoro::Task<void> handing = handOver(command, work.path());
    co_await handing;
}

QCoro::Task<void> UpdaterService::handOver(update::Command command, QString workingDir) {
    // A missing startDetached counts as a failed start, so the program keeps running and the error
    // is thrown.
    if (!m_config.startDetached || !m_config.startDetached(command, workingDir))
        throw UpdateError(QStringLiteral("cannot start %1").arg(command.program).toStdString());
    // The pause comes after a successful start and before the exit; when exitProgram is unset, the
    // program keeps running.
    co_await QCoro::sleepFor(m_config.handOverDelay);
    if (m_config.exitProgram)
        m_config.exitProgram();
}

} // namespace plodwise
