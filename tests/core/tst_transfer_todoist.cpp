#include "transfer/todoist_csv.h"
#include "tst_transfer_support.h"

using namespace plodwise;
using namespace plodwise::transfer;
using namespace transfertest;

namespace {

QByteArray header() {
    return "TYPE,CONTENT,DESCRIPTION,PRIORITY,INDENT,AUTHOR,RESPONSIBLE,DATE,DATE_LANG,"
           "TIMEZONE\r\n";
}

} // namespace

class TransferTodoistTest : public QObject {
    Q_OBJECT

private slots:
    // A project export written by hand after the documented columns.
    void exportGivesTheseTasksSkipsAndNotes() {
        const ManualClock clock = mondayNine();
        const ImportResult read =
            readTodoistCsv(fixture(QStringLiteral("todoist_export.csv")), clock);
        QVERIFY2(read.ok(), qPrintable(read.errorKey));
        // The 19:00 reminder that both weekly tasks expect falls on the clock's own Monday.
        const QString monSeven = QString::number(berlinMs(2025, 3, 10, 19, 0));
        // Expected bodies in file order. Absent fields are left out rather than written as null,
        // and the second description keeps its CRLF as written.
        const QStringList expected{
            "{\"description\":\"Oat milk if there is none\\n\\nAnd bread, \\\"the good one\\\"\","
            "\"dueDate\":\"2025-03-11\",\"targetCount\":1,\"text\":\"Buy milk\",\"type\":\"once\"}",
            QStringLiteral("{\"description\":\"Balcony,\\r\\nthen kitchen\","
                           "\"reminderAt\":%1,\"reminderTime\":\"19:00\","
                           "\"repeat\":{\"kind\":\"weekly\",\"weekdays\":[1,4]},"
                           "\"targetCount\":1,\"text\":\"Water the plants\",\"type\":\"repeat\"}")
                .arg(monSeven),
            "{\"targetCount\":1,\"text\":\"Subtask here\",\"type\":\"once\"}",
            QStringLiteral("{\"reminderAt\":%1,\"reminderTime\":\"19:00\","
                           "\"repeat\":{\"kind\":\"weekly\",\"weekdays\":[1,4]},"
                           "\"targetCount\":1,\"text\":\"Regar las plantas\","
                           "\"type\":\"repeat\"}")
                .arg(monSeven),
            QStringLiteral("{\"dueDate\":\"2025-03-11\",\"reminderAt\":%1,"
                           "\"reminderTime\":\"19:30\",\"targetCount\":1,\"text\":\"歯医者\","
                           "\"type\":\"once\"}")
                .arg(berlinMs(2025, 3, 11, 19, 30)),
            "{\"repeat\":{\"kind\":\"weekly\",\"weekdays\":[1,2,3,4,5]},\"targetCount\":1,"
            "\"text\":\"Stand-up\",\"type\":\"repeat\"}",
            "{\"dueDate\":\"2025-03-20\",\"targetCount\":1,\"text\":\"Long meeting\","
            "\"type\":\"once\"}",
        };
        QCOMPARE(bodiesOf(read), expected);
        QCOMPARE(read.tasks[0].at, (Position{4, 3}));
        // Three rows are skipped without failing the import: a date text the reader can't parse,
        // with that text as detail; a note row with no task to attach to; and a description over
        // the limit.
        QCOMPARE(skipsOf(read),
                 (QStringList{"14/12 transfer.skip.dateNotUnderstood every other week",
                              "15/13 transfer.skip.noteWithoutTask",
                              "18/16 transfer.skip.descriptionTooLong"}));
        // Values are listed only where the reader collected some; INDENT and both DURATION columns
        // come without any.
        QCOMPARE(droppedOf(read), (QStringList{
                                      "section transfer.note.noSections [Home,Work]",
                                      "labels transfer.note.notKept [errands,shop]",
                                      "PRIORITY transfer.note.noPriority [2,1]",
                                      "INDENT transfer.note.noSubtasks",
                                      "RESPONSIBLE transfer.note.notKept [Ben (456)]",
                                      "DURATION transfer.note.notKept",
                                      "DURATION_UNIT transfer.note.notKept",
                                  }));
    }

    // The same rules for length as the editor: a title too long skips its task, never cut.
    void limitsApply_data() {
        // Each row gives the lines after header(), the skips expected and how many tasks remain.
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<QStringList>("skips");
        QTest::addColumn<int>("tasks");
        // Columns follow header(): type, title, empty description, priority 4, indent 1, empty
        // fields, and en for DATE_LANG.
        QTest::newRow("121-character title") << "task," + QByteArray(121, 'x') + ",,4,1,,,,en,\r\n"
                                             << QStringList{"2/1 transfer.skip.titleTooLong"} << 0;
        // Once the @ labels are taken out nothing is left of the title, so the row counts as
        // having none.
        QTest::newRow("a title of labels only")
            << QByteArray("task,@a @b,,4,1,,,,en,\r\n")
            << QStringList{"2/1 transfer.skip.titleMissing"} << 0;
        QTest::newRow("a note before any task")
            << QByteArray("note,hello,,,,,,,,\r\n")
            << QStringList{"2/1 transfer.skip.noteWithoutTask"} << 0;
        QTest::newRow("an unknown row type")
            << QByteArray("project,x,,,,,,,,\r\n")
            << QStringList{"2/1 transfer.skip.unknownRowType project"} << 0;
        QTest::newRow("cut inside a quoted note")
            << QByteArray("task,a,,4,1,,,,en,\r\nnote,\"half")
            << QStringList{"3/2 transfer.skip.truncated"} << 1;
    }
    // A skipped row must not make the whole import fail, so ok() stays true in every row.
    void limitsApply() {
        QFETCH(QByteArray, rows);
        QFETCH(QStringList, skips);
        QFETCH(int, tasks);
        const ImportResult read = readTodoistCsv(header() + rows, mondayNine());
        QVERIFY2(read.ok(), qPrintable(read.errorKey));
        QCOMPARE(skipsOf(read), skips);
        QCOMPARE(read.tasks.size(), tasks);
    }

    void refusedFiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("errorKey");
        QTest::newRow("not a Todoist file")
            << QByteArray("title,type\r\nx,once\r\n") << "transfer.error.notThisFormat";
        // A lone Latin-1 byte is not valid UTF-8, so the whole file is refused rather than decoded
        // some other way.
        QTest::newRow("latin-1") << header() + "task,Caf\xE9,,4,1,,,,en,\r\n"
                                 << "transfer.error.notUtf8";
        // One task row more than kMaxTasks refuses the file as a whole rather than importing part
        // of it.
        QByteArray rows = header();
        for (int i = 0; i < kMaxTasks + 1; ++i)
            rows += "task,t,,4,1,,,,en,\r\n";
        QTest::newRow("10,001 task rows") << rows << "transfer.error.tooManyTasks";
    }
    void refusedFiles() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, errorKey);
        QCOMPARE(readTodoistCsv(bytes, mondayNine()).errorKey, errorKey);
    }
};

QTEST_GUILESS_MAIN(TransferTodoistTest)
#include "tst_transfer_todoist.moc"
