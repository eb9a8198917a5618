// What a row of the day's list offers and shows: controls per section and task type, the
// reorder positions, check-box counting, the edit's commit rules and the row's labels.
#include "i18n/i18n.h"
#include "logic/task_row_rules.h"

#include "berlin.h"

#include <QJsonDocument>
#include <QTest>

using namespace plodwise;

namespace {

// Builds a task with the given id and type and the text "Task <id>"; the other fields keep
// TaskFields' defaults.
Task makeTask(qint64 id, const QString& type = QStringLiteral("once")) {
    TaskFields f;
    f.id = id;
    f.text = QStringLiteral("Task %1").arg(id);
    f.type = type;
    return Task(std::move(f));
}

// Returns the section of the given kind as shownSections presents it, holding size filler tasks
// with ids from 100 up. Only one DaySections list is filled, so only that section can match.
// qFatal ends the run if no shown section has the kind.
ShownSection section(SectionKind kind, int size) {
    QList<Task> tasks;
    for (int i = 0; i < size; ++i)
        tasks.append(makeTask(100 + i));
    DaySections d;
    switch (kind) {
    case SectionKind::overdue:
        d.overdue = tasks;
        break;
    case SectionKind::today:
        d.today = tasks;
        break;
    case SectionKind::done:
        d.done = tasks;
        break;
    case SectionKind::tomorrow:
        d.tomorrow = tasks;
        break;
    case SectionKind::upcoming:
        d.upcoming = tasks;
        break;
    }
    // Going through shownSections means the ShownSection comes from the same code the list uses,
    // not a hand-made value.
    for (const ShownSection& s : shownSections(d)) {
        if (s.kind == kind)
            return s;
    }
    qFatal("section not shown");
}

// Starts from task 1, lets the caller change any fields, then wraps the result in a new Task.
Task withFields(const std::function<void(TaskFields&)>& edit) {
    TaskFields f = *makeTask(1);
    edit(f);
    return Task(std::move(f));
}

} // namespace

class TaskRowRulesTest : public QObject {
    Q_OBJECT

private slots:
    // Labels are compared against English text. accessibleNameSaysWhatAndState switches to ja and
    // back, so this load must hold for every other slot.
    void initTestCase() { I18n::load("en"); }

    // Which controls each section gives a one-off and a repeating task; reordering needs two.
    void controlsBySectionAndType_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("type");
        // reorder, boxes, postpone, pickup, edit, bell, delete
        QTest::addColumn<QString>("expected");
        using K = SectionKind;
        // Each expected string has one letter per control and a dot where it is absent. One-offs
        // in overdue and today get postpone and repeats do not. done offers only the boxes.
        // tomorrow and upcoming trade boxes and postpone for pickup, which a repeat in upcoming
        // lacks. A section holding a single task offers no reorder.
        QTest::newRow("overdue once") << int(K::overdue) << 2 << "once"
                                      << "RBP.EBD";
        QTest::newRow("overdue repeat") << int(K::overdue) << 2 << "repeat"
                                        << "RB..EBD";
        QTest::newRow("overdue single") << int(K::overdue) << 1 << "once"
                                        << ".BP.EBD";
        QTest::newRow("today once") << int(K::today) << 3 << "once"
                                    << "RBP.EBD";
        QTest::newRow("today repeat") << int(K::today) << 3 << "repeat"
                                      << "RB..EBD";
        QTest::newRow("today single") << int(K::today) << 1 << "once"
                                      << ".BP.EBD";
        QTest::newRow("done once") << int(K::done) << 3 << "once"
                                   << ".B.....";
        QTest::newRow("done repeat") << int(K::done) << 3 << "repeat"
                                     << ".B.....";
        QTest::newRow("tomorrow once") << int(K::tomorrow) << 2 << "once"
                                       << "R..UEBD";
        QTest::newRow("tomorrow single") << int(K::tomorrow) << 1 << "once"
                                         << "...UEBD";
        QTest::newRow("upcoming once") << int(K::upcoming) << 2 << "once"
                                       << "R..UEBD";
        QTest::newRow("upcoming repeat") << int(K::upcoming) << 2 << "repeat"
                                         << "R...EBD";
    }
    void controlsBySectionAndType() {
        QFETCH(int, kind);
        QFETCH(int, size);
        QFETCH(QString, type);
        QFETCH(QString, expected);
        // Task 1 is not among the section's tasks; only the section's kind and size and the task's
        // type vary.
        const RowControls c = rowControls(section(SectionKind(kind), size), makeTask(1, type));
        QString got;
        got += c.reorder ? 'R' : '.';
        // checkBoxes and bell share the letter B; only their place in the string tells them apart.
        got += c.checkBoxes ? 'B' : '.';
        got += c.postpone ? 'P' : '.';
        got += c.pickup ? 'U' : '.';
        got += c.edit ? 'E' : '.';
        got += c.bell ? 'B' : '.';
        got += c.remove ? 'D' : '.';
        QCOMPARE(got, expected);
    }

    void reorderMenuOffersOnlyMovesThatMakeSense() {
        const QStringList all{"top", "up", "down", "bottom"};
        // The first flag removes top and up, the second removes down and bottom, and with both set
        // nothing is left to offer.
        QCOMPARE(reorderChoices(false, false), all);
        QCOMPARE(reorderChoices(true, false), QStringList({"down", "bottom"}));
        QCOMPARE(reorderChoices(false, true), QStringList({"top", "up"}));
        QVERIFY(reorderChoices(true, true).isEmpty());
    }

    // The section's tasks hold places 2, 4 and 5 of the whole list. A move reorders the section
    // alone and writes it back into those places, leaving 1 and 3 where they are. E up makes the
    // section 2 5 4, so the whole list becomes 1 2 3 5 4. E top makes it 5 2 4, giving 1 5 3 2 4.
    void reorderWritesTheSectionIntoItsPositions_data() {
        QTest::addColumn<QList<qint64>>("whole");
        QTest::addColumn<QList<qint64>>("section");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QList<qint64>>("expected");
        // A B C D E = 1 2 3 4 5; the section B D E.
        const QList<qint64> whole{1, 2, 3, 4, 5};
        const QList<qint64> bde{2, 4, 5};
        QTest::newRow("E up") << whole << bde << 5ll << "up" << QList<qint64>{1, 2, 3, 5, 4};
        QTest::newRow("E top") << whole << bde << 5ll << "top" << QList<qint64>{1, 5, 3, 2, 4};
        // B down makes the section 4 2 5, giving 1 4 3 2 5; B bottom makes it 4 5 2, giving 1 4 3
        // 5 2.
        QTest::newRow("B down") << whole << bde << 2ll << "down" << QList<qint64>{1, 4, 3, 2, 5};
        QTest::newRow("B bottom") << whole << bde << 2ll << "bottom"
                                  << QList<qint64>{1, 4, 3, 5, 2};
        // At an end the clamp keeps the task where it is.
        QTest::newRow("B up at top") << whole << bde << 2ll << "up" << whole;
        QTest::newRow("E down at end") << whole << bde << 5ll << "down" << whole;
        // Task 3 is not in the section, so asking to move it changes nothing.
        QTest::newRow("not in section") << whole << bde << 3ll << "up" << whole;
        // A sorted section (upcoming: display order 5, 2, 4 though the list holds 2, 4, 5):
        // the display order after the move goes into the section's positions in turn.
        QTest::newRow("sorted section")
            << whole << QList<qint64>{5, 2, 4} << 4ll << "top" << QList<qint64>{1, 4, 3, 5, 2};
    }
    void reorderWritesTheSectionIntoItsPositions() {
        QFETCH(QList<qint64>, whole);
        QFETCH(QList<qint64>, section);
        QFETCH(qint64, id);
        QFETCH(QString, direction);
        QFETCH(QList<qint64>, expected);
        QCOMPARE(reorderedIds(whole, section, id, direction), expected);
    }

    // checkBoxTap returns the new checked count, which moves by one whichever box is tapped. With
    // 1 of 3 ticked, tapping an unticked box (1 or 2) gives 2 and tapping the ticked box 0 gives
    // 0. With all 3 ticked any tap gives 2, and a single box toggles between 0 and 1.
    void checkBoxesCountUpAndDownByOne_data() {
        QTest::addColumn<int>("checked");
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("box");
        QTest::addColumn<int>("expected");
        QTest::newRow("3 of 1: third box") << 1 << 3 << 2 << 2;
        QTest::newRow("3 of 1: first box") << 1 << 3 << 0 << 0;
        QTest::newRow("3 of 1: second box") << 1 << 3 << 1 << 2;
        QTest::newRow("3 of 3: any box") << 3 << 3 << 0 << 2;
        QTest::newRow("single, done") << 1 << 1 << 0 << 0;
        QTest::newRow("single, open") << 0 << 1 << 0 << 1;
    }
    void checkBoxesCountUpAndDownByOne() {
        QFETCH(int, checked);
        QFETCH(int, target);
        QFETCH(int, box);
        QFETCH(int, expected);
        QCOMPARE(checkBoxTap(checked, target, box), expected);
    }

    // With 1 of 3 ticked only box 0 shows ticked. A single box shows ticked at 1 and not at 0.
    void boxesShowTheCount() {
        QCOMPARE(checkBoxCount(3), 3);
        QCOMPARE(checkBoxCount(1), 1);
        QVERIFY(isBoxTicked(1, 3, 0));
        QVERIFY(!isBoxTicked(1, 3, 1));
        QVERIFY(isBoxTicked(1, 1, 0));
        QVERIFY(!isBoxTicked(0, 1, 0));
    }

    // Every input is trimmed before it is compared, and so is the stored description, so " Task 1
    // " with "notes" counts as unchanged. A blank title cancels even when the other fields
    // changed. A count of 0, empty or not a number keeps the old target, and one above nine is
    // clamped to 9. Once anything changes, all three fields are sent, and a cleared description
    // goes as an empty string.
    void commitRules_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("description");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QByteArray>("changes");
        using O = EditCommit::Outcome;
        // The task: "Task 1", target 3, description "  notes ".
        QTest::newRow("empty title cancels") << "   "
                                             << "5"
                                             << "x" << int(O::cancel) << QByteArray();
        QTest::newRow("nothing changed") << " Task 1 "
                                         << "3"
                                         << "notes" << int(O::unchanged) << QByteArray();
        QTest::newRow("zero keeps the target") << "Task 1"
                                               << "0"
                                               << "notes" << int(O::unchanged) << QByteArray();
        QTest::newRow("empty count keeps the target")
            << "Task 1"
            << ""
            << "notes" << int(O::unchanged) << QByteArray();
        QTest::newRow("not a number keeps the target")
            << "Task 1"
            << "x"
            << "notes" << int(O::unchanged) << QByteArray();
        QTest::newRow("new title")
            << "Read"
            << "3"
            << "notes" << int(O::send)
            << QByteArray(R"({"description":"notes","targetCount":3,"text":"Read"})");
        QTest::newRow("count above nine")
            << "Task 1"
            << "12"
            << "notes" << int(O::send)
            << QByteArray(R"({"description":"notes","targetCount":9,"text":"Task 1"})");
        QTest::newRow("description cleared")
            << "Task 1"
            << "3"
            << "  " << int(O::send)
            << QByteArray(R"({"description":"","targetCount":3,"text":"Task 1"})");
    }
    void commitRules() {
        QFETCH(QString, title);
        QFETCH(QString, count);
        QFETCH(QString, description);
        QFETCH(int, outcome);
        QFETCH(QByteArray, changes);
        const Task task = withFields([](TaskFields& f) {
            f.targetCount = 3;
            f.description = QStringLiteral("  notes ");
        });
        // commitEdit takes the editor's raw texts; parsing, trimming and clamping all happen
        // inside it.
        const EditCommit c = commitEdit(task, title, count, description);
        QCOMPARE(int(c.outcome), outcome);
        // The expected texts list keys alphabetically to match the compact output. cancel and
        // unchanged must leave changes empty.
        if (outcome == int(EditCommit::Outcome::send))
            QCOMPARE(QJsonDocument(c.changes).toJson(QJsonDocument::Compact), changes);
        else
            QVERIFY(c.changes.isEmpty());
    }

    // Weekdays run from 0 for Sunday to 6 for Saturday. All seven collapse to "Every day", none
    // gives "Weekly", and a list is printed in sorted order whatever order it was given in.
    void scheduleLabels_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QList<int>>("weekdays");
        QTest::addColumn<QString>("expected");
        QTest::newRow("daily") << "daily" << QList<int>() << "Every day";
        QTest::newRow("weekly, none") << "weekly" << QList<int>() << "Weekly";
        QTest::newRow("weekly, all") << "weekly" << QList<int>{0, 1, 2, 3, 4, 5, 6} << "Every day";
        QTest::newRow("weekly, sorted") << "weekly" << QList<int>{5, 1, 3} << "Mon, Wed, Fri";
        QTest::newRow("weekly, Sunday") << "weekly" << QList<int>{0} << "Sun";
        QTest::newRow("monthly") << "monthly" << QList<int>() << "Monthly · day 15";
        QTest::newRow("other") << "yearly" << QList<int>() << "";
    }
    void scheduleLabels() {
        QFETCH(QString, kind);
        QFETCH(QList<int>, weekdays);
        QFETCH(QString, expected);
        const Task task = withFields([&](TaskFields& f) {
            f.type = QStringLiteral("repeat");
            // monthDay is 15 in every row; only the monthly label shows it.
            TaskRepeat rule{kind, {}, 15};
            if (!weekdays.isEmpty())
                rule.weekdays = weekdays;
            f.repeat = rule;
        });
        // value_or maps a missing label to an empty string, so the "other" row passes whether an
        // unknown kind gives no value or an empty one.
        QCOMPARE(scheduleLabel(task).value_or(QString()), expected);
        // A task of type once has no schedule label at all.
        QVERIFY(!scheduleLabel(makeTask(2)).has_value()); // one-off tasks have none
    }

    // Within one day either side the text is relative, and two to six days ahead it names the
    // weekday. Seven or more days ahead, or two or more back, it gives the month and day, and text
    // that is not a date comes back unchanged.
    void dueDateTexts_data() {
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("expected");
        // Today is Monday 2025-03-10.
        QTest::newRow("today") << "2025-03-10"
                               << "Today";
        QTest::newRow("tomorrow") << "2025-03-11"
                                  << "Tomorrow";
        QTest::newRow("yesterday") << "2025-03-09"
                                   << "Yesterday";
        QTest::newRow("two days ahead") << "2025-03-12"
                                        << "Wednesday";
        QTest::newRow("six days ahead") << "2025-03-16"
                                        << "Sunday";
        QTest::newRow("seven days ahead") << "2025-03-17"
                                          << "Mar 17";
        QTest::newRow("two days back") << "2025-03-08"
                                       << "Mar 8";
        QTest::newRow("not a date") << "someday"
                                    << "someday";
    }
    void dueDateTexts() {
        QFETCH(QString, due);
        QFETCH(QString, expected);
        QCOMPARE(describeDueDate(due, QDate(2025, 3, 10)), expected);
    }

    // The name joins title, progress, due text, overdue state and reminder with commas. The fourth
    // argument turns "reminder at HH:MM" into "reminder ringing".
    void accessibleNameSaysWhatAndState() {
        const ManualClock clock(berlinAt(2025, 3, 10, 9, 0), berlin());
        const QDate today(2025, 3, 10);
        const Task reading = withFields([](TaskFields& f) {
            f.text = QStringLiteral("Read 20 pages");
            f.checkedCount = 1;
            f.targetCount = 3;
            f.dueDate = QStringLiteral("2025-03-11");
        });
        // One of three ticked reads "1 of 3 done", and a due date of 2025-03-11 against 2025-03-10
        // reads "due tomorrow".
        QCOMPARE(rowAccessibleName(reading, section(SectionKind::tomorrow, 1), today, false, clock),
                 QStringLiteral("Read 20 pages, 1 of 3 done, due tomorrow"));
        const Task late = withFields([&](TaskFields& f) {
            f.text = QStringLiteral("Call Ana");
            f.dueDate = QStringLiteral("2025-03-08");
            // The reminder is stored in epoch milliseconds from Berlin 18:05 and read back as
            // 18:05 through the clock's zone.
            f.reminderAt = berlinAt(2025, 3, 10, 18, 5).toMSecsSinceEpoch();
        });
        // A task with no checks reads "not done", and the overdue section adds "overdue" after the
        // due text.
        QCOMPARE(rowAccessibleName(late, section(SectionKind::overdue, 1), today, false, clock),
                 QStringLiteral("Call Ana, not done, due Mar 8, overdue, reminder at 18:05"));
        QCOMPARE(rowAccessibleName(late, section(SectionKind::overdue, 1), today, true, clock),
                 QStringLiteral("Call Ana, not done, due Mar 8, overdue, reminder ringing"));
        // Japanese changes the separators and word order as well as the words, so the name is
        // assembled per language.
        I18n::load("ja");
        QCOMPARE(rowAccessibleName(reading, section(SectionKind::tomorrow, 1), today, false, clock),
                 QStringLiteral("Read 20 pages、3 回中 1 回完了、期限は明日"));
        // English is loaded again because I18n::load changes state every later slot sees.
        I18n::load("en");
    }
};

QTEST_MAIN(TaskRowRulesTest)
#include "tst_task_row_rules.moc"
