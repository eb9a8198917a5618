// The day's list driven as a user drives it, through TasksNotifier against the fake server:
// which controls each row has, how rows look, check boxes, the in-place edit and its limits,
// reorder, delete, the bell, the keyboard, view state across new lists, failed changes, the
// windowing of long lists, and the whole list against its reference pictures.
#include "home/home_screen.h"
#include "home/reorder_menu.h"
#include "home/row_controls.h"
#include "home/row_style.h"
#include "home/section_list.h"
#include "home/task_row.h"
#include "i18n/i18n.h"
#include "kit/app_toast.h"
#include "kit/modal_card.h"
#include "reminders/bell.h"
#include "theme/app_theme.h"

#include "screenshot_check.h"
#include "shell_test_kit.h"

#include <QApplication>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace plodwise;
using Reply = FakeHttpServer::Reply;

namespace {

QJsonObject taskJson(qint64 id, const QString& text, const QString& due, int checked = 0,
                     int target = 1) {
    return {{"id", id},
            {"text", text},
            {"type", "once"},
            {"dueDate", due},
            {"checkedCount", checked},
            {"targetCount", target}};
}

// A home screen over a signed-in state with `tasks`, and what the tests do with its list.
struct ListFixture : ShownHome {
    using ShownHome::ShownHome;

    SectionList* list() const { return home->sections(); }
    void idle() { testing::await(f.app->whenIdle()); }
    void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    // The dialog open in the window, if any.
    ModalCard* dialog() const {
        for (ModalCard* card : home->findChildren<ModalCard*>())
            if (card->isVisible())
                return card;
        return nullptr;
    }
    DialogButton* dialogButton(const QString& key) const {
        ModalCard* card = dialog();
        if (!card)
            return nullptr;
        for (DialogButton* b : card->findChildren<DialogButton*>())
            if (b->text() == I18n::t(key))
                return b;
        return nullptr;
    }
};

// Along the top edge of a row's card, clear of its rounded corners: which pixels show the
// outline and which the gaps between dashes. What lies behind the card brightens towards
// the window's glow, so a pixel is a gap when it is darker than the lightest pixel within
// one dash and gap of it (4 + 3 px).
struct TopEdge {
    int outline = 0;
    int gaps = 0;
    int longestOutline = 0; // the longest unbroken run
};

TopEdge topEdgeOf(QWidget* window, TaskRow* row) {
    const QImage image = window->grab().toImage();
    QList<int> light;
    for (int x = 14; x < row->width() - 14; ++x) {
        const QColor c = image.pixelColor(row->mapTo(window, QPoint(x, 0)));
        light.append(c.red() + c.green() + c.blue());
    }
    TopEdge edge;
    int run = 0;
    for (qsizetype i = 0; i < light.size(); ++i) {
        int lightest = 0;
        for (qsizetype j = std::max<qsizetype>(0, i - 6); j <= std::min(light.size() - 1, i + 6);
             ++j)
            lightest = std::max(lightest, light[j]);
        if (light[i] + 12 < lightest) {
            ++edge.gaps;
            run = 0;
        } else {
            ++edge.outline;
            edge.longestOutline = std::max(edge.longestOutline, ++run);
        }
    }
    return edge;
}

QString controlsOf(TaskRow* row) {
    QString s;
    s += !row->handle()->isHidden() ? 'R' : '.';
    s += !row->checkBoxes().isEmpty() ? 'B' : '.';
    s += !row->postponePill()->isHidden() ? 'P' : '.';
    s += !row->pickupPill()->isHidden() ? 'U' : '.';
    s += !row->editButton()->isHidden() ? 'E' : '.';
    s += !row->bell()->isHidden() ? 'B' : '.';
    s += !row->deleteButton()->isHidden() ? 'D' : '.';
    return s;
}

} // namespace

class SectionListTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { applyDarkTheme(*qApp); }
    void cleanup() { screenshot::backToEnglish(); }

    // Rows of every section get exactly their section's controls; the sections come in order
    // with their counts.
    void everySectionGivesItsRowsTheirControls() {
        QJsonArray tasks = everySection();
        tasks.append(
            QJsonObject{{"id", 8},
                        {"text", "Water the balcony"},
                        {"type", "repeat"},
                        {"repeat", QJsonObject{{"kind", "weekly"}, {"weekdays", QJsonArray{1, 4}}}},
                        {"checkedCount", 0},
                        {"targetCount", 1}});
        ListFixture l(tasks);
        QCOMPARE(controlsOf(l.row(1)), QStringLiteral(".BP.EBD")); // overdue, alone
        QCOMPARE(controlsOf(l.row(2)), QStringLiteral("RBP.EBD")); // to do
        QCOMPARE(controlsOf(l.row(7)), QStringLiteral("RB..EBD")); // repeating, to do
        QCOMPARE(controlsOf(l.row(4)), QStringLiteral(".B.....")); // done
        QCOMPARE(controlsOf(l.row(5)), QStringLiteral("...UEBD")); // tomorrow, alone
        QCOMPARE(controlsOf(l.row(6)), QStringLiteral("...UEBD")); // upcoming, alone
        QCOMPARE(l.row(2)->checkBoxes().size(), 3);
        // The overdue row sits above the to-do rows, which sit above done, tomorrow, upcoming.
        QVERIFY(l.list()->rowRect(1).top() < l.list()->rowRect(2).top());
        QVERIFY(l.list()->rowRect(7).top() < l.list()->rowRect(4).top());
        QVERIFY(l.list()->rowRect(4).top() < l.list()->rowRect(5).top());
        QVERIFY(l.list()->rowRect(5).top() < l.list()->rowRect(6).top());
        QCOMPARE(l.list()->sectionHeader(SectionKind::today)->accessibleDescription(), "4");
        QVERIFY(!l.list()->emptyPlaceholder());
        // Done: half opacity; upcoming at rest: 78 %.
        QCOMPARE(l.row(4)->cardOpacity(), 0.5);
        QCOMPARE(l.row(6)->cardOpacity(), 0.78);
        QCOMPARE(l.row(2)->cardOpacity(), 1.0);
    }

    // An overdue card is tinted dark red (#1A1418) with a red outline, a to-do card is #1E2130
    // with a grey-blue one; an upcoming card's outline is dashed (4 px dashes, 3 px gaps) until
    // the pointer is over it, then solid.
    void rowsShowOverdueTintAndUpcomingDashes() {
        ListFixture l({taskJson(1, "Late", "2025-03-08"), taskJson(2, "Today", "2025-03-10"),
                       taskJson(6, "Later", "2025-03-14")});
        QWidget* window = l.home.get();
        // Low in the card, clear of its content and its corners: only the card's fill.
        const auto fill = [&](TaskRow* row) {
            return pixelAt(window, row, QPoint(row->width() / 2, row->height() - 4));
        };
        const auto edge = [&](TaskRow* row) {
            return pixelAt(window, row, QPoint(row->width() / 2, 0));
        };
        QVERIFY(nearColour(fill(l.row(1)), QColor(0x1A, 0x14, 0x18), 2));
        QVERIFY(nearColour(fill(l.row(2)), QColor(0x1E, 0x21, 0x30), 2));
        const QColor overdueOutline = edge(l.row(1));
        QVERIFY2(overdueOutline.red() > overdueOutline.blue() + 15,
                 qPrintable(overdueOutline.name()));
        const QColor todoOutline = edge(l.row(2));
        QVERIFY2(todoOutline.blue() > todoOutline.red() + 15, qPrintable(todoOutline.name()));

        const TopEdge solid = topEdgeOf(window, l.row(2));
        QCOMPARE(solid.gaps, 0);
        const TopEdge dashed = topEdgeOf(window, l.row(6));
        const double gapShare = double(dashed.gaps) / (dashed.gaps + dashed.outline);
        QVERIFY2(gapShare > 0.25 && gapShare < 0.6, qPrintable(QString::number(gapShare)));
        QVERIFY2(dashed.longestOutline <= 6, qPrintable(QString::number(dashed.longestOutline)));

        TaskRow* upcoming = l.row(6);
        QEnterEvent enter(QPointF(5, 5), upcoming->mapToGlobal(QPointF(5, 5)),
                          upcoming->mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(upcoming, &enter);
        QTRY_COMPARE(topEdgeOf(window, upcoming).gaps, 0);
    }

    // The in-place edit takes at most 120 characters of title, one digit of count and 500
    // characters of description, where Enter starts a new line; the limits reach the server.
    void editFormLimitsWhatCanBeTyped() {
        ListFixture l({taskJson(3, "Reply", "2025-03-10")});
        l.f.server.setFor("PUT /api/tasks/3", Reply::json(200, taskJson(3, "Reply", "2025-03-10")));
        TaskRow* row = l.row(3);
        l.click(row->editButton());
        QVERIFY(row->isEditing());
        QTest::keyClicks(row->titleInput(), QString(125, QLatin1Char('t'))); // replaces "Reply"
        QCOMPARE(row->titleInput()->text(), QString(120, QLatin1Char('t')));
        row->countInput()->selectAll();
        QTest::keyClicks(row->countInput(), QStringLiteral("x7-2"));
        QCOMPARE(row->countInput()->text(), QStringLiteral("7"));
        QPlainTextEdit* description = row->descriptionInput();
        description->setFocus();
        QTest::keyClicks(description, QStringLiteral("first"));
        QTest::keyClick(description, Qt::Key_Return);
        QVERIFY(row->isEditing());
        QTest::keyClicks(description, QString(500, QLatin1Char('d')));
        const QString sentDescription = QStringLiteral("first\n") + QString(494, QLatin1Char('d'));
        QCOMPARE(description->toPlainText(), sentDescription);

        QTest::keyClick(row->countInput(), Qt::Key_Return);
        QVERIFY(!row->isEditing());
        l.idle();
        const QJsonObject sent = l.f.server.lastOf("PUT /api/tasks/3").json().toObject();
        QCOMPARE(sent["text"].toString(), QString(120, QLatin1Char('t')));
        QCOMPARE(sent["targetCount"].toInt(), 7);
        QCOMPARE(sent["description"].toString(), sentDescription);
    }

    void emptyTodoShowsItsPlaceholder() {
        ListFixture l({taskJson(5, "Later", "2025-03-11")});
        QVERIFY(l.list()->emptyPlaceholder());
        QVERIFY(l.list()->sectionHeader(SectionKind::today));
        QVERIFY(!l.list()->sectionHeader(SectionKind::overdue));
        QVERIFY(!l.list()->sectionHeader(SectionKind::done));
    }

    // Boxes count up and down by one whichever box is tapped; the list shows it at once.
    void checkBoxesCountUpAndDown() {
        ListFixture l({taskJson(2, "Stretch", "2025-03-10", 1, 3)});
        l.f.server.setFor("PATCH /api/tasks/2/check",
                          Reply::json(200, taskJson(2, "Stretch", "2025-03-10", 2, 3)));
        QList<CheckBox*> boxes = l.row(2)->checkBoxes();
        QVERIFY(boxes[0]->isTicked() && !boxes[1]->isTicked());
        l.click(boxes[2]);
        QCOMPARE(l.f.taskWithId(2)->checkedCount, 2); // at once
        l.idle();
        QCOMPARE(l.f.server.lastOf("PATCH /api/tasks/2/check").json()["checkedCount"].toInt(), 2);
        QVERIFY(l.row(2)->checkBoxes()[1]->isTicked());

        l.f.server.setFor("PATCH /api/tasks/2/check",
                          Reply::json(200, taskJson(2, "Stretch", "2025-03-10", 1, 3)));
        l.click(l.row(2)->checkBoxes()[0]);
        l.idle();
        QCOMPARE(l.f.server.lastOf("PATCH /api/tasks/2/check").json()["checkedCount"].toInt(), 1);
    }

    // A one-off task ticked off moves to the done section at once (overdue or not), and stays
    // there while its check-off waits for the network; unticked, it comes back.
    void tickedTaskShowsAsDoneAtOnce() {
        ListFixture l({taskJson(3, "Reply", "2025-03-10"), taskJson(1, "Late", "2025-03-08")});
        l.f.server.setFor("PATCH /api/tasks/3/check", Reply::dropped());
        l.f.server.setFor("PATCH /api/tasks/1/check", Reply::dropped());
        l.click(l.row(3)->checkBoxes()[0]);
        QVERIFY(l.row(3));
        QVERIFY(l.row(3)->inputs().isDoneSection);
        l.click(l.row(1)->checkBoxes()[0]);
        QVERIFY(l.row(1));
        QVERIFY(l.row(1)->inputs().isDoneSection);
        l.idle();
        QCOMPARE(l.f.app->syncQueue().count(), 2); // both wait in the offline queue
        QVERIFY(l.row(3) && l.row(3)->inputs().isDoneSection);
        QVERIFY(l.row(1) && l.row(1)->inputs().isDoneSection);
        l.click(l.row(3)->checkBoxes()[0]);
        QVERIFY(l.row(3) && !l.row(3)->inputs().isDoneSection);
        QCOMPARE(l.f.taskWithId(3)->completedDate, std::nullopt);
    }

    void editCommitsTheExactChanges() {
        QJsonObject t = taskJson(3, "Reply to Sam", "2025-03-10");
        t.insert("description", "about Saturday");
        ListFixture l({t, taskJson(9, "Other", "2025-03-10")});
        QJsonObject answer = t;
        answer["text"] = "Reply to Sam and Ana";
        answer["targetCount"] = 2;
        l.f.server.setFor("PUT /api/tasks/3", Reply::json(200, answer));
        TaskRow* row = l.row(3);
        l.click(row->editButton());
        QVERIFY(row->isEditing());
        QCOMPARE(QApplication::focusWidget(), row->titleInput());
        QCOMPARE(row->titleInput()->text(), QStringLiteral("Reply to Sam"));
        QCOMPARE(row->countInput()->text(), QStringLiteral("1"));
        QCOMPARE(row->descriptionInput()->toPlainText(), QStringLiteral("about Saturday"));
        row->titleInput()->setText(QStringLiteral("  Reply to Sam and Ana "));
        row->countInput()->setText(QStringLiteral("2"));
        QTest::keyClick(row->titleInput(), Qt::Key_Return);
        QVERIFY(!row->isEditing());
        l.idle();
        QCOMPARE(
            QJsonDocument(l.f.server.lastOf("PUT /api/tasks/3").json().toObject())
                .toJson(QJsonDocument::Compact),
            QByteArray(
                R"({"description":"about Saturday","targetCount":2,"text":"Reply to Sam and Ana"})"));
        QCOMPARE(l.f.taskWithId(3)->text, QStringLiteral("Reply to Sam and Ana"));
    }

    // No change, an emptied title, Escape and a click elsewhere: the commit rules at the form.
    void editWithoutChangeOrEmptyTitleSendsNothing() {
        ListFixture l(
            {taskJson(3, "Reply to Sam", "2025-03-10"), taskJson(4, "Other", "2025-03-10")});
        TaskRow* row = l.row(3);
        l.click(row->editButton());
        l.click(row->editButton()); // commits unchanged
        QVERIFY(!row->isEditing());
        l.click(row->editButton());
        row->titleInput()->setText(QStringLiteral("   "));
        QTest::keyClick(row->titleInput(), Qt::Key_Return);
        QVERIFY(!row->isEditing());
        l.click(row->editButton());
        row->titleInput()->setText(QStringLiteral("Changed"));
        QTest::keyClick(row->descriptionInput(), Qt::Key_Escape);
        QVERIFY(!row->isEditing());
        l.idle();
        QCOMPARE(l.f.server.countOf("PUT /api/tasks/3"), 0);

        // A press outside the row commits.
        l.f.server.setFor("PUT /api/tasks/3",
                          Reply::json(200, taskJson(3, "Changed", "2025-03-10")));
        l.click(row->editButton());
        row->titleInput()->setText(QStringLiteral("Changed"));
        QTest::mouseClick(l.row(4), Qt::LeftButton, {}, QPoint(400, 10));
        QVERIFY(!row->isEditing());
        l.idle();
        QCOMPARE(l.f.server.countOf("PUT /api/tasks/3"), 1);
    }

    // A failed edit tells the user and opens the form again with what was typed.
    void failedEditKeepsWhatWasTyped() {
        ListFixture l({taskJson(3, "Reply to Sam", "2025-03-10")});
        l.f.server.setFor("PUT /api/tasks/3", Reply{500, R"({"error":"boom"})"});
        TaskRow* row = l.row(3);
        l.click(row->editButton());
        row->titleInput()->setText(QStringLiteral("Reply to Sam today"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^saving an edit"));
        QTest::keyClick(row->titleInput(), Qt::Key_Return);
        l.idle();
        QCOMPARE(l.f.taskWithId(3)->text, QStringLiteral("Reply to Sam")); // unchanged
        ToastHost* toasts = AppToast::hostOn(OverlayHost::of(l.home.get()));
        QTRY_VERIFY(!toasts->toasts().isEmpty());
        QCOMPARE(toasts->toasts().last()->message(), I18n::t("toast.couldNotSave"));
        TaskRow* again = l.row(3);
        QVERIFY(again->isEditing());
        QCOMPARE(again->titleInput()->text(), QStringLiteral("Reply to Sam today"));
    }

    void failedPostponeIsTold() {
        ListFixture l({taskJson(3, "Reply to Sam", "2025-03-10")});
        l.f.server.setFor("POST /api/tasks/3/postpone", Reply{404, R"({"error":"gone"})"});
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^postponing a task"));
        l.click(l.row(3)->postponePill());
        l.idle();
        ToastHost* toasts = AppToast::hostOn(OverlayHost::of(l.home.get()));
        QTRY_VERIFY(!toasts->toasts().isEmpty());
        QCOMPARE(toasts->toasts().last()->message(), I18n::t("toast.couldNotSave"));
        QCOMPARE(l.f.taskWithId(3)->dueDate, QString("2025-03-10"));
    }

    void pickupAndPostponeReplaceTheTask() {
        ListFixture l({taskJson(3, "Today", "2025-03-10"), taskJson(5, "Later", "2025-03-13")});
        l.f.server.setFor("POST /api/tasks/5/pickup",
                          Reply::json(200, taskJson(5, "Later", "2025-03-10")));
        l.click(l.row(5)->pickupPill());
        l.idle();
        QCOMPARE(l.f.taskWithId(5)->dueDate, QString("2025-03-10"));
        QVERIFY(!l.list()->sectionHeader(SectionKind::upcoming));
        l.f.server.setFor("POST /api/tasks/3/postpone",
                          Reply::json(200, taskJson(3, "Today", "2025-03-11")));
        l.click(l.row(3)->postponePill());
        l.idle();
        QVERIFY(l.list()->sectionHeader(SectionKind::tomorrow));
    }

    // The menu offers the moves of the row's place; a choice writes the section's order into
    // the whole list's positions.
    void reorderMenuMovesWithinTheSection() {
        // Whole list A B C D E; the to-do section holds B D E (A and C are for tomorrow).
        ListFixture l({taskJson(1, "A", "2025-03-11"), taskJson(2, "B", "2025-03-10"),
                       taskJson(3, "C", "2025-03-11"), taskJson(4, "D", "2025-03-10"),
                       taskJson(5, "E", "2025-03-10")});
        l.f.server.setFor("PUT /api/tasks/order", Reply::empty(204));
        const auto menuItems = [&] {
            QStringList out;
            LayerHandle menu = OverlayHost::of(l.home.get())->layer(reorderMenuKey());
            if (!menu.isOpen())
                return out;
            for (auto* b : menu.content()->findChildren<QAbstractButton*>())
                out << b->text();
            return out;
        };
        l.click(l.row(2)->handle());
        QCOMPARE(menuItems(), QStringList({"Move down", "Move to bottom"}));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        l.click(l.row(5)->handle());
        QCOMPARE(menuItems(), QStringList({"Move to top", "Move up"}));
        LayerHandle menu = OverlayHost::of(l.home.get())->layer(reorderMenuKey());
        QAbstractButton* up = menu.content()->findChildren<QAbstractButton*>().at(1);
        l.click(up);
        QVERIFY(!menu.isOpen());
        l.idle();
        QCOMPARE(l.f.server.lastOf("PUT /api/tasks/order").json()["ids"].toArray(),
                 QJsonArray({1, 2, 3, 5, 4}));
        QVERIFY(l.list()->rowRect(5).top() < l.list()->rowRect(4).top());
    }

    void deleteOnlyAfterYes() {
        ListFixture l(
            {taskJson(3, "Reply to Sam", "2025-03-10"), taskJson(4, "Other", "2025-03-10")});
        l.f.server.setFor("DELETE /api/tasks/3", Reply::empty(204));
        l.click(l.row(3)->deleteButton());
        QVERIFY(l.dialog());
        QCOMPARE(l.dialog()->width(), 420);
        l.click(l.dialogButton("confirm.defaultCancel"));
        QTRY_VERIFY(!l.dialog());
        // A click beside the dialog closes it without an answer.
        l.click(l.row(3)->deleteButton());
        QVERIFY(l.dialog());
        QWidget* barrier = l.home->childAt(QPoint(5, 790));
        QVERIFY(barrier && !l.list()->isAncestorOf(barrier));
        QTest::mouseClick(barrier, Qt::LeftButton, {},
                          barrier->mapFrom(l.home.get(), QPoint(5, 790)));
        QTRY_VERIFY(!l.dialog());
        l.idle();
        QCOMPARE(l.f.server.countOf("DELETE /api/tasks/3"), 0);

        l.click(l.row(3)->deleteButton());
        l.click(l.dialogButton("confirm.deleteTaskConfirm"));
        l.idle();
        QCOMPARE(l.f.server.countOf("DELETE /api/tasks/3"), 1);
        QVERIFY(!l.list()->rowFor(3));
        QCOMPARE(l.f.list().size(), 1);
    }

    // A ringing bell is silenced by a tap and opens nothing; the next tap asks for the popover.
    void bellOfARingingTaskStopsIt() {
        QJsonObject t = taskJson(3, "Call Ana", "2025-03-10");
        const qint64 now = nineOClock();
        t.insert("reminderAt", now - 1000);
        ListFixture l({t});
        l.f.server.setFor("PUT /api/tasks/3",
                          Reply::json(200, taskJson(3, "Call Ana", "2025-03-10")));
        l.f.app->reminders().checkDue(l.f.list());
        QVERIFY(l.f.app->reminders().ringing().contains(3));
        Bell* bell = l.row(3)->bell();
        QVERIFY(bell->isRinging());
        QVERIFY(bell->isShaking());
        QCOMPARE(bell->label(), QStringLiteral("08:59"));
        QSignalSpy popover(l.home.get(), &HomeScreen::reminderPopoverRequested);
        l.click(bell);
        QVERIFY(!l.f.app->reminders().ringing().contains(3));
        QVERIFY(!l.row(3)->bell()->isShaking());
        QCOMPARE(popover.count(), 0);
        l.idle();
        Bell* after = l.row(3)->bell();
        l.click(after);
        QCOMPARE(popover.count(), 1);
        QCOMPARE(popover.first().at(0).toLongLong(), 3);
        QCOMPARE(popover.first().at(1).toRect(), after->windowRect());
        QVERIFY(!after->windowRect().isEmpty());
    }

    void keyboardDrivesTheRows() {
        ListFixture l({taskJson(2, "Stretch", "2025-03-10", 1, 3),
                       taskJson(3, "Reply", "2025-03-10"), taskJson(4, "Other", "2025-03-10")});
        l.f.server.setFor("PATCH /api/tasks/2/check",
                          Reply::json(200, taskJson(2, "Stretch", "2025-03-10", 2, 3)));
        l.f.server.setFor("PUT /api/tasks/order", Reply::empty(204));
        TaskRow* first = l.list()->focusTask(2);
        QVERIFY(first->hasFocus());
        QVERIFY(first->showsFocusRing());
        QTest::keyClick(first, Qt::Key_Space);
        QCOMPARE(l.f.taskWithId(2)->checkedCount, 2);
        l.idle();
        l.f.server.setFor("PATCH /api/tasks/2/check",
                          Reply::json(200, taskJson(2, "Stretch", "2025-03-10", 1, 3)));
        QTest::keyClick(l.row(2), Qt::Key_Space, Qt::ShiftModifier);
        l.idle();
        QCOMPARE(l.f.server.lastOf("PATCH /api/tasks/2/check").json()["checkedCount"].toInt(), 1);

        QTest::keyClick(l.row(2), Qt::Key_Down);
        QVERIFY(l.row(3)->hasFocus());
        QTest::keyClick(l.row(3), Qt::Key_Up);
        QVERIFY(l.row(2)->hasFocus());
        QTest::keyClick(l.row(2), Qt::Key_Down, Qt::AltModifier);
        l.idle();
        QCOMPARE(l.f.server.lastOf("PUT /api/tasks/order").json()["ids"].toArray(),
                 QJsonArray({3, 2, 4}));
        QVERIFY(l.row(2)->hasFocus()); // the moved row keeps the focus

        QTest::keyClick(l.row(2), Qt::Key_F2);
        QVERIFY(l.row(2)->isEditing());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!l.row(2)->isEditing());
        QVERIFY(l.row(2)->hasFocus());
        QTest::keyClick(l.row(2), Qt::Key_Return);
        QVERIFY(l.row(2)->isEditing());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);

        QTest::keyClick(l.row(2), Qt::Key_Delete);
        QVERIFY(l.dialog());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!l.dialog());
        l.idle();
        QCOMPARE(l.f.server.countOf("DELETE /api/tasks/2"), 0);
    }

    // Rows and controls are named with their state, in the current language.
    void rowsAndControlsAreNamed() {
        ListFixture l({taskJson(2, "Read 20 pages", "2025-03-11", 1, 3),
                       taskJson(3, "Stretch", "2025-03-10", 1, 3)});
        QCOMPARE(l.row(2)->accessibleName(),
                 QStringLiteral("Read 20 pages, 1 of 3 done, due tomorrow"));
        QCOMPARE(l.row(3)->checkBoxes()[1]->accessibleName(), QStringLiteral("Check-off 2 of 3"));
        QVERIFY(l.row(3)->checkBoxes()[0]->isChecked());
        QCOMPARE(l.row(3)->bell()->accessibleName(), I18n::t("task.a11y.bellOff"));
        l.f.app->locale().set("es");
        QCOMPARE(l.row(3)->accessibleName(), QStringLiteral("Stretch, 1 de 3 hechas"));
        QCOMPARE(l.row(3)->deleteButton()->accessibleName(), QStringLiteral("Eliminar"));
    }

    // View state is kept per task: a new list leaves an open description open, and rows
    // whose task did not change are not drawn again.
    void viewStateSurvivesANewList() {
        QJsonObject t = taskJson(3, "Reply to Sam", "2025-03-10");
        t.insert("description", "about Saturday");
        ListFixture l({t, taskJson(4, "Other", "2025-03-10")});
        TaskRow* row = l.row(3);
        const int closed = l.list()->rowRect(3).height();
        l.click(row->chevron());
        QVERIFY(row->isExpanded());
        QVERIFY(l.list()->rowRect(3).height() > closed);
        TaskRow* other = l.row(4);
        // The server's list again: new records, one task changed.
        QJsonObject changed = taskJson(4, "Other, renamed", "2025-03-10");
        l.f.server.setFor("GET /api/tasks", Reply::json(200, QJsonArray{t, changed}));
        testing::await(l.f.app->tasks().refresh());
        QVERIFY(l.row(3)->isExpanded());
        QCOMPARE(l.row(3), row);
        QCOMPARE(l.row(4), other);
        QCOMPARE(l.row(4)->inputs().task->text, QStringLiteral("Other, renamed"));
    }

    // Only rows near the visible part are widgets, from a pool; the rest are geometry.
    void longListsKeepFewWidgets() {
        QJsonArray tasks;
        for (int i = 1; i <= 3000; ++i)
            tasks.append(taskJson(i, QStringLiteral("Task number %1").arg(i), "2025-03-10"));
        ListFixture l(tasks);
        QScrollArea* area = l.home->scrollArea();
        QTRY_VERIFY(area->verticalScrollBar()->maximum() > 100000);
        const int made = l.list()->rowWidgetCount();
        QVERIFY2(made > 5 && made < 60, qPrintable(QString::number(made)));
        QVERIFY(l.row(1));
        QVERIFY(!l.row(3000));
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        QVERIFY(l.row(3000));
        QVERIFY(!l.row(1));
        QVERIFY(l.list()->rowWidgetCount() <= made + 5); // recycled, not made anew
        // The last row's widget sits where its geometry says.
        QCOMPARE(l.row(3000)->geometry(), l.list()->rowRect(3000));
        // The keyboard reaches rows beyond the window: they come into view.
        TaskRow* top = l.list()->focusTask(1);
        QVERIFY(top && top->hasFocus());
        QCOMPARE(area->verticalScrollBar()->value() <= l.list()->rowRect(1).top() + 400, true);
    }

    // Rows far below the window first stand at one line and are measured a little at a time
    // once the list shows; rows that come into view are measured before they are placed.
    void farRowsAreMeasuredBeforeTheyShow() {
        const auto title = [](int i) {
            return i % 3 ? QStringLiteral("Task %1").arg(i)
                         : QStringLiteral("Task %1 has a title long enough to wrap onto a second "
                                          "line of its row, and then a few more words to be sure")
                               .arg(i);
        };
        QJsonArray tasks;
        for (int i = 1; i <= 800; ++i)
            tasks.append(taskJson(i, title(i), "2025-03-10"));
        ListFixture l(tasks);
        QTRY_VERIFY(l.row(1));
        // Left alone, it settles where a list measured all at once stands.
        QTRY_VERIFY(l.list()->allMeasured());
        const int settled = l.list()->height();
        {
            ListFixture twin(tasks);
            QTRY_VERIFY(twin.row(1));
            twin.list()->measureAll();
            QCOMPARE(settled, twin.list()->height());
            QCOMPARE(l.list()->rowRect(800), twin.list()->rowRect(800));
        }

        // A list of tasks never measured, and straight to its middle in the same turn: what
        // shows there has its real height at once.
        ShownSection today{SectionKind::today, QStringLiteral("sections.todayTitle"), {}};
        for (int i = 1001; i <= 1800; ++i)
            today.tasks.append(Task::fromJson(taskJson(i, title(i), "2025-03-10")));
        l.list()->setSections({today}, QDate(2025, 3, 10));
        QVERIFY(!l.list()->allMeasured());
        QScrollBar* bar = l.home->scrollArea()->verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        const QList<TaskRow*> shown = l.list()->rows();
        QVERIFY(shown.size() > 5);
        bool wraps = false;
        for (TaskRow* row : shown) {
            static const RowViewState closed;
            const RowViewState* state = l.list()->viewState(row->taskId());
            QCOMPARE(row->height(),
                     layoutRow(row->inputs(), state ? *state : closed, row->width(), false).height);
            wraps = wraps || row->height() > rowstyle::minHeight;
        }
        QVERIFY(wraps);
    }

    void screenshots_data() { screenshot::languageRows(); }
    // The list against its reference pictures: every section, a weekly task, a multi-check
    // task, an open description, an open edit form and an upcoming row under the pointer.
    void screenshots() {
        QFETCH(QString, code);
        screenshot::AnimationClock animations;
        I18n::load(code);
        applyLanguageFont();
        QJsonArray tasks = everySection();
        QJsonObject described = taskJson(9, "Plan the week", "2025-03-10");
        described.insert("description", "Look at the calendar, block two mornings for deep work "
                                        "and move the team call if it clashes.");
        described.insert("reminderAt", berlinAt(2025, 3, 10, 17, 30).toMSecsSinceEpoch());
        tasks.append(described);
        tasks.append(
            QJsonObject{{"id", 8},
                        {"text", "Water the balcony"},
                        {"type", "repeat"},
                        {"repeat", QJsonObject{{"kind", "weekly"}, {"weekdays", QJsonArray{4, 1}}}},
                        {"checkedCount", 1},
                        {"targetCount", 2}});
        tasks.append(taskJson(10, "Sort the photos from the trip to the coast", "2025-03-10"));
        tasks.append(taskJson(11, "Renew the passport", "2025-03-20"));
        StateFixture f;
        f.signedInWith(tasks);
        HomeScreen home(*f.app);
        home.resize(1000, 1500);
        home.show();
        QVERIFY(QTest::qWaitForWindowExposed(&home));
        SectionList* list = home.sections();
        QTest::mouseClick(list->rowFor(9)->chevron(), Qt::LeftButton);
        TaskRow* editing = list->rowFor(10);
        QTest::mouseClick(editing->editButton(), Qt::LeftButton);
        QVERIFY(editing->isEditing());
        TaskRow* upcoming = list->rowFor(11);
        QEnterEvent enter(QPointF(5, 5), upcoming->mapToGlobal(QPointF(5, 5)),
                          upcoming->mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(upcoming, &enter);
        animations.settle();
        QCOMPARE(upcoming->cardOpacity(), 1.0);
        QCOMPARE(list->rowFor(9)->chevron()->turn(), 1.0);
        CHECK_SCREENSHOT(&home, QStringLiteral("list_%1").arg(code));
    }

private:
    // The state fixture's clock.
    static qint64 nineOClock() { return berlinAt(2025, 3, 10, 9, 0).toMSecsSinceEpoch(); }
};

QTEST_MAIN(SectionListTest)
#include "tst_section_list.moc"
