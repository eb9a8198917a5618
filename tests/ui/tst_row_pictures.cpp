// Rows, their pills and their icons are drawn once into pictures that every later frame
// copies (a scroll step repaints every row in sight): a picture must never outlive what it
// shows. A row given a new task, a recycled row and a row under the pointer must look exactly
// like a row that showed that from the start.
#include "home/home_screen.h"
#include "home/section_list.h"
#include "home/task_row.h"
#include "theme/app_theme.h"
#include "theme/icon_cache.h"
#include "theme/stroke_icon.h"

// Only the kit's animation clock is used here: no reference pictures.
#define PLODWISE_SCREENSHOT_REFERENCE_DIR ""
#define PLODWISE_SCREENSHOT_DIFF_DIR ""
#include "screenshot_check.h"
#include "shell_test_kit.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace plodwise;
using Reply = FakeHttpServer::Reply;

namespace {

QJsonObject taskJson(qint64 id, const QString& text, const QString& due) {
    return {{"id", id},       {"text", text},      {"type", "once"},
            {"dueDate", due}, {"checkedCount", 0}, {"targetCount", 2}};
}

struct ListFixture : ShownHome {
    using ShownHome::ShownHome;

    QImage picture(qint64 id) const { return row(id)->grab().toImage(); }
};

} // namespace

class RowPicturesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { applyDarkTheme(*qApp); }

    void rowGivenAnotherTaskShowsIt() {
        // Task 2 shows from the start what task 1 is renamed to.
        const QString renamed = QStringLiteral("Task number 1, renamed");
        QJsonArray tasks{taskJson(1, "Task number 1", "2025-03-10"),
                         taskJson(2, renamed, "2025-03-10")};
        for (int i = 3; i <= 400; ++i)
            tasks.append(taskJson(i, QStringLiteral("Task number %1").arg(i), "2025-03-10"));
        ListFixture l(tasks);
        TaskRow* first = l.row(1);
        QVERIFY(first && l.row(2));
        const QImage before = l.picture(1);
        QVERIFY(before != l.picture(2));

        // A new list renames task 1: the same widget shows it, drawn anew.
        tasks[0] = taskJson(1, renamed, "2025-03-10");
        l.f.server.setFor("GET /api/tasks", Reply::json(200, tasks));
        testing::await(l.f.app->tasks().refresh());
        QCOMPARE(l.row(1), first);
        const QImage after = l.picture(1);
        QCOMPARE(after, l.picture(2));

        // Scrolled away and back: the rows are recycled and show their own tasks.
        QScrollBar* bar = l.home->scrollArea()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 10000);
        bar->setValue(bar->maximum());
        QVERIFY(!l.row(1));
        bar->setValue(0);
        QVERIFY(l.row(1));
        QCOMPARE(l.picture(1), after);
        QCOMPARE(l.picture(3).size(), after.size());
        QVERIFY(l.picture(3) != after);
    }

    void rowFollowsThePointerAndComesBack() {
        // An upcoming row: dashed and faded at rest, solid and opaque under the pointer, its
        // pick-up pill fading with it.
        screenshot::AnimationClock animations;
        ListFixture l({taskJson(1, "Renew the passport", "2025-03-20"),
                       taskJson(2, "Today's task", "2025-03-10")});
        TaskRow* row = l.row(1);
        QVERIFY(row);
        animations.settle();
        // The card's top edge, where none of the row's controls lie: dashes at rest.
        const auto edge = [&l, row] {
            return l.picture(1).copy(QRect(14, 0, row->width() - 28, 2));
        };
        const QImage rest = l.picture(1);
        const QImage restEdge = edge();
        QEnterEvent enter(QPointF(5, 5), row->mapToGlobal(QPointF(5, 5)),
                          row->mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(row, &enter);
        animations.settle();
        QCOMPARE(row->cardOpacity(), 1.0);
        QVERIFY(edge() != restEdge);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(row, &leave);
        animations.settle();
        QVERIFY(row->cardOpacity() < 1.0);
        QCOMPARE(l.picture(1), rest);
    }

    void iconsAreRasterisedOncePerLook() {
        IconCache::clear();
        const QColor red(220, 40, 40);
        const QPixmap first = IconCache::pixmap(icons::Id::trash, 16, red, 1.0);
        QCOMPARE(IconCache::pixmap(icons::Id::trash, 16, red, 1.0).cacheKey(), first.cacheKey());
        QCOMPARE(IconCache::count(), 1);
        QCOMPARE(first.toImage(), StrokeIcon::render(icons::trash, 16, red, 1.0));
        // Each of icon, size, colour and device pixel ratio is a look of its own.
        IconCache::pixmap(icons::Id::edit, 16, red, 1.0);
        IconCache::pixmap(icons::Id::trash, 18, red, 1.0);
        IconCache::pixmap(icons::Id::trash, 16, QColor(220, 40, 41), 1.0);
        const QPixmap sharp = IconCache::pixmap(icons::Id::trash, 16, red, 2.0);
        QCOMPARE(IconCache::count(), 5);
        QCOMPARE(sharp.size(), QSize(32, 32));
        QCOMPARE(sharp.devicePixelRatio(), 2.0);
    }
};

QTEST_MAIN(RowPicturesTest)
#include "tst_row_pictures.moc"
