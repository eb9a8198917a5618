/*
 * Runs the window's export and import commands. Export asks for a target, fetches the current list
 * from the server, writes it in the chosen format and reports through a toast. Import only picks a
 * file and hands it to the import dialog. The export coroutine is started with fireAndForget, so
 * the window may be gone by the time a toast is due, which is why each toast checks the QPointer
 * first.
 */
#include "transfer/transfer_actions.h"

#include "auth/account_actions.h"
#include "i18n/i18n.h"
#include "kit/app_toast.h"
#include "state/app_state.h"
#include "state/fire_and_forget.h"
#include "transfer/import_dialog.h"
#include "transfer/transfer_wording.h"

#include <QFileInfo>
#include <QSaveFile>

namespace plodwise {
namespace {

QString tx(const char* key, const QVariantHash& params = {}) {
    return I18n::t(QLatin1String(key), params);
}

} // namespace

void startExport(QWidget* window, AppState& app) {
    const std::optional<transfer_files::ExportTarget> target =
        transfer_files::askExportTarget(window);
    if (target)
        fireAndForget(exportTasksTo(window, app, *target), "exporting tasks");
}

QCoro::Task<bool> exportTasksTo(QPointer<QWidget> window, AppState& app,
                                transfer_files::ExportTarget target) {
    const QString name = QFileInfo(target.path).fileName();
    QList<Task> tasks;
    // Any exception from the session or the fetch is kept here and handled below, so the coroutine
    // returns false rather than throwing.
    std::exception_ptr failure;
    try {
        // Fresh from the server: the list on screen may be older than a change made elsewhere.
        const ServicesPtr services = co_await requireSession(app);
        QList<Task> fresh = co_await services->tasks.list();
        tasks = std::move(fresh);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        logFailure("fetching the list to export", failure);
        if (window)
            AppToast::show(window, transfer::failureText(failure, app.settings().apiBaseUrl));
        co_return false;
    }
    const QByteArray bytes = transfer::writeTaskFile(tasks, target.format, app.clock());
    QSaveFile out(target.path);
    // The checks short-circuit, so a failed open or a short write skips commit; QSaveFile then
    // discards its temporary file and leaves any earlier file as it was.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        qWarning() << "writing the export failed:" << out.errorString();
        if (window)
            AppToast::show(window, tx("transfer.cli.cannotWrite",
                                      {{"file", name}, {"reason", out.errorString()}}));
        co_return false;
    }
    if (window)
        AppToast::show(window, tx("transfer.cli.exported", {{"n", tasks.size()}, {"file", name}}));
    co_return true;
}

void startImport(QWidget* window, AppState& app) {
    const QString path = transfer_files::askImportFile(window);
    if (!path.isEmpty())
        openImportDialog(window, app, path);
}

} // namespace plodwise
