#pragma once

#include "kit/modal_card.h"
#include "platform/deployment_settings.h"
#include "updater/update_info.h"

#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace plodwise {

class ProgressTrack;
class UpdaterService;

// Where the update dialog is: checking, then up to date, an offer, or a failure; after the
// offer, downloading, applying (the program then ends) or a failure. A copy the system's
// package manager installed is only told where its updates come from (`packaged`).
enum class UpdatePhase { checking, upToDate, available, downloading, applying, error, packaged };

// The update dialog: checks for a newer release as soon as it opens, offers it with its notes,
// shows the download's progress and hands over to the update service, which ends the program.
// Its texts are fixed English texts, but for the translated note of a packaged copy and the
// download bar's name, which follow a change of language. While downloading and applying it
// cannot be closed.
class UpdateDialog : public ModalCard {
    Q_OBJECT

public:
    using OpenUrl = std::function<void(const QUrl&)>;

    UpdateDialog(QString currentVersion, std::shared_ptr<UpdaterService> service, QUrl webSite,
                 OpenUrl openUrl, QWidget* parent = nullptr);

    UpdatePhase phase() const { return m_phase; }
    const std::optional<UpdateInfo>& info() const { return m_info; }
    // 0 … 1.
    double progress() const;
    QString error() const { return m_error; }

    // Starts the check; `layer` is the dialog's own layer, which its buttons close.
    void start(LayerHandle layer);
    // Instead of the check: says that the package manager brings the updates. Nothing is
    // fetched, downloaded or replaced.
    void startPackaged(LayerHandle layer);

    // What the coroutines report; each ignores a dialog that has moved on.
    void showResult(std::optional<UpdateInfo> info);
    void showProgress(qint64 received, qint64 total);
    void showApplying();
    void showFailure(const QString& message);

signals:
    void phaseChanged(UpdatePhase phase);

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setPhase(UpdatePhase phase);
    void rebuild();
    QWidget* buildBody();
    void downloadAndInstall();
    void openManual();
    void close();
    QString currentVersionText() const;
    QString newVersionText() const;

    QString m_currentVersion;
    std::shared_ptr<UpdaterService> m_service;
    QUrl m_webSite;
    OpenUrl m_openUrl;
    LayerHandle m_layer;
    UpdatePhase m_phase = UpdatePhase::checking;
    std::optional<UpdateInfo> m_info;
    // Of the download: bytes received of the announced size (0 while unknown).
    qint64 m_received = 0;
    qint64 m_total = 0;
    QString m_error;
    QPointer<ProgressTrack> m_bar;
    QPointer<QWidget> m_percent;
};

// Opens the update dialog over the window (black barrier at 54 %), with the service and web
// site of this deployment; for a copy installed by a package, the dialog that says so.
LayerHandle showUpdateDialog(QWidget* window, const QString& currentVersion,
                             const DeploymentSettings& settings);
// The same with a given service and URL opener (tests, and other deployments).
LayerHandle showUpdateDialog(QWidget* window, const QString& currentVersion,
                             std::shared_ptr<UpdaterService> service, const QUrl& webSite,
                             UpdateDialog::OpenUrl openUrl);

} // namespace plodwise
