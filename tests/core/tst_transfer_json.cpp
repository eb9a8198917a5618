/*
 * Checks the app's own JSON task file through round trips with writePlodwiseJson and
 * readPlodwiseJson, the documented fixture, per-item skips and whole-file refusals. fileOf builds
 * the envelope the reader expects, with a format name, a version and the task array, so each test
 * varies only the part it is about. A refused file carries an error key, a detail and no tasks.
 * Faults in single items instead become skips numbered by position, and the other items are kept.
 */
#include "transfer/plodwise_json.h"
#include "tst_transfer_support.h"

#include <QJsonArray>

using namespace plodwise;
using namespace plodwise::transfer;
using namespace transfertest;

namespace {

// The version defaults to 1. Passing any other JSON value exercises the version check. toJson uses
// its indented layout, so each key sits on a line of its own.
QByteArray fileOf(const QJsonArray& tasks, const QJsonValue& version = 1) {
    return QJsonDocument(QJsonObject{{QStringLiteral("format"), QStringLiteral("plodwise-tasks")},
                                     {QStringLiteral("version"), version},
                                     {QStringLiteral("tasks"), tasks}})
        .toJson();
}

// Comparing parsed objects rather than bytes ignores spacing and layout, so only the content must
// match.
QJsonObject parsed(const QByteArray& json) {
    return QJsonDocument::fromJson(json).object();
}

} // namespace

class TransferJsonTest : public QObject {
    Q_OBJECT

private slots:
    // Written, read and written again: the same document, every field of every task.
    void writtenFileReadsBackToTheSameJson() {
        const ManualClock clock = mondayNine();
        const QByteArray written = writePlodwiseJson(sampleTasks());
        const ImportResult read = readPlodwiseJson(written, clock);
        QVERIFY2(read.ok(), qPrintable(read.errorKey));
        QCOMPARE(skipsOf(read), QStringList());
        QList<Task> again;
        for (const ImportedTask& t : read.tasks)
            again << t.task;
        // Whole tasks are compared here, not just create bodies.
        QCOMPARE(again, sampleTasks());
        // Rewriting the read tasks must give the same bytes as the first write.
        QCOMPARE(writePlodwiseJson(again), written);
    }

    // The hand-written fixture is the format as documented; reading and writing keeps it.
    void fixtureRoundTripsAndGivesCreateBodiesInOrder() {
        const ManualClock clock = mondayNine();
        const QByteArray file = fixture(QStringLiteral("plodwise_tasks.json"));
        const ImportResult read = readPlodwiseJson(file, clock);
        QVERIFY2(read.ok(), qPrintable(read.errorKey));
        QList<Task> tasks;
        for (const ImportedTask& t : read.tasks)
            tasks << t.task;
        // The fixture need not share the writer's byte layout, so it is compared parsed.
        QCOMPARE(parsed(writePlodwiseJson(tasks)), parsed(file));

        // New ids on import: the bodies carry no id, sort order or change stamp, but the
        // progress and the task's own dates. A past one-off reminder is left out (and noted);
        // a repeating one moves to its next day.
        const QStringList expected = {
            QStringLiteral("{\"createdDate\":\"2025-03-05\",\"description\":\"Bring the blue "
                           "folder\",\"dueDate\":\"2025-03-12\",\"postponedFromDueDate\":"
                           "\"2025-03-11\",\"reminderAt\":%1,\"reminderTime\":\"08:15\","
                           "\"targetCount\":2,\"text\":\"Dentist\",\"type\":\"once\"}")
                .arg(berlinMs(2025, 3, 12, 8, 15)),
            QStringLiteral(
                "{\"createdDate\":\"2025-02-01\",\"lastCheckedDate\":\"2025-03-07\","
                "\"reminderAt\":%1,\"reminderTime\":\"07:00\","
                "\"repeat\":{\"kind\":\"weekly\",\"weekdays\":[1,3,5]},\"targetCount\":1,"
                "\"text\":\"Run\",\"type\":\"repeat\"}")
                .arg(berlinMs(2025, 3, 12, 7, 0)),
            QStringLiteral("{\"checkedCount\":1,\"completedAt\":1740823500000,\"completedDate\":"
                           "\"2025-03-01\",\"createdDate\":\"2025-02-28\",\"dueDate\":"
                           "\"2025-03-01\",\"lastCheckedDate\":\"2025-03-01\",\"targetCount\":1,"
                           "\"text\":\"Old call\",\"type\":\"once\"}"),
            QStringLiteral("{\"createdDate\":\"2025-01-15\",\"repeat\":{\"kind\":\"monthly\","
                           "\"monthDay\":31},\"targetCount\":1,\"text\":\"Pay bills\","
                           "\"type\":\"repeat\"}"),
        };
        QCOMPARE(bodiesOf(read), expected);
        QCOMPARE(read.tasks[2].task->checkedCount, 1);
        QVERIFY(droppedOf(read).contains(QStringLiteral("reminder transfer.note.pastReminder")));
    }

    // Items that break a rule are skipped by number with the reason; the rest still come.
    void badItemsAreSkippedByNumber() {
        const ManualClock clock = mondayNine();
        // A 121-character title is one over the limit, while the last item's 120 characters are
        // accepted.
        const QString long121 = QString(121, u'a');
        QString emoji120;
        for (int i = 0; i < 120; ++i)
            emoji120 += QStringLiteral("👍🏽"); // 120 as people count, 240 code points
        const QJsonArray tasks = {
            QJsonObject{{"text", "fine"}},
            QJsonObject{{"text", "   "}},
            QJsonObject{{"text", long121}},
            QJsonObject{{"text", emoji120}},
            QJsonObject{{"text", "two\nlines"}},
            QJsonObject{{"text", "x"}, {"description", QString(501, u'd')}},
            QJsonObject{{"text", "x"}, {"targetCount", 10}},
            QJsonObject{{"text", "x"}, {"targetCount", "2"}},
            QJsonObject{{"text", "x"}, {"type", "tomorrow"}},
            QJsonObject{{"text", "x"}, {"type", "repeat"}},
            QJsonObject{
                {"text", "x"}, {"type", "repeat"}, {"repeat", QJsonObject{{"kind", "yearly"}}}},
            QJsonObject{{"text", "x"}, {"dueDate", "2025-02-30"}},
            QJsonObject{{"text", "x"}, {"reminderAt", 1}, {"reminderTime", "9:5"}},
            QJsonValue(7),
            QJsonObject{{"text", QString(120, u'b')}},
        };
        const ImportResult read = readPlodwiseJson(fileOf(tasks), clock);
        QVERIFY(read.ok());
        QCOMPARE(skipsOf(read), (QStringList{
                                    "0/2 transfer.skip.titleMissing",
                                    "0/3 transfer.skip.titleTooLong",
                                    "0/4 transfer.skip.titleTooLong",
                                    "0/5 transfer.skip.titleNotOneLine",
                                    "0/6 transfer.skip.descriptionTooLong",
                                    "0/7 transfer.skip.badTargetCount",
                                    "0/8 transfer.skip.badField targetCount",
                                    "0/9 transfer.skip.unknownType",
                                    "0/10 transfer.skip.repeatMissing",
                                    "0/11 transfer.skip.repeatUnsupported",
                                    "0/12 transfer.skip.badDate",
                                    "0/13 transfer.skip.badReminder",
                                    "0/14 transfer.skip.notATask",
                                }));
        // Only items 1 and 15 survive, and item 15 sits exactly at the title limit.
        QCOMPARE(read.tasks.size(), 2);
        QCOMPARE(read.tasks[0].at.item, 1);
        QCOMPARE(read.tasks[1].at.item, 15);
        QCOMPARE(read.tasks[1].task->text, QString(120, u'b'));
    }

    void refusedFiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("errorKey");
        QTest::addColumn<QString>("detail");
        const QByteArray good = fileOf({QJsonObject{{"text", "Café"}}});
        // Dropping the last six bytes cuts off the closing brackets. The expected detail is the
        // number of the last line left: its line breaks plus one.
        QTest::newRow("cut off") << good.left(good.size() - 6) << "transfer.error.badJson"
                                 << QString::number(good.left(good.size() - 6).count('\n') + 1);
        QByteArray latin1 = good;
        latin1.replace("Caf\xC3\xA9", "Caf\xE9");
        QTest::newRow("latin-1") << latin1 << "transfer.error.notUtf8"
                                 << "5";
        QStringDecoder fromUtf8(QStringDecoder::Utf8);
        // With a byte-order mark, UTF-16 gets its own key and an empty detail.
        QStringEncoder toUtf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
        const QByteArray utf16 = toUtf16(fromUtf8(good));
        QTest::newRow("utf-16") << utf16 << "transfer.error.utf16"
                                << "";
        QTest::newRow("another format")
            << QByteArray("{\"format\":\"something\",\"version\":1,\"tasks\":[]}")
            << "transfer.error.notThisFormat"
            << "";
        // A version above the known one is refused, with its number as the detail.
        QTest::newRow("a later version") << fileOf({}, 2) << "transfer.error.unknownVersion"
                                         << "2";
        QByteArray huge = fileOf({});
        // Trailing spaces after the document bring it to one byte over kMaxFileBytes, so size
        // alone refuses it.
        huge.append(QByteArray(kMaxFileBytes + 1 - huge.size(), ' '));
        QTest::newRow("10 MB + 1 byte") << huge << "transfer.error.tooLarge"
                                        << "10485761";
        QJsonArray many;
        for (int i = 0; i < kMaxTasks + 1; ++i)
            many.append(QJsonObject{{"text", "t"}});
        QTest::newRow("10,001 tasks") << fileOf(many) << "transfer.error.tooManyTasks"
                                      << "10001";
    }
    void refusedFiles() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, errorKey);
        QFETCH(QString, detail);
        const ImportResult read = readPlodwiseJson(bytes, mondayNine());
        QCOMPARE(read.errorKey, errorKey);
        QCOMPARE(read.errorDetail, detail);
        // A refused file yields no tasks at all, not even those read before the fault.
        QVERIFY(read.tasks.isEmpty());
    }

    // Exactly at the limits still reads; a byte-order mark is allowed.
    void limitsThemselvesAreAccepted() {
        QJsonArray many;
        for (int i = 0; i < kMaxTasks; ++i)
            many.append(QJsonObject{{"text", "t"}});
        // The byte-order mark counts toward the size: the padding brings the whole buffer, mark
        // included, to exactly kMaxFileBytes. The newlines after the document are accepted as
        // white space.
        QByteArray file = "\xEF\xBB\xBF" + fileOf(many);
        file.append(QByteArray(kMaxFileBytes - file.size(), '\n'));
        const ImportResult read = readPlodwiseJson(file, mondayNine());
        QVERIFY2(read.ok(), qPrintable(read.errorKey));
        QCOMPARE(read.tasks.size(), kMaxTasks);
    }
};

QTEST_GUILESS_MAIN(TransferJsonTest)
#include "tst_transfer_json.moc"
