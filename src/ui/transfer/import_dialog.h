#pragma once

#include "kit/modal_card.h"
#include "transfer/task_files.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <exception>
#include <optional>

class QLabel;

namespace plodwise {

class AppState;
class DialogButton;
class ProgressTrack;

// The import of a task file: reads it, shows what will be imported, what is skipped (with its
// place in the file) and what is not kept, and on "Import" sends every task in one request.
// While sending it shows its progress and cannot be closed; a failure stays in the dialog,
// saying what of the file is stored. Once done the list reloads and a toast says how many.
// Every text, the file's reading included, is worded anew when the language changes.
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
    ProgressTrack* progressBar() const { return m_progress; }

    // Reads the file (emits phaseChanged when the preview or the refusal shows).
    QCoro::Task<void> load();
    // Sends the tasks read (the Import button).
    void send();

signals:
    void phaseChanged(Phase phase);

protected:
    void changeEvent(QEvent* event) override;

private:
    struct Count {
        qsizetype created;
        qsizetype total;
    };

    QCoro::Task<void> runSend();
    void setPhase(Phase phase);
    void showProgress(qsizetype created, qsizetype total);
    void showFailure(std::exception_ptr failure, bool mayRetry);
    void retranslate();
    // Puts the file's reading, the phase's status and the failure in the current language.
    void showTexts();

    AppState& m_app;
    QString m_path;
    LayerHandle m_layer;
    Phase m_phase = Phase::reading;
    transfer_files::FileReading m_reading;
    // While sending: how many of the tasks are stored, once an older server counts them.
    std::optional<Count> m_count;
    // Why the last send failed.
    std::exception_ptr m_failure;
    QLabel* m_summary;
    QLabel* m_details;
    QLabel* m_error;
    QLabel* m_status;
    ProgressTrack* m_progress;
    DialogButton* m_cancel;
    DialogButton* m_import;
};

// Opens the import dialog for `path` over the window and starts reading the file.
ImportDialog* openImportDialog(QWidget* window, AppState& app, const QString& path);

} // namespace plodwise
