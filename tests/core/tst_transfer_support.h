/*
 * Helpers for the transfer tests. mondayNine gives a ManualClock fixed at a Berlin Monday morning.
 * fixture loads input bytes from the fixture folder. The formatters turn an ImportResult's skipped
 * items, dropped fields and task bodies into string lists, so a QCOMPARE on a list prints the
 * entries that differ. sampleTasks builds five tasks, ids 11 to 15, whose dates sit on either side
 * of that clock's day, so tests that read it meet due, done and repeating cases against one fixed
 * "now".
 */
#pragma once

// Shared by the task-file tests: a clock, a set of tasks that uses every field, and ways to
// show results as text so that a table row names what differs.
#include "berlin.h"
#include "transfer/import_result.h"

#include <QFile>
#include <QJsonDocument>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>

namespace transfertest {

using namespace plodwise;

// Monday 2025-03-10, 09:00 in Berlin.
inline ManualClock mondayNine() {
    return ManualClock(berlinAt(2025, 3, 10, 9, 0), berlin());
}

// Reads a file from the TRANSFER_FIXTURES folder, which the build must define as a string literal.
// A file that can't be opened ends the whole test run through qFatal, instead of returning empty
// bytes that a reader would report as a format error.
inline QByteArray fixture(const QString& name) {
    QFile file(QStringLiteral(TRANSFER_FIXTURES "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// QJsonObject serializes its keys in sorted order, so this text is stable and can be compared with
// literal strings in which keys appear alphabetically.
inline QString compact(const QJsonObject& o) {
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// "line/item key detail" for each skip, so a table can list them.
inline QStringList skipsOf(const transfer::ImportResult& r) {
    QStringList out;
    for (const transfer::SkippedItem& s : r.skipped)
        out << QStringLiteral("%1/%2 %3%4")
                   .arg(s.at.line)
                   .arg(s.at.item)
                   .arg(s.reasonKey, s.detail.isEmpty() ? QString() : u' ' + s.detail);
    return out;
}

// "field reason [values]" for each dropped field.
inline QStringList droppedOf(const transfer::ImportResult& r) {
    QStringList out;
    for (const transfer::DroppedField& d : r.dropped) {
        QString line = d.field + u' ' + d.reasonKey;
        if (!d.values.isEmpty())
            line += QStringLiteral(" [") + d.values.join(u',') + u']';
        out << line;
    }
    return out;
}

// One compact JSON string per imported task, in the order of r.tasks.
inline QStringList bodiesOf(const transfer::ImportResult& r) {
    QStringList out;
    for (const transfer::ImportedTask& t : r.tasks)
        out << compact(t.body);
    return out;
}

// Milliseconds since the epoch for a Berlin wall-clock time, the form the reminderAt fields hold.
inline qint64 berlinMs(int y, int mo, int d, int h, int mi) {
    return berlinAt(y, mo, d, h, mi).toMSecsSinceEpoch();
}

// Every field in use, the awkward texts included. Dates are around the clock's Monday.
inline QList<Task> sampleTasks() {
    QList<Task> tasks;
    // Task 11 is a one-off with a postponed due date, one of two checks done, and a reminder two
    // days after the clock's Monday.
    TaskFields a;
    a.id = 11;
    // Quotes and a comma in the title, plus both a CRLF and a lone LF in the description, so a
    // writer has to quote these fields and keep each line ending as it stands.
    a.text = QStringLiteral("Pay \"rent\", then call Ana");
    a.description = QStringLiteral("line one\r\nline two, with comma\nand a \"quote\"");
    a.type = QStringLiteral("once");
    a.createdDate = QStringLiteral("2025-03-01");
    a.dueDate = QStringLiteral("2025-03-12");
    a.postponedFromDueDate = QStringLiteral("2025-03-11");
    a.targetCount = 2;
    a.checkedCount = 1;
    a.lastCheckedDate = QStringLiteral("2025-03-09");
    a.sortOrder = -3;
    a.updatedAt = 1741500000000;
    a.reminderAt = berlinMs(2025, 3, 12, 18, 30);
    a.reminderTime = QStringLiteral("18:30");
    tasks << Task(a);

    TaskFields b;
    b.id = 12;
    // Begins with "=" and holds emoji, one of them followed by a skin-tone modifier, so characters
    // outside the BMP and multi-code-point sequences are exercised.
    b.text = QStringLiteral("=SUM(A1:A9) 🌱 water the plants 👍🏽");
    b.type = QStringLiteral("repeat");
    b.createdDate = QStringLiteral("2025-02-20");
    // Weekly on weekdays 1 and 4 with no day of month; its reminder is 19:00 on the clock's own
    // Monday.
    b.repeat = TaskRepeat{QStringLiteral("weekly"), QList<int>{1, 4}, std::nullopt};
    b.targetCount = 1;
    b.sortOrder = 0;
    b.reminderAt = berlinMs(2025, 3, 10, 19, 0);
    b.reminderTime = QStringLiteral("19:00");
    tasks << Task(b);

    TaskFields c;
    c.id = 13;
    c.text = QStringLiteral("Monthly report");
    // Long enough to be folded, with characters of several bytes.
    c.description =
        QStringLiteral("@team +1 -2 ") +
        QStringLiteral("Zusammenfassung für das Quartal – 売上と費用の概要 🌍 ").repeated(3);
    c.type = QStringLiteral("repeat");
    c.createdDate = QStringLiteral("2025-01-31");
    // Monthly on day 31 and created on January 31, so a writer meets a day that shorter months
    // lack.
    c.repeat = TaskRepeat{QStringLiteral("monthly"), std::nullopt, 31};
    c.targetCount = 3;
    tasks << Task(c);

    TaskFields d;
    // Task 14 is done: completed on its due date, the day before the clock's Monday, with both a
    // completion date and a millisecond stamp.
    d.id = 14;
    d.text = QStringLiteral("Finished one-off");
    d.type = QStringLiteral("once");
    d.createdDate = QStringLiteral("2025-03-08");
    d.dueDate = QStringLiteral("2025-03-09");
    d.checkedCount = 1;
    d.completedDate = QStringLiteral("2025-03-09");
    d.lastCheckedDate = QStringLiteral("2025-03-09");
    d.completedAt = 1741512345000;
    tasks << Task(d);

    TaskFields e;
    // A daily repeat created on the clock's own day, with 4 of 9 checks made.
    e.id = 15;
    e.text = QStringLiteral("Daily stretch");
    e.type = QStringLiteral("repeat");
    e.createdDate = QStringLiteral("2025-03-10");
    e.repeat = TaskRepeat{QStringLiteral("daily"), std::nullopt, std::nullopt};
    e.targetCount = 9;
    e.checkedCount = 4;
    tasks << Task(e);
    return tasks;
}

} // namespace transfertest
