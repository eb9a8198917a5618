#pragma once

#include "platform/deployment_settings.h"
#include "updater/update_info.h"
#include "updater/update_rules.h"

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>

class QIODevice;

namespace plodwise {

// An update that must not go ahead: an untrusted manifest address or download, a release this
// platform cannot apply, or a hand-over that could not start.
class UpdateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether the manifest may be fetched from `url`: only over HTTPS, or from this machine.
bool manifestAddressAllowed(const QUrl& url);

// Updates the installed program in place: reads the release manifest, downloads the release
// with its detached signature, checks the signature against the publisher's key, and hands over
// to the installer or a helper script that replaces the files once this program has ended.
// Downloads go to a folder of the temporary folder that belongs to the user alone.
class UpdaterService {
public:
    struct Config {
        QUrl manifestUrl;
        QString publisherKey; // Ed25519 public key, hex
        QString tempRoot;     // the system's temporary folder
        std::chrono::milliseconds connectTimeout = std::chrono::seconds(15);
        std::chrono::milliseconds receiveTimeout = std::chrono::seconds(300);
        // The pause between starting the hand-over and ending the program.
        std::chrono::milliseconds handOverDelay = std::chrono::milliseconds(400);
        // Only Windows runs the full installer; elsewhere a release is applied from its archive.
        bool installerRuns = false;
        // The running program, which the helper waits for and starts again.
        QString executablePath;
        qint64 pid = 0;
        // Starts the hand-over without waiting for it; false when it could not be started.
        std::function<bool(const update::Command&, const QString& workingDir)> startDetached;
        // Ends the program once the hand-over runs.
        std::function<void()> exitProgram;
    };

    // The settings of this deployment and this process.
    static Config configFor(const DeploymentSettings& settings);

    explicit UpdaterService(Config config);

    // The newer release the manifest describes, or none. Fails on a transport failure, an
    // answer that is not a JSON object, or a manifest address that is neither HTTPS nor local.
    QCoro::Task<std::optional<UpdateInfo>> check(QString currentVersion);

    // Reports received bytes and the announced size, -1 when none was announced or the file
    // came compressed.
    using Progress = std::function<void(qint64 received, qint64 total)>;
    // Downloads the release (replacing an earlier download of the same version) and its
    // signature `<file>.sig` beside it; returns the file's path. Fails on any transport
    // failure, the file then removed.
    QCoro::Task<QString> download(UpdateInfo info, Progress onProgress);

    // Verifies the download and hands over to the installer or the helper script, then ends
    // the program. A download whose signature does not hold is deleted; every failure throws
    // and leaves the program running.
    QCoro::Task<void> apply(UpdateInfo info, QString path);

    // Whether this platform can install the release itself (else it is downloaded by hand).
    bool canApply(const UpdateInfo& info) const;

    // The user's own folder for downloads and the helper (created 0700 when missing); throws
    // UnsafeFolderError when it exists but is not the user's alone.
    QString workFolder() const;

    // Throws UpdateError, after deleting the file and its signature, unless `<path>.sig` is a
    // valid signature of the file by the publisher's key.
    void verify(const QString& path) const;

    const Config& config() const { return m_config; }

private:
    // GETs `url` into `sink`, or into the returned bytes (at most `limit`) when there is none.
    QCoro::Task<QByteArray> get(QUrl url, QList<QPair<QByteArray, QByteArray>> headers,
                                QIODevice* sink, qint64 limit, Progress onProgress);
    QCoro::Task<void> runInstaller(QString path);
    QCoro::Task<void> applyArchive(QString path);
    QCoro::Task<void> handOver(update::Command command, QString workingDir);

    Config m_config;
    QNetworkAccessManager m_http;
};

} // namespace plodwise
