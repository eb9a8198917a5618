#include "editor/calendar_panel.h"
#include "editor/date_field.h"
#include "editor/editor_controls.h"
#include "editor/task_editor.h"
#include "editor/time_field.h"
#include "editor/time_panel.h"
#include "home/add_button.h"
#include "home/home_screen.h"
#include "i18n/i18n.h"
#include "kit/modal_card.h"
#include "kit/panel.h"
#include "theme/app_theme.h"

#include "drawn.h"
#include "shell_test_kit.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace plodwise;
using Reply = FakeHttpServer::Reply;

namespace {

const QString kPost = QStringLiteral("POST /api/tasks");

void click(QAbstractButton* button) {
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

qint64 ms(int y, int mo, int d, int h, int mi) {
    return berlinAt(y, mo, d, h, mi).toMSecsSinceEpoch();
}

QJsonObject json(const char* text) {
    return QJsonDocument::fromJson(text).object();
}

// The editor open over a shown window, the server ready to create one task.
struct OpenEditor {
    ShownShell s;
    LayerHandle layer;
    TaskEditor* editor = nullptr;

    OpenEditor() {
        s.f.server.setFor(kPost, Reply{201, R"({"id":99,"text":"Created","type":"once"})"});
        click(s.shell->home()->addButton());
        editor = s.shell->findChild<TaskEditor*>();
        if (editor)
            layer = OverlayHost::of(s.shell.get())->layers().last();
    }

    void type(const QString& title) { QTest::keyClicks(editor->titleField()->lineEdit(), title); }
    // The day cell of the open date panel.
    DayCell* day(int d) const {
        CalendarPanel* panel = editor->dateField()->panel();
        return panel ? panel->cellFor(panel->view().addDays(d - 1)) : nullptr;
    }
    TimePanelItem* item(int value) const {
        TimePanel* panel = editor->timeField()->panel();
        if (!panel)
            return nullptr;
        for (TimePanelItem* i : panel->items()) {
            if (i->value() == value)
                return i;
        }
        return nullptr;
    }
};

} // namespace

class TaskEditorTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { applyDarkTheme(*qApp); }
    void cleanup() { I18n::load("en"); }

    // The add button opens a 520 px dialog over the deep barrier with the title focused.
    void addButtonOpensTheEditor() {
        OpenEditor o;
        QVERIFY(o.editor);
        auto* card = qobject_cast<ModalCard*>(o.layer.content());
        QVERIFY(card);
        QCOMPARE(card->width(), 520);
        QCOMPARE(card->title(), I18n::t("addModal.title"));
        QTRY_COMPARE(QApplication::focusWidget(), o.editor->titleField()->lineEdit());
        QCOMPARE(o.editor->draft().reminderTime, QStringLiteral("09:05")); // now + 5 minutes
        QVERIFY(!o.editor->dateRow()->isVisible());
        QVERIFY(!o.editor->repeatRows()->isVisible());
        QVERIFY(!o.editor->timeField()->isEnabled());
        // The cross closes it without saving.
        click(card->closeButton());
        QVERIFY(!o.layer.isOpen());
        QCOMPARE(o.s.f.server.countOf(kPost), 0);
    }

    // Rows that appear make the card taller while the window has room, rather than scroll: its
    // last row (the reminder) still shows whole. The body shows the card's own colour.
    void cardGrowsWithItsRows() {
        OpenEditor o;
        auto* card = qobject_cast<ModalCard*>(o.layer.content());
        QVERIFY(card);
        const int before = card->height();
        click(o.editor->typeControl()->item("repeat"));
        click(o.editor->frequencyControl()->item("weekly"));
        click(o.editor->reminderToggle());
        QVERIFY(card->height() > before);
        QWidget* lastRow = o.editor->timeField()->parentWidget();
        QString why;
        QVERIFY2(drawnWhole(lastRow, card, &why), qPrintable(why));
        QCOMPARE(card->scrollArea()->verticalScrollBar()->maximum(), 0);
        QVERIFY2(showsCardThrough(o.editor, card, &why), qPrintable(why));
    }

    // Each kind filled in through the controls sends exactly its request; the dialog closes
    // once the task exists and the task is first in the list.
    void addsEveryKind_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QJsonObject>("body");
        QTest::newRow("today")
            << "today"
            << json(R"({"text":"Call mum","targetCount":1,"type":"once","dueDate":"2025-03-10"})");
        QTest::newRow("tomorrow") << "tomorrow"
                                  << json(R"({"text":"Call mum","targetCount":1,"type":"once",
                                              "dueDate":"2025-03-11"})");
        QTest::newRow("scheduled, day picked in the panel")
            << "scheduled"
            << json(R"({"text":"Call mum","targetCount":1,"type":"once","dueDate":"2025-03-20"})");
        QTest::newRow("daily") << "daily"
                               << json(R"({"text":"Call mum","targetCount":1,"type":"repeat",
                                           "repeat":{"kind":"daily"}})");
        QTest::newRow("weekly, today and Friday")
            << "weekly" << json(R"({"text":"Call mum","targetCount":1,"type":"repeat",
                        "repeat":{"kind":"weekly","weekdays":[1,5]}})");
        QTest::newRow("monthly on the 31st")
            << "monthly" << json(R"({"text":"Call mum","targetCount":1,"type":"repeat",
                        "repeat":{"kind":"monthly","monthDay":31}})");
        QTest::newRow("with a count and notes")
            << "count" << json(R"({"text":"Call mum","targetCount":3,"description":"About Sunday",
                        "type":"once","dueDate":"2025-03-10"})");
        QJsonObject reminder =
            json(R"({"text":"Call mum","targetCount":1,"type":"once","dueDate":"2025-03-10"})");
        reminder.insert("reminderAt", ms(2025, 3, 10, 10, 7));
        reminder.insert("reminderTime", "10:07");
        QTest::newRow("with a reminder picked in the panels") << "reminder" << reminder;
    }
    void addsEveryKind() {
        QFETCH(QString, kind);
        QFETCH(QJsonObject, body);
        OpenEditor o;
        QVERIFY(o.editor);
        TaskEditor* e = o.editor;
        o.type("Call mum");
        if (kind == "tomorrow") {
            click(e->typeControl()->item("tomorrow"));
        } else if (kind == "scheduled") {
            click(e->typeControl()->item("scheduled"));
            QCOMPARE(e->dateField()->shownText(), QStringLiteral("03/12/2025"));
            click(e->dateField());
            click(o.day(20));
            QVERIFY(!e->dateField()->panelLayer().isOpen());
        } else if (kind == "daily" || kind == "weekly" || kind == "monthly") {
            click(e->typeControl()->item("repeat"));
            QVERIFY(e->repeatRows()->isVisible());
            click(e->frequencyControl()->item(kind));
            if (kind == "weekly") {
                QVERIFY(e->weekdayChips().at(1)->isChecked()); // today, a Monday
                click(e->weekdayChips().at(5));
            } else if (kind == "monthly") {
                e->monthDayField()->selectAll();
                QTest::keyClicks(e->monthDayField(), "31");
            }
        } else if (kind == "count") {
            e->timesField()->selectAll();
            QTest::keyClicks(e->timesField(), "3");
            QTest::keyClicks(e->descriptionField()->textEdit(), "About Sunday");
        } else if (kind == "reminder") {
            click(e->reminderToggle());
            QVERIFY(e->timeField()->isEnabled());
            click(e->timeField()->hourChip());
            click(o.item(10));
            click(e->timeField()->minuteChip());
            click(o.item(7)); // in view: the list opens around 05
            QCOMPARE(e->draft().reminderTime, QStringLiteral("10:07"));
        }
        click(e->addButton());
        QTRY_VERIFY(!o.layer.isOpen());
        QCOMPARE(o.s.f.server.countOf(kPost), 1);
        QCOMPARE(o.s.f.server.lastOf(kPost).json().toObject(), body);
        QCOMPARE(o.s.f.list().first()->id, 99);
    }

    // Problems show one at a time in the error line; the form keeps what was entered.
    void checksFailInTheErrorLine() {
        OpenEditor o;
        TaskEditor* e = o.editor;
        click(e->typeControl()->item("repeat"));
        click(e->frequencyControl()->item("weekly"));
        click(e->weekdayChips().at(1)); // the preselected day off again: no day left
        click(e->addButton());
        QCOMPARE(e->error(), I18n::t("validation.titleRequired"));
        o.type("Stretch");
        QTest::keyClick(e->titleField()->lineEdit(), Qt::Key_Return);
        QCOMPARE(e->error(), I18n::t("toast.pickWeekday"));
        QVERIFY(o.layer.isOpen());
        QCOMPARE(e->titleField()->text(), QStringLiteral("Stretch"));
        QCOMPARE(o.s.f.server.countOf(kPost), 0);
        click(e->weekdayChips().at(3));
        click(e->addButton());
        QTRY_VERIFY(!o.layer.isOpen());
        QCOMPARE(o.s.f.server.lastOf(kPost).json()["repeat"]["weekdays"].toArray(),
                 QJsonArray({3}));
    }

    // While the request runs, Enter and both buttons do nothing; a failure says so, keeps the
    // form and lets the user try again.
    void inertWhileSavingAndAFailureKeepsTheForm() {
        OpenEditor o;
        TaskEditor* e = o.editor;
        o.s.f.server.enqueueFor(kPost, Reply::late(400, 500, R"({"error":"down"})"));
        o.type("Pay rent");
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^adding a task failed"));
        click(e->addButton());
        QVERIFY(e->isSaving());
        QVERIFY(e->addButton()->text().isEmpty()); // the spinner instead of the label
        QTest::keyClick(e->titleField()->lineEdit(), Qt::Key_Return);
        click(e->addButton());
        click(e->cancelButton());
        QVERIFY(o.layer.isOpen());
        QTRY_VERIFY(!e->isSaving());
        QCOMPARE(o.s.f.server.countOf(kPost), 1);
        QCOMPARE(e->error(), I18n::t("toast.couldNotAddTask"));
        QCOMPARE(e->addButton()->text(), I18n::t("addModal.submitAdd"));
        QCOMPARE(e->titleField()->text(), QStringLiteral("Pay rent"));
        QVERIFY(o.layer.isOpen());
        click(e->addButton());
        QTRY_VERIFY(!o.layer.isOpen());
        QCOMPARE(o.s.f.server.countOf(kPost), 2);
    }

    // A reminder already past for today is refused; the same time tomorrow is fine; a reminder
    // switched off sends nothing.
    void reminderRules() {
        OpenEditor o;
        TaskEditor* e = o.editor;
        o.type("Water");
        click(e->reminderToggle());
        e->timeField()->changed(QStringLiteral("08:30")); // as a pick of the panels would
        click(e->addButton());
        QCOMPARE(e->error(), I18n::t("addModal.reminderInPast"));
        click(e->reminderToggle());
        QVERIFY(!e->timeField()->isEnabled());
        click(e->typeControl()->item("tomorrow"));
        click(e->reminderToggle());
        click(e->addButton());
        QTRY_VERIFY(!o.layer.isOpen());
        QCOMPARE(o.s.f.server.lastOf(kPost).json()["reminderAt"].toInteger(),
                 ms(2025, 3, 11, 8, 30));
    }

    // The hour panel offers only hours still ahead for today, and all of them for tomorrow.
    void hourPanelFollowsTheKind() {
        OpenEditor o;
        TaskEditor* e = o.editor;
        click(e->reminderToggle());
        e->timeField()->changed(QStringLiteral("09:00"));
        click(e->timeField()->hourChip());
        QList<int> hours;
        for (TimePanelItem* item : e->timeField()->panel()->items())
            hours.append(item->value());
        QCOMPARE(hours.first(), 10); // 09:00 has passed at 09:00
        QCOMPARE(hours.last(), 23);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!e->timeField()->panelLayer().isOpen());
        click(e->typeControl()->item("tomorrow"));
        click(e->timeField()->hourChip());
        QCOMPARE(e->timeField()->panel()->items().size(), 24);
    }

    // Choosing "on a date" preselects the day after tomorrow; another kind and back keeps the
    // date picked.
    void scheduledDateIsKept() {
        OpenEditor o;
        TaskEditor* e = o.editor;
        click(e->typeControl()->item("scheduled"));
        QCOMPARE(e->draft().date, QDate(2025, 3, 12));
        QVERIFY(e->dateRow()->isVisible());
        click(e->dateField());
        click(o.day(25));
        click(e->typeControl()->item("repeat"));
        QVERIFY(!e->dateRow()->isVisible());
        click(e->typeControl()->item("scheduled"));
        QCOMPARE(e->dateField()->shownText(), QStringLiteral("03/25/2025"));
    }

    // The number fields: "12" counts as 9 at once, Enter writes it back; empty and Enter is 1.
    void numberFieldsClampAndSettle() {
        OpenEditor o;
        NumberField* times = o.editor->timesField();
        times->selectAll();
        QTest::keyClicks(times, "12");
        QCOMPARE(times->text(), QStringLiteral("12"));
        QCOMPARE(o.editor->draft().times, 9);
        QTest::keyClick(times, Qt::Key_Return);
        QCOMPARE(times->text(), QStringLiteral("9"));
        times->selectAll();
        QTest::keyClick(times, Qt::Key_Backspace);
        QCOMPARE(o.editor->draft().times, 9); // an empty text changes nothing
        QTest::keyClick(times, Qt::Key_Return);
        QCOMPARE(times->text(), QStringLiteral("1"));
        QCOMPARE(o.editor->draft().times, 1);
        QTest::keyClicks(times, "x"); // digits only
        QCOMPARE(times->text(), QStringLiteral("1"));
    }

    // Lengths count characters as people see them; input stops at the limit and the counter
    // shows from 20 left, red at the limit.
    void titleCountsGraphemesAndStopsAtTheLimit() {
        OpenEditor o;
        CountedTextField* title = o.editor->titleField();
        title->setText(QString(99, 'a'));
        QCOMPARE(title->counterText(), QString());
        title->setText(QString(100, 'a'));
        QCOMPARE(title->counterText(), QStringLiteral("100/120"));
        QVERIFY(!title->counterAtLimit());
        QString thumbs;
        for (int i = 0; i < 130; ++i)
            thumbs += QString::fromUtf8("👍🏽");
        title->setText(thumbs);
        QCOMPARE(title->counterText(), QStringLiteral("120/120"));
        QVERIFY(title->counterAtLimit());
        QCOMPARE(title->text().size(), 120 * QString::fromUtf8("👍🏽").size());
        QCOMPARE(o.editor->draft().title, title->text());
    }

    // Every control of the form can be named and pressed by assistive tools, and the editor
    // is a dialog.
    void everyControlIsNamed() {
        OpenEditor o;
        click(o.editor->typeControl()->item("repeat"));
        click(o.editor->frequencyControl()->item("weekly"));
        click(o.editor->reminderToggle());
        QAccessibleInterface* root = QAccessible::queryAccessibleInterface(o.s.shell.get());
        bool dialog = false;
        QStringList names;
        for (QAccessibleInterface* node : accessibleTree(root)) {
            if (node->role() == QAccessible::Dialog &&
                node->text(QAccessible::Name) == I18n::t("addModal.title"))
                dialog = true;
            if (isInteractive(node) &&
                o.layer.content()->isAncestorOf(qobject_cast<QWidget*>(node->object()))) {
                const QString name = node->text(QAccessible::Name);
                QVERIFY2(!name.isEmpty(), node->object()->metaObject()->className());
                names.append(name);
            }
        }
        QVERIFY(dialog);
        for (const char* expected : {"Weekly", "Monday", "Repeat", "09 hours", "05 minutes",
                                     "Remind", "Add task", "Cancel"})
            QVERIFY2(names.contains(QString::fromLatin1(expected)), expected);
    }

    // Weekday chips are named in the interface language.
    void weekdayChipsFollowTheLanguage() {
        OpenEditor o;
        I18n::load("ja");
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(o.s.shell.get(), &change);
        QCOMPARE(o.editor->weekdayChips().at(1)->text(), QString::fromUtf8("月"));
        QCOMPARE(o.editor->weekdayChips().at(1)->accessibleName(), QString::fromUtf8("月曜日"));
    }
};

QTEST_MAIN(TaskEditorTest)
#include "tst_task_editor.moc"
