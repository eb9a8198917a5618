#pragma once

#include "platform/clock.h"
#include "transfer/task_file.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

// Choosing and reading task files for the import and export of the window.
namespace plodwise::transfer_files {

// The types the save dialog offers, in the current language: JSON, CSV, iCalendar.
QStringList exportFilters();
// The format a name chosen in the save dialog asks for: its extension, else the chosen filter,
// whose extension is then added to the name. Nothing for an empty name.
struct ExportTarget {
    QString path;
    transfer::TaskFileFormat format;
};
std::optional<ExportTarget> exportTarget(const QString& chosen, const QString& filter);

// The desktop's own dialogs where the platform has them. PLODWISE_QT_FILE_DIALOG=1 (tests)
// asks for Qt's dialog, which assistive tools can reach. Empty when cancelled.
std::optional<ExportTarget> askExportTarget(QWidget* parent);
QString askImportFile(QWidget* parent);

// A file read and recognised, or why it was refused: the system's reason it could not be read,
// a refusal of its size or encoding, or no known format. Kept unworded, so a dialog can say it
// again in another language (failureText).
struct FileReading {
    std::optional<QString> openError;
    std::optional<transfer::ImportResult> refusal;
    bool formatUnknown = false;
    transfer::TaskFileFormat format = transfer::TaskFileFormat::plodwiseJson;
    transfer::ImportResult result;
};
// Why the file `name` was refused, in the current language; empty when it was read.
QString failureText(const FileReading& reading, const QString& name);
// Reads and recognises `path`; the reading and the parse of a large file run on a worker
// thread, so the window keeps answering.
QCoro::Task<FileReading> readTaskFileAt(QString path, const Clock& clock);

} // namespace plodwise::transfer_files
