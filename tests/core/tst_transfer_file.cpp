/*
 * Checks that detectTaskFileFormat picks the format from the bytes alone, whatever the file is
 * called. It also checks that writeTaskFile and readTaskFile agree for each of the three formats
 * the app writes. Both slots use the shared sample tasks and the fixed clock, and the round trip
 * compares create-request bodies as compact JSON.
 */
#include "transfer/task_file.h"
#include "tst_transfer_support.h"

using namespace plodwise;
using namespace plodwise::transfer;
using namespace transfertest;

// Registers std::optional<TaskFileFormat> with the meta-type system, so QTest can hold it in a
// data column and QFETCH can read it back.
Q_DECLARE_METATYPE(std::optional<plodwise::transfer::TaskFileFormat>)

class TransferFileTest : public QObject {
    Q_OBJECT

private slots:
    // The content decides, whatever the file is called.
    void formatIsToldByContent_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<std::optional<TaskFileFormat>>("format");
        const ManualClock clock = mondayNine();
        const QList<Task> tasks = sampleTasks();
        QTest::newRow("our JSON") << writeTaskFile(tasks, TaskFileFormat::plodwiseJson, clock)
                                  << std::optional(TaskFileFormat::plodwiseJson);
        QTest::newRow("our CSV, with its mark")
            << writeTaskFile(tasks, TaskFileFormat::plodwiseCsv, clock)
            << std::optional(TaskFileFormat::plodwiseCsv);
        QTest::newRow("our calendar") << writeTaskFile(tasks, TaskFileFormat::icalendar, clock)
                                      << std::optional(TaskFileFormat::icalendar);
        QTest::newRow("Todoist") << fixture(QStringLiteral("todoist_export.csv"))
                                 << std::optional(TaskFileFormat::todoistCsv);
        QTest::newRow("a hand-written CSV") << fixture(QStringLiteral("plodwise_tasks.csv"))
                                            << std::optional(TaskFileFormat::plodwiseCsv);
        QTest::newRow("Lightning style") << fixture(QStringLiteral("thunderbird_style.ics"))
                                         << std::optional(TaskFileFormat::icalendar);
        // A CSV without the expected columns matches no known format and yields an empty optional,
        // as does empty input.
        QTest::newRow("another CSV")
            << QByteArray("name,age\r\nAna,3\r\n") << std::optional<TaskFileFormat>();
        QTest::newRow("nothing") << QByteArray() << std::optional<TaskFileFormat>();
    }
    void formatIsToldByContent() {
        QFETCH(QByteArray, bytes);
        QFETCH(std::optional<TaskFileFormat>, format);
        QCOMPARE(detectTaskFileFormat(bytes), format);
    }

    // Each written format is read by its reader into the same create requests.
    void everyWrittenFormatReadsBackToTheSameRequests() {
        const ManualClock clock = mondayNine();
        const QList<Task> tasks = sampleTasks();
        QStringList expected;
        for (const Task& task : tasks) {
            // Expected bodies are built from copies whose CRLF is turned into LF, since the
            // calendar round trip carries LF only.
            TaskFields f = *task;
            // A calendar carries line breaks as LF.
            if (f.description)
                f.description->replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            expected << compact(createBody(Task(f), clock));
        }
        for (const TaskFileFormat format :
             {TaskFileFormat::plodwiseJson, TaskFileFormat::plodwiseCsv,
              TaskFileFormat::icalendar}) {
            const ImportResult read =
                readTaskFile(writeTaskFile(tasks, format, clock), format, clock);
            QVERIFY2(read.ok(), qPrintable(read.errorKey));
            QStringList bodies = bodiesOf(read);
            // Bodies are JSON text, where a CRLF appears escaped as \r\n. Turning that into \n
            // lets the JSON and CSV readers, which keep CRLF, match the same LF-based expectation
            // as the calendar.
            for (QString& body : bodies)
                body.replace(QStringLiteral("\\r\\n"), QStringLiteral("\\n"));
            QCOMPARE(bodies, expected);
        }
    }
};

QTEST_GUILESS_MAIN(TransferFileTest)
#include "tst_transfer_file.moc"
