// The day's list against the real plodwise-server: every row action through the rows, and a
// second program state reading the same account sees each change.
#include "api_fixture.h"
#include "home/delete_dialog.h"
#include "home/home_screen.h"
#include "home/reorder_menu.h"
#include "home/row_controls.h"
#include "home/section_list.h"
#include "home/task_row.h"
#include "i18n/i18n.h"
#include "kit/modal_card.h"
#include "kit/panel.h"
#include "logic/dates.h"
#include "server_process.h"
#include "state/app_state.h"
#include "state_fixture.h"

#include <QLineEdit>
#include <QTest>

using namespace plodwise;

namespace {

// Unlike the other editor and quick-add tests, this one uses the real current clock, so dates are
// worked out when the test runs.
QString today() {
    return dateIso(QDateTime::currentDateTime());
}

QString tomorrow() {
    return dateIso(QDateTime::currentDateTime().date().addDays(1));
}

// This builds the body for a once task; target defaults to 1, and a target of 2 gives a row with
// two check boxes.
QJsonObject task(const QString& text, const QString& due, int target = 1) {
    return {{"text", text}, {"type", "once"}, {"targetCount", target}, {"dueDate", due}};
}

// Returns 0 when no task has the text, and the test treats 0 as a failed lookup.
qint64 idOf(const QList<Task>& tasks, const QString& text) {
    for (const Task& t : tasks)
        if (t->text == text)
            return t->id;
    return 0;
}

// Ids keep list order, so two lists can be compared for their ordering.
QList<qint64> idsOf(const QList<Task>& tasks) {
    QList<qint64> out;
    for (const Task& t : tasks)
        out.append(t->id);
    return out;
}

void click(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

} // namespace

class EndToEndListTest : public QObject {
    Q_OBJECT

private slots:
    // Each row action is done with a click in the home screen, then checked by reading through the
    // second state, so the change has to have reached the server and not only this program's
    // cache.
    void everyRowActionReachesTheAccount() {
        ServerProcess server;
        QVERIFY(server.start());
        const GuestStore store;
        auto app = stateAt(server.baseUrl());
        // The list has to be loaded before create is called on it.
        testing::await(app->tasks().holder().future());
        testing::await(app->tasks().create(task("Call the bank", tomorrow())));
        testing::await(app->tasks().create(task("Read", today())));
        testing::await(app->tasks().create(task("Walk", today(), 2)));
        // A second program on the same account (the token is in the shared store).
        auto other = stateAt(server.baseUrl());
        // Refreshing before each read makes the second state ask the server again, so stale data
        // cannot pass.
        const auto seen = [&other] {
            testing::await(other->tasks().refresh());
            return *other->tasks().holder().peek().valueOrNull();
        };
        // An empty optional means the server no longer has the id; the delete check relies on
        // this.
        const auto seenTask = [&](qint64 id) {
            for (const Task& t : seen())
                if (t->id == id)
                    return std::optional<Task>(t);
            return std::optional<Task>();
        };
        // Waiting until this state is idle makes sure its request has been answered before the
        // second state reads.
        const auto idle = [&app] {
            testing::await(app->whenIdle(), 30000);
        };
        const QList<Task> start = *app->tasks().holder().peek().valueOrNull();
        const qint64 walk = idOf(start, "Walk");
        const qint64 read = idOf(start, "Read");
        const qint64 call = idOf(start, "Call the bank");
        // Any id that is 0 means the created task was not found in the loaded list.
        QVERIFY(walk && read && call);
        {
            HomeScreen home(*app);
            home.resize(1000, 800);
            home.show();
            QVERIFY(QTest::qWaitForWindowExposed(&home));
            SectionList* list = home.sections();

            // Tick and untick.
            click(list->rowFor(walk)->checkBoxes().at(1));
            idle();
            QCOMPARE(seenTask(walk).value()->checkedCount, 1);
            click(list->rowFor(walk)->checkBoxes().at(0));
            idle();
            QCOMPARE(seenTask(walk).value()->checkedCount, 0);

            // Edit in place.
            TaskRow* row = list->rowFor(read);
            click(row->editButton());
            row->titleInput()->setText(QStringLiteral("Read 20 pages"));
            row->countInput()->setText(QStringLiteral("3"));
            // Return in the title field commits the title and the count together, giving text
            // "Read 20 pages" and target 3.
            QTest::keyClick(row->titleInput(), Qt::Key_Return);
            idle();
            const Task edited = seenTask(read).value();
            QCOMPARE(edited->text, QStringLiteral("Read 20 pages"));
            QCOMPARE(edited->targetCount, 3);

            // Postpone to tomorrow, pick up for today.
            click(list->rowFor(read)->postponePill());
            idle();
            QCOMPARE(seenTask(read).value()->dueDate, tomorrow());
            click(list->rowFor(call)->pickupPill());
            idle();
            QCOMPARE(seenTask(call).value()->dueDate, today());

            // Reorder: the to-do section is Walk, Call the bank; Call goes to the top.
            click(list->rowFor(call)->handle());
            LayerHandle menu = OverlayHost::of(&home)->layer(reorderMenuKey());
            QVERIFY(menu.isOpen());
            const auto items = menu.content()->findChildren<QAbstractButton*>();
            QCOMPARE(items.first()->text(), I18n::t("task.moveToTop"));
            click(items.first());
            idle();
            const QList<qint64> order = idsOf(seen());
            QVERIFY(order.indexOf(call) < order.indexOf(walk));
            // The server's order must also match the order this program shows.
            QCOMPARE(order, idsOf(*app->tasks().holder().peek().valueOrNull()));

            // Delete, after the question.
            click(list->rowFor(walk)->deleteButton());
            DialogButton* yes = nullptr;
            // Only a visible confirm button counts, so a hidden dialog left in the tree is never
            // clicked.
            for (DialogButton* b : home.findChildren<DialogButton*>())
                if (b->isVisible() && b->text() == I18n::t("confirm.deleteTaskConfirm"))
                    yes = b;
            QVERIFY(yes);
            click(yes);
            idle();
            QVERIFY(!seenTask(walk));
            // After the delete the task is gone from the server and its row is gone from the list.
            QVERIFY(!list->rowFor(walk));
        }
        // Both states finish their requests before they are destroyed.
        idle();
        testing::await(other->whenIdle(), 30000);
    }
};

QTEST_MAIN(EndToEndListTest)
#include "tst_e2e_list.moc"
