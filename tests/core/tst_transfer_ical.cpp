#include "transfer/ical_tasks.h"
#include "tst_transfer_support.h"

#include <libical/ical.h>

using namespace plodwise;
using namespace plodwise::transfer;
using namespace transfertest;

namespace {

QByteArray calendarWith(const QByteArray& todos) {
    QByteArray out =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + todos + "END:VCALENDAR\r\n";
    return out;
}

// Adds the UID and DTSTAMP lines, so each to-do is complete apart from the lines a test passes in.
QByteArray todo(const QByteArray& lines) {
    return "BEGIN:VTODO\r\nUID:u\r\nDTSTAMP:20250301T100000Z\r\n" + lines + "END:VTODO\r\n";
}

// A task as the calendar can carry it: line breaks are plain LF there, and libical drops the
// white space that ends a value.
QJsonObject carried(const Task& task) {
    QJsonObject o = task.toJson();
    // Replaces only when the key is present, so a task without a description does not gain an
    // empty one.
    if (o.contains(QStringLiteral("description")))
        o.insert(QStringLiteral("description"),
                 o.value(QStringLiteral("description")).toString().replace("\r\n", "\n").trimmed());
    // A repeating reminder travels as its time of day; the instant is found again on reading.
    if (task.isRepeat())
        o.remove(QStringLiteral("reminderAt"));
    return o;
}

} // namespace

class TransferIcalTest : public QObject {
    Q_OBJECT

private slots:
    // What is written comes back field for field, read by our reader.
    void writtenCalendarReadsBackToTheSameTasks() {
        const ManualClock clock = mondayNine();
        const QList<Task> tasks = sampleTasks();
        // Reads back exactly what was written, using the same clock for both steps.
        const ImportResult read = readIcs(writeIcs(tasks, clock), clock);
        QVERIFY2(read.ok(), qPrintable(read.errorKey));
        QCOMPARE(skipsOf(read), QStringList());
        QCOMPARE(read.tasks.size(), tasks.size());
        for (int i = 0; i < tasks.size(); ++i) {
            // Stored tasks are compared in carried form. The create body is built from the sent
            // task with its description normalised the same way, so both the task and the request
            // are checked.
            QCOMPARE(compact(carried(read.tasks[i].task)), compact(carried(tasks[i])));
            TaskFields sent = *tasks[i];
            if (sent.description)
                sent.description =
                    sent.description->replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                        .trimmed();
            QCOMPARE(compact(read.tasks[i].body), compact(createBody(Task(sent), clock)));
        }
    }

    // libical itself, apart from our reader, sees the properties the mapping promises.
    void writtenCalendarHasTheDocumentedProperties() {
        const ManualClock clock = mondayNine();
        const QByteArray ics = writeIcs(sampleTasks(), clock);
        // libical parses from a NUL-terminated string, which constData of a QByteArray provides.
        // The returned tree is freed after the loop.
        icalcomponent* calendar = icalparser_parse_string(ics.constData());
        QVERIFY(calendar);
        QStringList seen;
        for (icalcomponent* t = icalcomponent_get_first_component(calendar, ICAL_VTODO_COMPONENT);
             t; t = icalcomponent_get_next_component(calendar, ICAL_VTODO_COMPONENT)) {
            QStringList line;
            // Only the first ten characters of each summary are kept so the lines stay short. The
            // "=SUM(A1:A9" in the expectation shows the calendar writes that title with no leading
            // quote.
            line << QString::fromUtf8(icalcomponent_get_summary(t)).left(10);
            const icaltimetype due = icalcomponent_get_due(t);
            if (!icaltime_is_null_time(due))
                line << QStringLiteral("DUE=%1%2")
                            .arg(icaltime_as_ical_string(due), due.is_date ? " date" : "");
            if (icalproperty* r = icalcomponent_get_first_property(t, ICAL_RRULE_PROPERTY))
                line << QString::fromUtf8(icalproperty_get_value_as_string(r));
            line << QString::fromUtf8(icalproperty_status_to_string(icalcomponent_get_status(t)));
            for (icalproperty* x = icalcomponent_get_first_property(t, ICAL_X_PROPERTY); x;
                 x = icalcomponent_get_next_property(t, ICAL_X_PROPERTY))
                if (QByteArray(icalproperty_get_x_name(x)) == "X-PLODWISE-TARGET")
                    line << QStringLiteral("target=") + icalproperty_get_x(x);
            if (icalcomponent* alarm =
                    icalcomponent_get_first_component(t, ICAL_VALARM_COMPONENT)) {
                const icaltriggertype trigger = icalproperty_get_trigger(
                    icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY));
                line << QString::fromUtf8(icalproperty_get_value_as_string(
                    icalcomponent_get_first_property(alarm, ICAL_ACTION_PROPERTY)));
                // A trigger is either an absolute time or a duration, and a null time means the
                // duration form.
                line << (icaltime_is_null_time(trigger.time)
                             ? QString::fromUtf8(icaldurationtype_as_ical_string(trigger.duration))
                             : QString::fromUtf8(icaltime_as_ical_string(trigger.time)));
            }
            seen << line.join(u' ');
        }
        // Frees the whole parsed tree, its to-dos and alarms included.
        icalcomponent_free(calendar);
        // The one-off reminder becomes an absolute UTC trigger. The weekly repeat gets a duration,
        // matching carried's removal of its instant. The last day of the month is written as
        // BYMONTHDAY 28 to 31 with BYSETPOS=-1, and the finished task as COMPLETED. The last three
        // to-dos carry no alarm.
        QCOMPARE(seen, (QStringList{
                           "Pay \"rent\" DUE=20250312 date NEEDS-ACTION target=2 DISPLAY "
                           "20250312T173000Z",
                           "=SUM(A1:A9 FREQ=WEEKLY;BYDAY=MO,TH NEEDS-ACTION target=1 DISPLAY PT19H",
                           "Monthly re FREQ=MONTHLY;BYMONTHDAY=28,29,30,31;BYSETPOS=-1 "
                           "NEEDS-ACTION target=3",
                           "Finished o DUE=20250309 date COMPLETED target=1",
                           "Daily stre FREQ=DAILY NEEDS-ACTION target=9",
                       }));
    }

    // Hand-written in the way Lightning writes to-dos: zones, relative alarms, categories.
    void thunderbirdStyleFile() {
        const ManualClock clock = mondayNine();
        const ImportResult read = readIcs(fixture(QStringLiteral("thunderbird_style.ics")), clock);
        QVERIFY2(read.ok(), qPrintable(read.errorKey));
        // Relative alarms are turned into a concrete instant and time of day. The tax form is due
        // 2025-03-17, but its reminder lands at 08:45 three days earlier. The finished to-do comes
        // through with its progress and completion date set.
        const QStringList expected{
            QStringLiteral("{\"description\":\"Forms are in the drawer, second shelf.\\n"
                           "Don\'t forget the signature.\",\"dueDate\":\"2025-03-17\","
                           "\"reminderAt\":%1,\"reminderTime\":\"08:45\",\"targetCount\":1,"
                           "\"text\":\"Submit tax form\",\"type\":\"once\"}")
                .arg(berlinMs(2025, 3, 14, 8, 45)),
            QStringLiteral("{\"reminderAt\":%1,\"reminderTime\":\"07:30\","
                           "\"repeat\":{\"kind\":\"weekly\",\"weekdays\":[1,4]},"
                           "\"targetCount\":1,\"text\":\"Water plants\",\"type\":\"repeat\"}")
                .arg(berlinMs(2025, 3, 13, 7, 30)),
            // Finished there, finished here.
            QStringLiteral("{\"checkedCount\":1,\"completedAt\":1741428900000,"
                           "\"completedDate\":\"2025-03-08\",\"dueDate\":\"2025-03-08\","
                           "\"targetCount\":1,\"text\":\"Return the library books\","
                           "\"type\":\"once\"}"),
            QStringLiteral("{\"repeat\":{\"kind\":\"weekly\",\"weekdays\":[1,2,3,4,5]},"
                           "\"targetCount\":1,\"text\":\"Stand-up notes\",\"type\":\"repeat\"}"),
            QStringLiteral("{\"dueDate\":\"2025-03-16\",\"reminderAt\":%1,"
                           "\"reminderTime\":\"19:00\",\"targetCount\":1,"
                           "\"text\":\"Order flowers\",\"type\":\"once\"}")
                .arg(berlinMs(2025, 3, 15, 19, 0)),
        };
        QCOMPARE(bodiesOf(read), expected);
        const TaskFields& done = *read.tasks[2].task;
        QCOMPARE(done.checkedCount, 1);
        QCOMPARE(done.completedDate, QStringLiteral("2025-03-08"));
        // A rule with a part the app cannot represent skips the whole to-do and names that part as
        // detail. The line is where the to-do's BEGIN stands, as the "4/1" entries in badInput
        // also show.
        QCOMPARE(skipsOf(read), (QStringList{"59/3 transfer.skip.repeatUnsupported INTERVAL=2",
                                             "82/6 transfer.skip.repeatUnsupported COUNT=5"}));
        // Dropped properties are listed with the values seen in brackets, and they do not stop
        // their to-do from being read.
        QCOMPARE(droppedOf(read), (QStringList{"PRIORITY transfer.note.noPriority [1]",
                                               "CATEGORIES transfer.note.notKept [Finance,Home]"}));
    }

    // Hand-written in the way Evolution writes them: dates, alarms relative to the due time.
    void evolutionStyleFile() {
        const ManualClock clock = mondayNine();
        const ImportResult read = readIcs(fixture(QStringLiteral("evolution_style.ics")), clock);
        QVERIFY2(read.ok(), qPrintable(read.errorKey));
        const QStringList expected{
            QStringLiteral("{\"dueDate\":\"2025-03-11\",\"reminderAt\":%1,"
                           "\"reminderTime\":\"09:00\",\"targetCount\":1,"
                           "\"text\":\"Call the bank\",\"type\":\"once\"}")
                .arg(berlinMs(2025, 3, 11, 9, 0)),
            QStringLiteral("{\"repeat\":{\"kind\":\"monthly\",\"monthDay\":1},"
                           "\"targetCount\":1,\"text\":\"Pay rent\",\"type\":\"repeat\"}"),
            QStringLiteral("{\"repeat\":{\"kind\":\"monthly\",\"monthDay\":31},"
                           "\"targetCount\":1,\"text\":\"Close the books\",\"type\":\"repeat\"}"),
            QStringLiteral("{\"dueDate\":\"2025-03-13\",\"targetCount\":1,"
                           "\"text\":\"Read the report\",\"type\":\"once\"}"),
        };
        // A cancelled to-do is skipped rather than imported as finished. Yearly frequency, a
        // negative BYDAY, BYSETPOS and UNTIL are each named as the unsupported part. With six
        // items skipped, four bodies remain.
        QCOMPARE(skipsOf(read), (QStringList{"32/3 transfer.skip.repeatUnsupported FREQ=YEARLY",
                                             "39/4 transfer.skip.repeatUnsupported BYDAY=-1",
                                             "53/6 transfer.skip.repeatUnsupported BYMONTHDAY=31",
                                             "60/7 transfer.skip.repeatUnsupported BYSETPOS",
                                             "67/8 transfer.skip.cancelled",
                                             "81/10 transfer.skip.repeatUnsupported UNTIL"}));
        QCOMPARE(bodiesOf(read), expected);

        QCOMPARE(droppedOf(read),
                 (QStringList{"LOCATION transfer.note.notKept", "URL transfer.note.notKept",
                              "CLASS transfer.note.noPrivacy",
                              "PERCENT-COMPLETE transfer.note.noProgress"}));
    }

    // Each row gives bytes straight to readIcs, with the expected error key (empty for a readable
    // file), the skip list and how many tasks remain. Skips never set an error key; only
    // whole-file problems do.
    void badInput_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("errorKey");
        QTest::addColumn<QStringList>("skips");
        QTest::addColumn<int>("tasks");
        const QByteArray two = todo("SUMMARY:First\r\n") + todo("SUMMARY:Second\r\n");
        const QByteArray whole = calendarWith(two);
        QTest::newRow("cut inside the second to-do")
            << whole.left(whole.indexOf("SUMMARY:Second")) << QString()
            << QStringList{"9/2 transfer.skip.truncated"} << 1;
        // Cutting just before the second BEGIN:VTODO leaves one whole to-do and no END:VCALENDAR.
        // That missing end is neither an error nor a skip.
        QTest::newRow("cut after a finished to-do")
            << whole.left(whole.lastIndexOf("BEGIN:VTODO")) << QString() << QStringList() << 1;
        // The oversized title skips only its own to-do, and the next one is still read.
        QTest::newRow("a 5,000-character summary")
            << calendarWith(todo("SUMMARY:" + QByteArray(5000, 'x') + "\r\n") +
                            todo("SUMMARY:Fine\r\n"))
            << QString() << QStringList{"4/1 transfer.skip.titleTooLong"} << 1;
        QTest::newRow("no summary") << calendarWith(todo("DESCRIPTION:only\r\n")) << QString()
                                    << QStringList{"4/1 transfer.skip.titleMissing"} << 0;
        // A RECURRENCE-ID changes one occurrence of a series and has no task of its own, so that
        // to-do is skipped.
        QTest::newRow("an override of one occurrence")
            << calendarWith(todo("SUMMARY:x\r\nRECURRENCE-ID;VALUE=DATE:20250312\r\n")) << QString()
            << QStringList{"4/1 transfer.skip.occurrenceOverride"} << 0;
        QTest::newRow("a finished repeating to-do")
            << calendarWith(todo("SUMMARY:x\r\nDTSTART;VALUE=DATE:20250310\r\n"
                                 "RRULE:FREQ=DAILY\r\nSTATUS:COMPLETED\r\n"))
            << QString() << QStringList{"4/1 transfer.skip.finishedRepeat"} << 0;
        QTest::newRow("two rules")
            << calendarWith(todo("SUMMARY:x\r\nDTSTART;VALUE=DATE:20250310\r\n"
                                 "RRULE:FREQ=DAILY\r\nRRULE:FREQ=WEEKLY\r\n"))
            << QString() << QStringList{"4/1 transfer.skip.repeatUnsupported RRULE"} << 0;
        // A target of 12 is refused as a skip, as the JSON reader refuses 10.
        QTest::newRow("a target beyond 9")
            << calendarWith(todo("SUMMARY:x\r\nX-PLODWISE-TARGET:12\r\n")) << QString()
            << QStringList{"4/1 transfer.skip.badTargetCount"} << 0;
        QTest::newRow("not a calendar")
            << QByteArray("SUMMARY:x\r\n") << "transfer.error.notThisFormat" << QStringList() << 0;
        QTest::newRow("latin-1") << calendarWith(todo("SUMMARY:Caf\xE9\r\n"))
                                 << "transfer.error.notUtf8" << QStringList() << 0;
        // UTF-16 is recognised even without a byte-order mark and gets the utf16 key rather than
        // notUtf8.
        QStringEncoder toUtf16(QStringEncoder::Utf16LE);
        QTest::newRow("utf-16 without a mark")
            << QByteArray(toUtf16(QString::fromUtf8(calendarWith(todo("SUMMARY:x\r\n")))))
            << "transfer.error.utf16" << QStringList() << 0;
        QByteArray huge = calendarWith(todo("SUMMARY:x\r\n"));
        // Line breaks after END:VCALENDAR bring the file to one byte over kMaxFileBytes, so size
        // alone refuses it.
        huge.append(QByteArray(kMaxFileBytes + 1 - huge.size(), '\n'));
        QTest::newRow("10 MB + 1 byte") << huge << "transfer.error.tooLarge" << QStringList() << 0;
    }
    void badInput() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, errorKey);
        QFETCH(QStringList, skips);
        QFETCH(int, tasks);
        const ImportResult read = readIcs(bytes, mondayNine());
        QCOMPARE(read.errorKey, errorKey);
        QCOMPARE(skipsOf(read), skips);
        QCOMPARE(read.tasks.size(), tasks);
    }
};

QTEST_GUILESS_MAIN(TransferIcalTest)
#include "tst_transfer_ical.moc"
