#pragma once

#include "transfer/task_files.h"

#include <QCoro/QCoroTask>
#include <QPointer>

class QWidget;

namespace plodwise {

class AppState;

// "Export…": asks where in the desktop's save dialog, then writes the list as it is on the
// server now. A toast says how many tasks went out, or why none did.
void startExport(QWidget* window, AppState& app);
// The writing part: fetches the list and replaces the file whole (an earlier file under the
// name stays until the new one is complete). Returns whether it was written.
QCoro::Task<bool> exportTasksTo(QPointer<QWidget> window, AppState& app,
                                transfer_files::ExportTarget target);

// "Import…": asks for a file in the desktop's open dialog, then opens the import dialog.
void startImport(QWidget* window, AppState& app);

} // namespace plodwise
