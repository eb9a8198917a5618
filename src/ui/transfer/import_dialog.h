#pragma once

#include "kit/modal_card.h"
#include "transfer/task_files.h"

#include <QCoro/QCoroTask>
#include <QPointer>

class QLabel;

namespace plodwise {

class AppState;
class DialogButton;
class TransferProgress;

// The import of a task file: reads it, shows what will be imported, what is skipped (with its
// place in the file) and what is not kept, and on "Import" sends every task in one request.
// While sending it shows its progress and cannot be closed; a failure stays in the dialog,
// saying what of the file is stored. Once done the list reloads and a toast says how many.
class ImportDialog : public ModalCard {
    Q_OBJECT

public:
    enum class Phase { reading, refused, preview, sending, failed };

    ImportDialog(AppState& app, QString path, QWidget* parent = nullptr);

    void setLayer(LayerHandle layer) { m_layer = layer; }
    Phase phase() const { return m_phase; }
    // What the body shows: the file, the count, skipped and not kept; the failure, if any.
    QString previewText() const;
    QString errorText() const;
    DialogButton* importButton() const { return m_import; }
    DialogButton* cancelButton() const { return m_cancel; }
    TransferProgress* progressBar() const { return m_progress; }

    // Reads the file (emits phaseChanged when the preview or the refusal shows).
    QCoro::Task<void> load();
    // Sends the tasks read (the Import button).
    void send();

signals:
    void phaseChanged(Phase phase);

private:
    QCoro::Task<void> runSend();
    void setPhase(Phase phase);
    void showReading();
    void showProgress(qsizetype created, qsizetype total);
    void showFailure(const QString& text, bool mayRetry);

    AppState& m_app;
    QString m_path;
    LayerHandle m_layer;
    Phase m_phase = Phase::reading;
    transfer_files::FileReading m_reading;
    QLabel* m_summary;
    QLabel* m_details;
    QLabel* m_error;
    QLabel* m_status;
    TransferProgress* m_progress;
    DialogButton* m_cancel;
    DialogButton* m_import;
};

// Opens the import dialog for `path` over the window and starts reading the file.
ImportDialog* openImportDialog(QWidget* window, AppState& app, const QString& path);

} // namespace plodwise
