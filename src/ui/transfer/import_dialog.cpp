#include "transfer/import_dialog.h"

#include "api/task_api.h"
#include "auth/account_actions.h"
#include "i18n/i18n.h"
#include "kit/app_toast.h"
#include "kit/panel.h"
#include "state/app_state.h"
#include "state/fire_and_forget.h"
#include "theme/app_theme.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "transfer/transfer_progress.h"
#include "transfer/transfer_wording.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace plodwise {
namespace {

// Lines of skipped items shown before the rest is only counted: a file of thousands of
// broken rows would otherwise make a label nobody can read.
constexpr int kShownSkips = 200;
constexpr int kImportDialogWidth = 480;

QString tx(const char* key, const QVariantHash& params = {}) {
    return I18n::t(QLatin1String(key), params);
}

QLabel* textLabel(QWidget* parent, int size, const QColor& colour, int weight = QFont::Normal) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(theme::uiFont(size, QFont::Weight(weight)));
    label->setStyleSheet(QStringLiteral("color:%1;").arg(colour.name()));
    return label;
}

void setShownText(QLabel* label, const QString& text) {
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

QString detailsText(const transfer::ImportResult& read) {
    QStringList lines;
    if (!read.skipped.isEmpty()) {
        lines.append(tx("transfer.cli.skippedHeader", {{"n", read.skipped.size()}}));
        for (qsizetype i = 0; i < read.skipped.size() && i < kShownSkips; ++i)
            lines.append(QStringLiteral("• ") + transfer::skipLine(read.skipped[i]));
        if (read.skipped.size() > kShownSkips)
            lines.append(tx("transfer.ui.more", {{"n", read.skipped.size() - kShownSkips}}));
    }
    if (!read.dropped.isEmpty()) {
        if (!lines.isEmpty())
            lines.append(QString());
        lines.append(tx("transfer.cli.droppedHeader"));
        for (const transfer::DroppedField& dropped : read.dropped)
            lines.append(QStringLiteral("• ") + transfer::droppedLine(dropped));
    }
    return lines.join('\n');
}

} // namespace

ImportDialog::ImportDialog(AppState& app, QString path, QWidget* parent)
    : ModalCard(tx("transfer.ui.importTitle"), kImportDialogWidth, true, parent)
    , m_app(app)
    , m_path(std::move(path)) {
    setAccessibleName(tx("transfer.ui.importTitle"));
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::modalSectionGap);
    m_summary = textLabel(body, theme::bodyFontSize, theme::textPrimary, QFont::DemiBold);
    m_details = textLabel(body, theme::smallFontSize, theme::textSecondary);
    m_error = textLabel(body, theme::smallFontSize, theme::dangerRed);
    m_status = textLabel(body, theme::smallFontSize, theme::textTertiary);
    m_progress = new TransferProgress(body);
    m_progress->setAccessibleName(tx("transfer.ui.progress"));
    layout->addWidget(m_summary);
    layout->addWidget(m_details);
    layout->addWidget(m_error);
    layout->addWidget(m_status);
    layout->addWidget(m_progress);
    setBody(body);

    QHBoxLayout* footer = this->footer();
    footer->addStretch();
    m_cancel = outlinedButton(tx("transfer.ui.cancel"), this);
    m_import = primaryButton(tx("transfer.ui.import"), this);
    footer->addWidget(m_cancel);
    footer->addWidget(m_import);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { m_layer.close(); });
    connect(m_import, &QAbstractButton::clicked, this, &ImportDialog::send);
    showReading();
}

QString ImportDialog::previewText() const {
    QStringList parts;
    for (const QLabel* label : {m_summary, m_details})
        if (!label->isHidden() && !label->text().isEmpty())
            parts.append(label->text());
    return parts.join('\n');
}

QString ImportDialog::errorText() const {
    return m_error->isHidden() ? QString() : m_error->text();
}

void ImportDialog::setPhase(Phase phase) {
    m_phase = phase;
    const bool sending = phase == Phase::sending;
    // Half a request cannot be taken back: while it runs the dialog stays.
    setDismissable(!sending);
    setCloseVisible(!sending);
    m_cancel->setEnabled(!sending);
    m_cancel->setText(phase == Phase::refused || phase == Phase::failed ? tx("transfer.ui.close")
                                                                        : tx("transfer.ui.cancel"));
    m_progress->setVisible(sending || phase == Phase::reading);
    m_status->setVisible(sending || phase == Phase::reading);
    m_layer.relayout();
    emit phaseChanged(phase);
}

void ImportDialog::showReading() {
    setShownText(m_summary, QFileInfo(m_path).fileName());
    setShownText(m_details, QString());
    setShownText(m_error, QString());
    m_status->setText(tx("transfer.ui.reading"));
    m_progress->showBusy();
    m_import->setEnabled(false);
    setPhase(Phase::reading);
}

QCoro::Task<void> ImportDialog::load() {
    const QPointer<ImportDialog> self(this);
    const QString path = m_path;
    transfer_files::FileReading reading =
        co_await transfer_files::readTaskFileAt(path, m_app.clock());
    if (!self)
        co_return;
    self->m_reading = std::move(reading);
    const transfer_files::FileReading& read = self->m_reading;
    const QString name = QFileInfo(path).fileName();
    if (!read.failure.isEmpty()) {
        setShownText(self->m_summary, name);
        self->showFailure(read.failure, false);
        self->setPhase(Phase::refused);
        co_return;
    }
    setShownText(self->m_summary,
                 tx("transfer.cli.fileRead",
                    {{"file", name}, {"format", transfer::formatName(read.format)}}) +
                     '\n' + tx("transfer.cli.tasksFound", {{"n", read.result.tasks.size()}}));
    setShownText(self->m_details, detailsText(read.result));
    // A file of skipped items only, or none at all: nothing to send.
    const QString nothing = transfer::refusalText(read.result);
    setShownText(self->m_error, nothing);
    self->m_import->setEnabled(nothing.isEmpty());
    self->setPhase(Phase::preview);
}

void ImportDialog::send() {
    if ((m_phase != Phase::preview && m_phase != Phase::failed) || !m_import->isEnabled())
        return;
    fireAndForget(runSend(), "importing tasks");
}

void ImportDialog::showProgress(qsizetype created, qsizetype total) {
    m_status->setText(tx("transfer.ui.created", {{"created", created}, {"total", total}}));
    m_progress->showCount(int(created), int(total));
}

void ImportDialog::showFailure(const QString& text, bool mayRetry) {
    setShownText(m_error, text);
    m_import->setEnabled(mayRetry);
    m_import->setVisible(mayRetry);
}

QCoro::Task<void> ImportDialog::runSend() {
    const QPointer<ImportDialog> self(this);
    AppState& app = m_app;
    // The toast still shows when the window is all that is left.
    const QPointer<QWidget> window(this->window());
    const transfer::ImportResult read = m_reading.result;
    const QUrl server = app.settings().apiBaseUrl;
    setShownText(m_error, QString());
    m_import->setEnabled(false);
    m_status->setText(tx("transfer.ui.sending"));
    m_progress->showBusy();
    setPhase(Phase::sending);

    QList<QJsonObject> bodies;
    for (const transfer::ImportedTask& task : read.tasks)
        bodies.append(task.body);
    const TaskApi::ImportProgress progress = [self](qsizetype created, qsizetype total) {
        if (self)
            self->showProgress(created, total);
    };
    ImportOutcome outcome;
    std::exception_ptr failure;
    QString failureText;
    try {
        const ServicesPtr services = co_await requireSession(app);
        ImportOutcome done = co_await services->tasks.importTasks(bodies, progress);
        outcome = std::move(done);
    } catch (const SessionUnavailable& e) {
        failure = std::current_exception();
        failureText = tx("transfer.cli.unreachable", {{"address", server.toString()},
                                                      {"reason", QString::fromUtf8(e.what())}}) +
                      '\n' + tx("transfer.cli.nothingImported");
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        logFailure("importing tasks", failure);
        if (failureText.isEmpty())
            failureText = transfer::importFailureText(failure, read, server);
        const bool retry = transfer::nothingStored(failure);
        // Whatever an older server stored before it stopped is on the list now.
        if (!retry)
            fireAndForget(app.tasks().refresh(), "reloading the list after an import");
        if (self) {
            self->showFailure(failureText, retry);
            self->setPhase(Phase::failed);
        }
        co_return;
    }
    fireAndForget(app.tasks().refresh(), "reloading the list after an import");
    if (window)
        AppToast::show(window, tx("transfer.cli.imported", {{"n", outcome.created.size()}}));
    if (self)
        self->m_layer.close();
}

ImportDialog* openImportDialog(QWidget* window, AppState& app, const QString& path) {
    auto* dialog = new ImportDialog(app, path);
    ModalOptions options;
    options.initialFocus = dialog->cancelButton();
    dialog->setLayer(openModal(window, dialog, options));
    fireAndForget(dialog->load(), "reading a task file");
    return dialog;
}

} // namespace plodwise
