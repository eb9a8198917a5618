/*
 * Checks the CSV layer in two steps: first the record splitter and the formula guard from
 * csv_text, then whole files through writePlodwiseCsv and readPlodwiseCsv. Each data-driven slot
 * pairs a *_data table with a body that fetches every row and runs the same comparison on it. The
 * round trips write the shared sample tasks, read them back under the fixed clock from mondayNine,
 * and compare both the task JSON and the rewritten bytes. Refused files are judged only by their
 * error key and detail string, which holds a line number, a count or a byte size depending on the
 * error.
 */
#include "transfer/csv_text.h"
#include "transfer/plodwise_csv.h"
#include "tst_transfer_support.h"

using namespace plodwise;
using namespace plodwise::transfer;
using namespace transfertest;

namespace {

// Renders parsed records one per line as "line: field|field", adding " (cut)" for a record that
// ended inside quotes and " (malformed)" for a stray quote. A whole parse then compares as one
// string, and a failure shows every record at once.
QString recordsText(const QList<csv::Record>& records) {
    QStringList out;
    for (const csv::Record& r : records) {
        // The number is the line the record starts on, not its index. This is what lets the tables
        // check line counting across quoted breaks and blank lines.
        QString line = QString::number(r.line) + QLatin1String(": ") + r.fields.join(u'|');
        if (r.unterminated)
            line += QLatin1String(" (cut)");
        if (r.malformed)
            line += QLatin1String(" (malformed)");
        out << line;
    }
    return out.join(u'\n');
}

QByteArray header() {
    return "title,description,type,due_date,target_count\r\n";
}

} // namespace

class TransferCsvTest : public QObject {
    Q_OBJECT

private slots:
    void recordsAreSplitAsRfc4180Says_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("records");
        QTest::newRow("plain, CRLF") << "a,b\r\nc,d\r\n"
                                     << "1: a|b\n2: c|d";
        QTest::newRow("LF and no final break") << "a,b\nc,d"
                                               << "1: a|b\n2: c|d";
        QTest::newRow("lone CR") << "a\rb"
                                 << "1: a\n2: b";
        QTest::newRow("quoted comma and quotes") << "\"x, \"\"y\"\"\",z"
                                                 << "1: x, \"y\"|z";
        QTest::newRow("line breaks inside quotes count lines")
            << "\"one\r\ntwo\nthree\",x\r\nnext,y"
            << "1: one\r\ntwo\nthree|x\n4: next|y";
        QTest::newRow("empty fields") << ",,\r\n\"\",a,"
                                      << "1: ||\n2: |a|";
        QTest::newRow("blank lines hold no record") << "a\r\n\r\n\nb"
                                                    << "1: a\n4: b";
        QTest::newRow("cut inside quotes") << "a,b\r\n\"open,c"
                                           << "1: a|b\n2: open,c (cut)";
        QTest::newRow("text after a closing quote") << "\"a\"b,c"
                                                    << "1: ab|c (malformed)";
        QTest::newRow("quote inside a bare field") << "a\"b,c"
                                                   << "1: a\"b|c (malformed)";
    }
    void recordsAreSplitAsRfc4180Says() {
        QFETCH(QString, text);
        QFETCH(QString, records);
        QCOMPARE(recordsText(csv::parse(text)), records);
    }

    // What a spreadsheet would run as a formula is written behind a ', and read back as it was.
    void formulaGuardRoundTrips_data() {
        // Only one ' is added ahead of =, +, -, @ or a tab. A text already starting with a quote
        // before one of those gets a second quote, so unguarding, which strips one, gives it back.
        // A quote before ordinary text, as in "'tis", is left alone because nothing would strip
        // it.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        QTest::newRow("=") << "=1+2"
                           << "'=1+2";
        QTest::newRow("+") << "+49 30"
                           << "'+49 30";
        QTest::newRow("-") << "-x"
                           << "'-x";
        QTest::newRow("@") << "@SUM(A1)"
                           << "'@SUM(A1)";
        QTest::newRow("tab") << "\tx"
                             << "'\tx";
        QTest::newRow("already guarded") << "'=x"
                                         << "''=x";
        QTest::newRow("a quote before text") << "'tis"
                                             << "'tis";
        QTest::newRow("plain") << "a=b"
                               << "a=b";
        QTest::newRow("empty") << ""
                               << "";
    }
    void formulaGuardRoundTrips() {
        QFETCH(QString, text);
        QFETCH(QString, written);
        QCOMPARE(csv::guardFormula(text), written);
        // Checking both directions on each row shows guardFormula and unguardFormula undo each
        // other for these texts, the empty one included.
        QCOMPARE(csv::unguardFormula(written), text);
    }

    // Every field of every task, awkward texts included, comes back from the written file.
    void writtenFileReadsBackToTheSameTasks() {
        const ManualClock clock = mondayNine();
        const QByteArray written = writePlodwiseCsv(sampleTasks());
        // The bytes open with the UTF-8 byte-order mark, followed by the header as header() spells
        // it.
        QVERIFY(written.startsWith("\xEF\xBB\xBFtitle,description,type,"));
        QVERIFY(written.endsWith("\r\n"));
        // The leading = is guarded for spreadsheets.
        QVERIFY(written.contains("\r\n'=SUM(A1:A9) "));
        const ImportResult read = readPlodwiseCsv(written, clock);
        QVERIFY2(read.ok(), qPrintable(read.errorKey));
        // An empty skip list means no sample row was refused or lost a field on the way.
        QCOMPARE(skipsOf(read), QStringList());
        QList<Task> again;
        for (const ImportedTask& t : read.tasks)
            again << t.task;
        QCOMPARE(again.size(), sampleTasks().size());
        for (int i = 0; i < again.size(); ++i)
            QCOMPARE(compact(again[i].toJson()), compact(sampleTasks()[i].toJson()));
        // Writing the read tasks again must reproduce the same bytes, so reading keeps everything
        // the writer emits.
        QCOMPARE(writePlodwiseCsv(again), written);
        // Rows are numbered by the line they start on: the first description spans 3 lines.
        QCOMPARE(read.tasks[0].at, (Position{2, 1}));
        QCOMPARE(read.tasks[1].at, (Position{5, 2}));
    }

    // The hand-written fixture: columns in another order, in capitals, some left out, one
    // unknown, with and without quotes; times with an offset and as epoch milliseconds.
    void handWrittenFileGivesTheseTasks() {
        const ManualClock clock = mondayNine();
        const ImportResult read =
            readPlodwiseCsv(fixture(QStringLiteral("plodwise_tasks.csv")), clock);
        QVERIFY2(read.ok(), qPrintable(read.errorKey));
        // Each expected entry is a create request as compact JSON. The reminder instant comes from
        // berlinMs, because the fixture gives times with an offset or as epoch milliseconds and
        // both must land on the same instant.
        const QStringList expected{
            QStringLiteral("{\"description\":\"Line 1\\r\\nLine 2, \\\"quoted\\\"\","
                           "\"dueDate\":\"2025-03-14\",\"reminderAt\":%1,"
                           "\"reminderTime\":\"17:45\",\"targetCount\":1,"
                           "\"text\":\"=A1+1, \\\"x\\\" 😀\",\"type\":\"once\"}")
                .arg(berlinMs(2025, 3, 14, 17, 45)),
            QStringLiteral("{\"repeat\":{\"kind\":\"weekly\",\"weekdays\":[0,6]},"
                           "\"targetCount\":2,\"text\":\"Weekend walk\",\"type\":\"repeat\"}"),
            QStringLiteral("{\"targetCount\":1,\"text\":\"No date\",\"type\":\"once\"}"),
        };
        QCOMPARE(bodiesOf(read), expected);
        QCOMPARE(read.tasks[0].task->reminderAt, berlinMs(2025, 3, 14, 17, 45));
        QCOMPARE(skipsOf(read),
                 (QStringList{"6/4 transfer.skip.badField target_count", "7/5 transfer.skip.badRow",
                              "8/6 transfer.skip.truncated"}));
        // The unknown column is reported once, by name, as dropped rather than as a skip per row.
        QCOMPARE(droppedOf(read), QStringList{"colour transfer.note.unknownColumn"});
    }

    void refusedFiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("errorKey");
        QTest::addColumn<QString>("detail");
        QTest::newRow("no title column")
            << QByteArray("name,type\r\nx,once\r\n") << "transfer.error.notThisFormat"
            << "";
        QTest::newRow("empty") << QByteArray() << "transfer.error.notThisFormat"
                               << "";
        QTest::newRow("latin-1 on line 3") << header() + "a,,once,,1\r\n\"Caf\xE9\",,once,,1\r\n"
                                           << "transfer.error.notUtf8"
                                           << "3";
        QTest::newRow("overlong utf-8") << header() + "\xC0\xAF,,once,,1\r\n"
                                        << "transfer.error.notUtf8"
                                        << "2";
        QTest::newRow("surrogate in utf-8") << header() + "\xED\xA0\x80,,once,,1\r\n"
                                            << "transfer.error.notUtf8"
                                            << "2";
        QTest::newRow("cut inside a character") << header() + "caf\xC3"
                                                << "transfer.error.notUtf8"
                                                << "2";
        // UTF-16 with a byte-order mark is recognised and given its own key rather than notUtf8.
        QStringEncoder toUtf16(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom);
        QTest::newRow("utf-16") << QByteArray(toUtf16(QString::fromUtf8(header())))
                                << "transfer.error.utf16"
                                << "";
        QByteArray rows = header();
        for (int i = 0; i < kMaxTasks + 1; ++i)
            rows += "t,,once,,1\r\n";
        // The detail 10001 is the number of rows counted, kMaxTasks + 1.
        QTest::newRow("10,001 rows") << rows << "transfer.error.tooManyTasks"
                                     << "10001";
        QByteArray huge = header();
        // Padding with line breaks adds only blank lines, which hold no record, so size alone
        // refuses the file. The detail 10485761 is its byte count, kMaxFileBytes + 1.
        huge.append(QByteArray(kMaxFileBytes + 1 - huge.size(), '\n'));
        QTest::newRow("10 MB + 1 byte") << huge << "transfer.error.tooLarge"
                                        << "10485761";
    }
    void refusedFiles() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, errorKey);
        QFETCH(QString, detail);
        const ImportResult read = readPlodwiseCsv(bytes, mondayNine());
        QCOMPARE(read.errorKey, errorKey);
        QCOMPARE(read.errorDetail, detail);
    }

    void tenThousandRowsAreRead() {
        QByteArray rows = header();
        for (int i = 0; i < kMaxTasks; ++i)
            rows += "t,,once,,1\r\n";
        const ImportResult read = readPlodwiseCsv(rows, mondayNine());
        QVERIFY2(read.ok(), qPrintable(read.errorKey));
        QCOMPARE(read.tasks.size(), kMaxTasks);
        QCOMPARE(read.tasks.last().at, (Position{kMaxTasks + 1, kMaxTasks}));
    }
};

QTEST_GUILESS_MAIN(TransferCsvTest)
#include "tst_transfer_csv.moc"
