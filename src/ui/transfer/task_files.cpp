/*
 * Builds the file dialogs for exporting and importing task files, and reads a chosen file into an
 * unworded FileReading. On export, exportFilters and exportTarget share the kExportTypes table, so
 * the filter string the dialog hands back is matched by rebuilding it with filterOf in the same
 * language. On import, readTaskFileAt runs readRaw inline for small files or on a worker QThread
 * for larger ones. It then sorts the raw outcome into an open error, a refusal, an unknown format
 * or a parse result, which failureText later puts into words.
 */
#include "transfer/task_files.h"

#include "i18n/i18n.h"
#include "transfer/transfer_wording.h"

#include <QCoro/QCoroThread>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <memory>

namespace plodwise::transfer_files {
namespace {

using transfer::TaskFileFormat;

// Files up to this size are read at once; larger ones on a worker thread.
constexpr qint64 kReadInPlaceBytes = 256 * 1024;

// readRaw never calls this, because it may run on the worker thread and the tables belong to the
// UI thread.
QString tx(const char* key, const QVariantHash& params = {}) {
    return I18n::t(QLatin1String(key), params);
}

struct ExportType {
    const char* labelKey;
    const char* extension;
    TaskFileFormat format;
};

// The order is the order of filters in the save dialog, and the first entry (JSON) is the one
// askExportTarget preselects.
constexpr ExportType kExportTypes[] = {
    {"transfer.ui.typeJson", "json", TaskFileFormat::plodwiseJson},
    {"transfer.ui.typeCsv", "csv", TaskFileFormat::plodwiseCsv},
    {"transfer.ui.typeIcs", "ics", TaskFileFormat::icalendar},
};

// exportTarget compares the dialog's selected filter with this string, so both sides must be built
// in the same language.
QString filterOf(const ExportType& type) {
    return QStringLiteral("%1 (*.%2)").arg(tx(type.labelKey), QLatin1String(type.extension));
}

// Only presence is tested, so the variable selects Qt's dialog whatever its value.
QFileDialog::Options dialogOptions() {
    return qEnvironmentVariableIsSet("PLODWISE_QT_FILE_DIALOG") ? QFileDialog::DontUseNativeDialog
                                                                : QFileDialog::Options();
}

// Falls back to the home folder when the platform reports no documents folder.
QString startFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::HomeLocation)
                               : documents;
}

// What the worker finds, before anything is put in words (the tables belong to the UI
// thread).
struct RawReading {
    // When set, readTaskFileAt reports it ahead of every other field.
    QString openError;
    std::optional<transfer::ImportResult> refusal;
    std::optional<TaskFileFormat> format;
    transfer::ImportResult result;
};

// Each early return fills openError or refusal; a file of unknown format returns with format
// unset, plus a refusal when decoding also rejects it.
RawReading readRaw(const QString& path, const Clock& clock) {
    RawReading raw;
    // Refused before it is read, with its real size.
    const qint64 size = QFileInfo(path).size();
    // A size of exactly kMaxFileBytes is accepted; a missing file reports 0 here and fails at open
    // instead.
    if (size > transfer::kMaxFileBytes) {
        raw.refusal = transfer::ImportResult::refused(QStringLiteral("transfer.error.tooLarge"),
                                                      QString::number(size));
        return raw;
    }
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        raw.openError = in.errorString();
        return raw;
    }
    // One byte past the limit is enough for the readers to refuse a file that grew meanwhile.
    const QByteArray bytes = in.read(transfer::kMaxFileBytes + 1);
    // A read error is reported like an open failure, with the device's reason.
    if (in.error() != QFileDevice::NoError) {
        raw.openError = in.errorString();
        return raw;
    }
    raw.format = transfer::detectTaskFileFormat(bytes);
    if (!raw.format) {
        // A file refused for its size or encoding says so rather than "unknown format".
        raw.refusal = transfer::decodeFile(bytes).refusal;
        return raw;
    }
    raw.result = transfer::readTaskFile(bytes, *raw.format, clock);
    return raw;
}

} // namespace

// Built on each call, so the labels follow the current language.
QStringList exportFilters() {
    QStringList filters;
    for (const ExportType& type : kExportTypes)
        filters.append(filterOf(type));
    return filters;
}

// For example, "tasks.CSV" gives CSV whatever the filter, since the suffix is lowercased; "tasks"
// with the iCalendar filter gives "tasks.ics"; "tasks.txt" with the JSON filter gives
// "tasks.txt.json".
std::optional<ExportTarget> exportTarget(const QString& chosen, const QString& filter) {
    if (chosen.isEmpty())
        return std::nullopt;
    const QString suffix = QFileInfo(chosen).suffix().toLower();
    for (const ExportType& type : kExportTypes) {
        if (suffix == QLatin1String(type.extension))
            return ExportTarget{chosen, type.format};
    }
    // No extension, or one that is none of ours: the chosen type's is added.
    for (const ExportType& type : kExportTypes) {
        if (filter == filterOf(type))
            return ExportTarget{chosen + '.' + QLatin1String(type.extension), type.format};
    }
    // A filter matching none of the built strings falls back to JSON.
    return ExportTarget{chosen + QStringLiteral(".json"), TaskFileFormat::plodwiseJson};
}

std::optional<ExportTarget> askExportTarget(QWidget* parent) {
    const QStringList filters = exportFilters();
    // The dialog writes the user's chosen filter back into this variable.
    QString filter = filters.first();
    const QString chosen =
        QFileDialog::getSaveFileName(parent, tx("transfer.ui.exportTitle"),
                                     startFolder() + QStringLiteral("/plodwise-tasks.json"),
                                     filters.join(QLatin1String(";;")), &filter, dialogOptions());
    return exportTarget(chosen, filter);
}

QString askImportFile(QWidget* parent) {
    // The first filter narrows to the three known extensions, and the second shows any file,
    // leaving recognition to detectTaskFileFormat.
    const QString filters = QStringLiteral("%1 (*.json *.csv *.ics);;%2 (*)")
                                .arg(tx("transfer.ui.typeAll"), tx("transfer.ui.typeAny"));
    return QFileDialog::getOpenFileName(parent, tx("transfer.ui.importTitle"), startFolder(),
                                        filters, nullptr, dialogOptions());
}

// The worker lambda captures clock by reference, so the caller must keep it alive until this task
// completes.
QCoro::Task<FileReading> readTaskFileAt(QString path, const Clock& clock) {
    RawReading raw;
    if (QFileInfo(path).size() <= kReadInPlaceBytes) {
        raw = readRaw(path, clock);
    } else {
        // The result lives in a shared_ptr held by both the lambda and the coroutine, and is read
        // only after the thread has finished.
        auto shared = std::make_shared<RawReading>();
        std::unique_ptr<QThread> worker(
            QThread::create([shared, path, &clock] { *shared = readRaw(path, clock); }));
        worker->start();
        // Named: the awaited object must outlive the wait.
        auto watch = qCoro(worker.get());
        const bool finished = co_await watch.waitForFinished();
        Q_UNUSED(finished);
        raw = std::move(*shared);
    }
    FileReading reading;
    // An open error wins, then a refusal, then an unknown format; only a recognised file carries a
    // result.
    if (!raw.openError.isEmpty()) {
        reading.openError = raw.openError;
    } else if (raw.refusal) {
        reading.refusal = std::move(raw.refusal);
    } else if (!raw.format) {
        reading.formatUnknown = true;
    } else {
        reading.format = *raw.format;
        reading.result = std::move(raw.result);
    }
    co_return reading;
}

// Tests the fields in the order readTaskFileAt filled them; a parsed result that is not ok is
// worded as a refusal too.
QString failureText(const FileReading& reading, const QString& name) {
    if (reading.openError)
        return tx("transfer.cli.cannotRead", {{"file", name}, {"reason", *reading.openError}});
    if (reading.refusal)
        return transfer::refusalText(*reading.refusal);
    if (reading.formatUnknown)
        return tx("transfer.ui.formatUnknown");
    return reading.result.ok() ? QString() : transfer::refusalText(reading.result);
}

} // namespace plodwise::transfer_files
