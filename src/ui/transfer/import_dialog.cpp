/*
 * Runs the import of one task file as a modal card whose content follows a phase: reading,
 * refused, preview, sending or failed. load reads the file off the dialog's own lifetime and moves
 * to refused or preview; send then starts runSend, which sends every task in one call, reports
 * progress, and either closes the card with a toast or moves to failed. setPhase sets dismissal
 * and the visibility of progress and status, and showTexts rebuilds every text from the phase, the
 * reading, the count and the failure, so a language change only has to call it again.
 */
#include "transfer/import_dialog.h"

#include "api/task_api.h"
#include "auth/account_actions.h"
#include "i18n/i18n.h"
#include "kit/app_toast.h"
#include "kit/panel.h"
#include "kit/progress_track.h"
#include "state/app_state.h"
#include "state/fire_and_forget.h"
#include "theme/app_theme.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "transfer/transfer_wording.h"

#include <QEvent>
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

// Looks up a translation key, filling its named placeholders from params.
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

// A label with empty text is hidden, so an empty section takes no room in the layout.
void setShownText(QLabel* label, const QString& text) {
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

// For example, 250 skipped rows give a header, 200 bullet lines, and a "more" line with n = 50;
// dropped fields follow after a blank line, which is added only if skipped lines came first.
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

// Why sending failed and what of the file is stored; a session that could not be had sent
// nothing.
QString sendFailureText(const std::exception_ptr& failure, const transfer::ImportResult& read,
                        const QUrl& server) {
    try {
        std::rethrow_exception(failure);
    } catch (const SessionUnavailable& e) {
        return tx("transfer.cli.unreachable",
                  {{"address", server.toString()}, {"reason", QString::fromUtf8(e.what())}}) +
               '\n' + tx("transfer.cli.nothingImported");
    } catch (...) {
    }
    // Every other failure is worded by the shared import wording, which judges what of the file
    // was stored.
    return transfer::importFailureText(failure, read, server);
}

} // namespace

ImportDialog::ImportDialog(AppState& app, QString path, QWidget* parent)
    : ModalCard(tx("transfer.ui.importTitle"), kImportDialogWidth, true, parent)
    , m_app(app)
    , m_path(std::move(path)) {
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::modalSectionGap);
    m_summary = textLabel(body, theme::bodyFontSize, theme::textPrimary, QFont::DemiBold);
    m_details = textLabel(body, theme::smallFontSize, theme::textSecondary);
    m_error = textLabel(body, theme::smallFontSize, theme::dangerRed);
    m_status = textLabel(body, theme::smallFontSize, theme::textTertiary);
    m_progress = new ProgressTrack(body);
    layout->addWidget(m_summary);
    layout->addWidget(m_details);
    layout->addWidget(m_error);
    layout->addWidget(m_status);
    layout->addWidget(m_progress);
    setBody(body);

    QHBoxLayout* footer = this->footer();
    footer->addStretch();
    m_cancel = outlinedButton(QString(), this);
    m_import = primaryButton(QString(), this);
    footer->addWidget(m_cancel);
    footer->addWidget(m_import);
    // Cancel closes the layer; during sending the button is disabled, so this cannot interrupt a
    // send.
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { m_layer.close(); });
    connect(m_import, &QAbstractButton::clicked, this, &ImportDialog::send);
    // Import stays disabled until load has read the file and found something to send.
    m_import->setEnabled(false);
    retranslate();
    // Starts in the reading phase, which shows the file name, the reading status and the progress
    // track.
    setPhase(Phase::reading);
}

QString ImportDialog::previewText() const {
    QStringList parts;
    // Joins the visible, non-empty texts of the summary and details, one per line.
    for (const QLabel* label : {m_summary, m_details})
        if (!label->isHidden() && !label->text().isEmpty())
            parts.append(label->text());
    return parts.join('\n');
}

QString ImportDialog::errorText() const {
    return m_error->isHidden() ? QString() : m_error->text();
}

void ImportDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    ModalCard::changeEvent(event);
}

void ImportDialog::retranslate() {
    setTitle(tx("transfer.ui.importTitle"));
    m_progress->setAccessibleName(tx("transfer.ui.progress"));
    m_import->setText(tx("transfer.ui.import"));
    showTexts();
    m_layer.relayout();
}

void ImportDialog::showTexts() {
    const QString name = QFileInfo(m_path).fileName();
    const transfer::ImportResult& read = m_reading.result;
    // During reading and refused, nothing has been read that can be counted, so the summary is
    // just the file name and the details are empty.
    const bool known = m_phase != Phase::reading && m_phase != Phase::refused;
    setShownText(m_summary,
                 known ? tx("transfer.cli.fileRead",
                            {{"file", name}, {"format", transfer::formatName(m_reading.format)}}) +
                             '\n' + tx("transfer.cli.tasksFound", {{"n", read.tasks.size()}})
                       : name);
    setShownText(m_details, known ? detailsText(read) : QString());
    // Each phase has its own error source: the reading failure when refused, the reason nothing
    // can be sent in preview (empty when the file is fine), and the send failure when failed.
    QString error;
    if (m_phase == Phase::refused)
        error = transfer_files::failureText(m_reading, name);
    else if (m_phase == Phase::preview)
        error = transfer::refusalText(read);
    else if (m_phase == Phase::failed && m_failure)
        error = sendFailureText(m_failure, read, m_app.settings().apiBaseUrl);
    setShownText(m_error, error);
    // Only reading and sending set the status; in the other phases setPhase hides the status
    // label.
    if (m_phase == Phase::reading)
        m_status->setText(tx("transfer.ui.reading"));
    else if (m_phase == Phase::sending)
        m_status->setText(m_count ? tx("transfer.ui.created",
                                       {{"created", m_count->created}, {"total", m_count->total}})
                                  : tx("transfer.ui.sending"));
    // Refused and failed end the dialog's work, so the button reads Close rather than Cancel.
    m_cancel->setText(m_phase == Phase::refused || m_phase == Phase::failed
                          ? tx("transfer.ui.close")
                          : tx("transfer.ui.cancel"));
}

void ImportDialog::setPhase(Phase phase) {
    m_phase = phase;
    const bool sending = phase == Phase::sending;
    // Half a request cannot be taken back: while it runs the dialog stays.
    setDismissable(!sending);
    setCloseVisible(!sending);
    m_cancel->setEnabled(!sending);
    // The progress track and status show only while reading or sending.
    m_progress->setVisible(sending || phase == Phase::reading);
    m_status->setVisible(sending || phase == Phase::reading);
    showTexts();
    m_layer.relayout();
    // Emitted after the texts and layout are updated, so a listener sees the new state.
    emit phaseChanged(phase);
}

QCoro::Task<void> ImportDialog::load() {
    const QPointer<ImportDialog> self(this);
    // The path is copied before the await because the dialog may be destroyed while the file is
    // read.
    const QString path = m_path;
    transfer_files::FileReading reading =
        co_await transfer_files::readTaskFileAt(path, m_app.clock());
    if (!self)
        co_return;
    self->m_reading = std::move(reading);
    // A non-empty failure text means the file could not be used, so Import is hidden and the
    // dialog moves to refused.
    if (!transfer_files::failureText(self->m_reading, QFileInfo(path).fileName()).isEmpty()) {
        self->m_import->setVisible(false);
        self->setPhase(Phase::refused);
        co_return;
    }
    // A file of skipped items only, or none at all: nothing to send.
    self->m_import->setEnabled(transfer::refusalText(self->m_reading.result).isEmpty());
    self->setPhase(Phase::preview);
}

void ImportDialog::send() {
    // Sending is possible only from preview or after a failure, and only while Import is enabled,
    // so repeated clicks during a send are ignored.
    if ((m_phase != Phase::preview && m_phase != Phase::failed) || !m_import->isEnabled())
        return;
    fireAndForget(runSend(), "importing tasks");
}

void ImportDialog::showProgress(qsizetype created, qsizetype total) {
    // The count is kept so that showTexts, and a later retranslate, can word the progress.
    m_count = Count{created, total};
    m_progress->showCount(created, total);
    showTexts();
}

void ImportDialog::showFailure(std::exception_ptr failure, bool mayRetry) {
    m_failure = std::move(failure);
    // Import is offered again only when the failure left nothing stored; otherwise it is hidden.
    m_import->setEnabled(mayRetry);
    m_import->setVisible(mayRetry);
    setPhase(Phase::failed);
}

QCoro::Task<void> ImportDialog::runSend() {
    const QPointer<ImportDialog> self(this);
    AppState& app = m_app;
    // The toast still shows when the window is all that is left.
    const QPointer<QWidget> window(this->window());
    // The reading result is copied so the send does not depend on the dialog staying alive.
    const transfer::ImportResult read = m_reading.result;
    m_failure = nullptr;
    m_count.reset();
    m_import->setEnabled(false);
    // Shows an indeterminate track until the first progress report brings a count.
    m_progress->showBusy();
    setPhase(Phase::sending);

    QList<QJsonObject> bodies;
    for (const transfer::ImportedTask& task : read.tasks)
        bodies.append(task.body);
    // Progress reports may come after the dialog has gone, so each one checks self first.
    const TaskApi::ImportProgress progress = [self](qsizetype created, qsizetype total) {
        if (self)
            self->showProgress(created, total);
    };
    ImportOutcome outcome;
    std::exception_ptr failure;
    try {
        const ServicesPtr services = co_await requireSession(app);
        ImportOutcome done = co_await services->tasks.importTasks(bodies, progress);
        outcome = std::move(done);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        logFailure("importing tasks", failure);
        // A retry is allowed only if nothing was stored; otherwise the list reloads to show the
        // tasks that were kept.
        const bool retry = transfer::nothingStored(failure);
        // Whatever an older server stored before it stopped is on the list now.
        if (!retry)
            fireAndForget(app.tasks().refresh(), "reloading the list after an import");
        if (self)
            self->showFailure(failure, retry);
        co_return;
    }
    // On success the list reloads whether or not the dialog still exists, and the toast counts the
    // tasks the server reports as created.
    fireAndForget(app.tasks().refresh(), "reloading the list after an import");
    if (window)
        AppToast::show(window, tx("transfer.cli.imported", {{"n", outcome.created.size()}}));
    // Closing the layer ends the dialog only when it still exists.
    if (self)
        self->m_layer.close();
}

ImportDialog* openImportDialog(QWidget* window, AppState& app, const QString& path) {
    auto* dialog = new ImportDialog(app, path);
    ModalOptions options;
    // Focus starts on Cancel, since Import is disabled until the file has been read.
    options.initialFocus = dialog->cancelButton();
    dialog->setLayer(openModal(window, dialog, options));
    // The modal is opened before reading starts, so the reading phase shows while the file loads.
    fireAndForget(dialog->load(), "reading a task file");
    return dialog;
}

} // namespace plodwise
