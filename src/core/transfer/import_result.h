#pragma once

#include "models/task.h"
#include "platform/clock.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// What every task-file reader gives back, and the limits and checks they share.
namespace plodwise::transfer {

constexpr qint64 kMaxFileBytes = 10 * 1024 * 1024; // 10,485,760
constexpr int kMaxTasks = 10000;
constexpr int kMaxTitle = 120;       // characters as people count them (the editor's field)
constexpr int kMaxDescription = 500; // likewise
constexpr int kMaxTargetCount = 9;

// Where an item stands in its file: the line it starts on (1-based; 0 when the format has no
// lines to speak of) and its number among the file's items (1-based).
struct Position {
    int line = 0;
    int item = 0;

    bool operator==(const Position&) const = default;
};

// One task ready to be created. `body` is the import request's element for it (a create
// body with the progress and dates the file had); `task` is everything the file said (id and
// stamps included), so a writer can reproduce the file.
struct ImportedTask {
    Position at;
    Task task;
    QJsonObject body;
};

// An item that was not imported. `reasonKey` is a translation key ("transfer.skip.…");
// `detail` holds the offending value or field name (not translated).
struct SkippedItem {
    Position at;
    QString reasonKey;
    QString detail;
};

// A field the file has and Plodwise cannot keep, gathered per field over the whole file.
struct DroppedField {
    QString field;         // the file's own name for it: "PRIORITY", "CATEGORIES", "labels"
    QString reasonKey;     // "transfer.note.…"
    QList<Position> where; // every item that had it
    QStringList values;    // distinct values where they help (labels, sections), in file order
};

struct ImportResult {
    // Set when the whole file is refused ("transfer.error.…"); then nothing else is.
    QString errorKey;
    QString errorDetail;
    QList<ImportedTask> tasks; // in file order
    QList<SkippedItem> skipped;
    QList<DroppedField> dropped;

    bool ok() const { return errorKey.isEmpty(); }

    static ImportResult refused(const QString& key, const QString& detail = {});
    // Adds `where` (and `value`, if new) to the note for `field`, creating it on first use.
    void drop(const QString& field, const QString& reasonKey, Position where,
              const QString& value = {});
    void skip(Position where, const QString& reasonKey, const QString& detail = {});
};

// The checks every reader makes before looking at the content: the size, the encoding (UTF-8,
// a byte-order mark tolerated). Returns the text, or the refusal.
struct DecodedText {
    QString text;
    std::optional<ImportResult> refusal;
};
DecodedText decodeFile(const QByteArray& bytes);

// The first byte that breaks UTF-8 (overlong forms, surrogates and values past U+10FFFF
// included); -1 when the whole is valid.
qsizetype firstInvalidUtf8(const QByteArray& bytes);

// The editor's and the server's rules for a task that is to be created: the reason key of the
// first one it breaks, empty when it may be created. Never shortens anything.
QString checkTask(const TaskFields& fields);

// The import element of a checked task, with a reminder fit for the moment of import: a
// repeating reminder moves on to its next occurrence, a one-off reminder already past is left
// out (reported through `pastReminder`, so the reader can note it).
QJsonObject createBody(const Task& task, const Clock& clock, bool* pastReminder = nullptr);

// Checks the fields and either adds the task or the skip. Returns whether it was added.
bool addTask(ImportResult& result, Position at, TaskFields fields, const Clock& clock);

} // namespace plodwise::transfer
