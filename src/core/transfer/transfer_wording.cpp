/*
 * Builds the text, in the current language through I18n::t, that the user sees about an import.
 * placeText, itemRuns, skipLine and droppedLine make single lines, and readingSummary puts them
 * together for a whole reading. refusalText decides before sending whether anything can go.
 * failureText, importFailureText and nothingStored explain a failure held in an exception_ptr by
 * rethrowing it and catching it by type. An ImportInterrupted gets a report of how far the import
 * got; any other failure is worded by importRefusal and followed by whether anything may have been
 * stored, as outcomeUnknown decides.
 */
#include "transfer/transfer_wording.h"

#include "api/errors.h"
#include "api/task_api.h"
#include "i18n/i18n.h"

#include <QRegularExpression>
#include <algorithm>

namespace plodwise::transfer {
namespace {

// Wraps a Latin-1 key and its parameters for I18n::t.
QString tr(const char* key, const QVariantHash& params = {}) {
    return I18n::t(QLatin1String(key), params);
}

// The server's own words for a refusal, else the failure's text.
QString serverMessage(const ApiException& e) {
    // The "message" member of the answer's body is preferred when it is non-empty; otherwise the
    // exception's own message is used.
    if (e.body()) {
        const QString message = e.body()->value(QStringLiteral("message")).toString();
        if (!message.isEmpty())
            return message;
    }
    return e.message();
}

// Why the server refused an import that it answered: nothing of it was stored.
QString importRefusal(const std::exception_ptr& error, const ImportResult& read,
                      const QUrl& server) {
    // 409 and 429 get their own wording. A 400 whose message begins "tasks[N]:" with N inside
    // read.tasks names that task's place. Everything else, including exceptions that are not
    // ApiException (swallowed by catch (...)), falls through to failureText.
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        const QString message = serverMessage(e);
        if (e.statusCode() == 409)
            return tr("transfer.cli.overCap", {{"message", message}});
        if (e.statusCode() == 429)
            return tr("transfer.cli.tooOften", {{"message", message}});
        // "tasks[3]: …" names the element; the user knows it by its place in the file.
        static const QRegularExpression element(QStringLiteral(R"(^tasks\[(\d+)\]:\s*(.*)$)"),
                                                QRegularExpression::DotMatchesEverythingOption);
        // Example: "tasks[3]: title too long" with five tasks read gives index 3, so the place of
        // read.tasks[3] and "title too long". DotMatchesEverything lets that message run over
        // several lines.
        const QRegularExpressionMatch m = element.match(message);
        const qsizetype index = m.hasMatch() ? m.captured(1).toLongLong() : -1;
        if (e.statusCode() == 400 && index >= 0 && index < read.tasks.size())
            return tr("transfer.cli.taskRefused",
                      {{"place", placeText(read.tasks[index].at)}, {"message", m.captured(2)}});
    } catch (...) {
    }
    return failureText(error, server);
}

// Whether a failure of the one import request leaves open whether the server stored it.
bool outcomeUnknown(const std::exception_ptr& error) {
    // Only a TransportError other than connectTimeout returns true. An ApiException means the
    // server answered, and anything else returns false.
    try {
        std::rethrow_exception(error);
    } catch (const TransportError& e) {
        // Only a connection never made sent nothing: a closed connection, a time-out after
        // sending or a server error may come after the server stored it.
        return e.kind() != TransportError::Kind::connectTimeout;
    } catch (...) {
        return false;
    }
}

} // namespace

QString formatName(TaskFileFormat format) {
    switch (format) {
    case TaskFileFormat::plodwiseJson:
        return QStringLiteral("Plodwise JSON");
    case TaskFileFormat::plodwiseCsv:
        return QStringLiteral("Plodwise CSV");
    case TaskFileFormat::icalendar:
        return QStringLiteral("iCalendar");
    case TaskFileFormat::todoistCsv:
        return QStringLiteral("Todoist CSV");
    }
    // Reached only for a value outside the listed formats.
    return {};
}

QString placeText(const Position& at) {
    // A line of 0 or less stands for a format without lines, so only the item is given.
    if (at.line > 0)
        return tr("transfer.cli.atLine", {{"line", at.line}, {"item", at.item}});
    return tr("transfer.cli.atItem", {{"item", at.item}});
}

QString itemRuns(const QList<Position>& where) {
    QList<int> items;
    for (const Position& at : where)
        items.append(at.item);
    // Sorted and deduplicated so that runs can be found in one pass. Example: items 7, 1, 2, 3, 9,
    // 2 become 1, 2, 3, 7, 9 and read "1–3, 7, 9".
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
    QStringList runs;
    for (qsizetype i = 0; i < items.size();) {
        qsizetype j = i;
        while (j + 1 < items.size() && items[j + 1] == items[j] + 1)
            ++j;
        // After ten runs an ellipsis replaces whatever is left, even when only one run remains.
        if (runs.size() == 10) {
            runs.append(QStringLiteral("…"));
            break;
        }
        runs.append(j == i ? QString::number(items[i])
                           : QStringLiteral("%1–%2").arg(items[i]).arg(items[j]));
        i = j + 1;
    }
    return runs.join(QLatin1String(", "));
}

QString skipLine(const SkippedItem& s) {
    const QString reason = I18n::t(s.reasonKey);
    if (s.detail.isEmpty())
        return tr("transfer.cli.skipLine", {{"place", placeText(s.at)}, {"reason", reason}});
    return tr("transfer.cli.skipLineDetail",
              {{"place", placeText(s.at)}, {"reason", reason}, {"detail", s.detail}});
}

QString droppedLine(const DroppedField& d) {
    QString line =
        tr("transfer.cli.droppedLine",
           {{"field", d.field}, {"items", itemRuns(d.where)}, {"reason", I18n::t(d.reasonKey)}});
    // The values are appended after a space on the same line.
    if (!d.values.isEmpty())
        line += ' ' +
                tr("transfer.cli.droppedValues", {{"values", d.values.join(QLatin1String(", "))}});
    return line;
}

QString readingSummary(const QString& file, TaskFileFormat format, const ImportResult& r) {
    QString out = tr("transfer.cli.fileRead", {{"file", file}, {"format", formatName(format)}});
    // Every part ends with a line break, so the text ends with one.
    out += '\n' + tr("transfer.cli.tasksFound", {{"n", r.tasks.size()}}) + '\n';
    if (!r.skipped.isEmpty()) {
        out += tr("transfer.cli.skippedHeader", {{"n", r.skipped.size()}}) + '\n';
        for (const SkippedItem& s : r.skipped)
            out += QStringLiteral("  ") + skipLine(s) + '\n';
    }
    if (!r.dropped.isEmpty()) {
        out += tr("transfer.cli.droppedHeader") + '\n';
        for (const DroppedField& d : r.dropped)
            out += QStringLiteral("  ") + droppedLine(d) + '\n';
    }
    return out;
}

QString refusalText(const ImportResult& read) {
    // A refused reading reports its error key with its detail. A reading with no tasks reports
    // "nothing to import" when nothing was skipped, and "nothing importable" when everything was
    // skipped. Empty means the import may go ahead.
    if (!read.ok())
        return I18n::t(read.errorKey, {{QStringLiteral("detail"), read.errorDetail}});
    if (read.tasks.isEmpty())
        return read.skipped.isEmpty() ? tr("transfer.cli.nothingToImport")
                                      : tr("transfer.cli.nothingImportable");
    return {};
}

QString failureText(const std::exception_ptr& error, const QUrl& server) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        // 401 is worded as a refused sign-in. Other refusals show the status, or 0 when there is
        // none. An exception that is not a std::exception is not caught here and leaves the
        // function.
        if (e.statusCode() == 401)
            return tr("transfer.cli.signInRefused");
        return tr("transfer.cli.serverRefused",
                  {{"status", e.statusCode().value_or(0)}, {"message", serverMessage(e)}});
    } catch (const TransportError& e) {
        return tr("transfer.cli.unreachable",
                  {{"address", server.toString()}, {"reason", QString::fromUtf8(e.what())}});
    } catch (const std::exception& e) {
        return tr("transfer.cli.badAnswer", {{"reason", QString::fromUtf8(e.what())}});
    }
}

QString importFailureText(const std::exception_ptr& failure, const ImportResult& read,
                          const QUrl& server) {
    try {
        std::rethrow_exception(failure);
    } catch (const ImportInterrupted& stopped) {
        // The older server's path: say exactly how far it got.
        const qsizetype created = stopped.created().size();
        // Refused as a single create: the import's own readings (the whole import over the
        // cap, an element's index) do not apply.
        const QString why = failureText(stopped.cause(), server);
        QString text = tr("transfer.cli.oneByOne") + '\n';
        // When created equals total, every task was created before the failure, and only the count
        // and the cause are reported.
        if (created == stopped.total())
            return text + tr("transfer.cli.orderFailed", {{"n", created}, {"reason", why}});
        // Otherwise read.tasks[created] is where the import stopped. Example: total 10 and created
        // 4 name read.tasks[4] as the stopping point and read.tasks[3] as the last task created.
        text += tr("transfer.cli.stoppedMidway", {{"created", created},
                                                  {"total", stopped.total()},
                                                  {"place", placeText(read.tasks[created].at)},
                                                  {"reason", why}});
        if (created > 0)
            text += '\n' + tr("transfer.cli.createdUpTo",
                              {{"n", created}, {"place", placeText(read.tasks[created - 1].at)}});
        return text;
    } catch (...) {
    }
    // Any other failure: its wording, then whether part of the import may have been stored.
    const QString why = importRefusal(failure, read, server);
    return why + '\n' +
           (outcomeUnknown(failure) ? tr("transfer.cli.maybeImported")
                                    : tr("transfer.cli.nothingImported"));
}

// Always false for ImportInterrupted, even when it created none. Otherwise true only when
// outcomeUnknown rules out storage.
bool nothingStored(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ImportInterrupted&) {
        return false;
    } catch (...) {
    }
    return !outcomeUnknown(error);
}

} // namespace plodwise::transfer
