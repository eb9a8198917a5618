/*
 * Writes tasks in a JSON envelope with a format name and a version, and reads the same shape back.
 * Reading decodes the bytes, parses the JSON and checks the envelope, refusing the whole file on
 * any mismatch. It then builds each element of "tasks" into a Task and passes it to addTask. A
 * ParseError skips that item and names the key.
 */
#include "transfer/plodwise_json.h"

#include "models/parse_error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace plodwise::transfer {
QByteArray writePlodwiseJson(const QList<Task>& tasks) {
    QJsonArray items;
    for (const Task& task : tasks)
        items.append(task.toJson());
    const QJsonObject root{{QStringLiteral("format"), QLatin1String(kJsonFormatName)},
                           {QStringLiteral("version"), kJsonFormatVersion},
                           {QStringLiteral("tasks"), items}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

ImportResult readPlodwiseJson(const QByteArray& bytes, const Clock& clock) {
    DecodedText decoded = decodeFile(bytes);
    if (decoded.refusal)
        return *decoded.refusal;
    // Encoded again from the decoded text, which has no byte-order mark, so error offsets count
    // from the start of the text.
    const QByteArray utf8 = decoded.text.toUtf8();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    if (error.error != QJsonParseError::NoError) {
        const int line = int(utf8.left(error.offset).count('\n')) + 1;
        return ImportResult::refused(QStringLiteral("transfer.error.badJson"),
                                     QString::number(line));
    }
    // A top-level array gives an empty object here, so it fails the format check.
    const QJsonObject root = document.object();
    if (root.value(QStringLiteral("format")).toString() != QLatin1String(kJsonFormatName) ||
        !root.value(QStringLiteral("tasks")).isArray())
        return ImportResult::refused(QStringLiteral("transfer.error.notThisFormat"));
    const QJsonValue version = root.value(QStringLiteral("version"));
    // The version must be a JSON number equal to 1; a string "1" or a 2 is refused, and the detail
    // shows what the file had.
    if (!version.isDouble() || version.toDouble() != kJsonFormatVersion)
        return ImportResult::refused(QStringLiteral("transfer.error.unknownVersion"),
                                     version.toVariant().toString());
    const QJsonArray items = root.value(QStringLiteral("tasks")).toArray();
    if (items.size() > kMaxTasks)
        return ImportResult::refused(QStringLiteral("transfer.error.tooManyTasks"),
                                     QString::number(items.size()));

    ImportResult result;
    for (int i = 0; i < items.size(); ++i) {
        const Position at{0, i + 1};
        if (!items[i].isObject()) {
            result.skip(at, QStringLiteral("transfer.skip.notATask"));
            continue;
        }
        QJsonObject item = items[i].toObject();
        // A file written by hand may leave the id out; the server gives a new one anyway.
        if (!item.contains(QStringLiteral("id")))
            item.insert(QStringLiteral("id"), 0);
        try {
            const Task task = Task::fromJson(item);
            addTask(result, at, *task, clock);
        } catch (const ParseError& e) {
            result.skip(at, QStringLiteral("transfer.skip.badField"), e.key());
        }
    }
    return result;
}

} // namespace plodwise::transfer
