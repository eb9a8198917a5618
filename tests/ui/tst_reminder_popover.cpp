/*
 * Drives the reminder popover in a real window against the fake server. It covers where its box
 * lands for a given anchor and window height, where it opens from a bell's tap, what Set and Clear
 * send, and how server replies close it or keep it open. Each test signs a StateFixture in with
 * one task, opens the popover through showReminderPopover and reaches its parts through the
 * returned LayerHandle. init and cleanup give every test a fresh, shown 900×600 window.
 */
#include "editor/time_field.h"
#include "editor/time_panel.h"
#include "i18n/i18n.h"
#include "kit/app_toast.h"
#include "kit/hover_button.h"
#include "reminders/bell.h"
#include "reminders/reminder_popover.h"
#include "state_fixture.h"

#include <QApplication>
#include <QTest>

using namespace plodwise;
using Reply = FakeHttpServer::Reply;

namespace {

// The fixture's clock reads 09:00 on Monday 2025-03-10 in Berlin.
qint64 at(int h, int m, int day = 10) {
    // Builds a Berlin wall-clock time and returns it as epoch milliseconds, the form the task
    // JSON's reminderAt takes here.
    return berlinAt(2025, 3, day, h, m).toMSecsSinceEpoch();
}

QJsonObject taskJson(const QJsonObject& extra = {}) {
    // insert overwrites keys task 1 already has, so extra can both add and replace fields.
    QJsonObject t = StateFixture::task(1);
    for (auto it = extra.begin(); it != extra.end(); ++it)
        t.insert(it.key(), it.value());
    return t;
}

} // namespace

class TstReminderPopover : public QObject {
    Q_OBJECT

    QWidget* m_window = nullptr;

    LayerHandle open(StateFixture& f, const QRect& anchor = QRect(400, 100, 28, 28)) {
        return showReminderPopover(m_window, *f.app, f.list().front(), anchor);
    }
    static ReminderPopover* popover(const LayerHandle& layer) {
        return static_cast<ReminderPopover*>(layer.content());
    }

private slots:
    void init() {
        I18n::load(QStringLiteral("en"));
        m_window = new QWidget;
        m_window->resize(900, 600);
        m_window->show();
        // Clicks and focus need an exposed window, so the test stops here if it never appears.
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }
    void cleanup() {
        delete m_window;
        m_window = nullptr;
    }

    void placement_data() {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<int>("windowHeight");
        QTest::addColumn<QRect>("expected");
        // The numbers fit a 170×176 box centred on the anchor and 6 px under it: x = 400 + 14 − 85
        // = 329, y = 100 + 28 + 6 = 134.
        QTest::newRow("below the bell")
            << QRect(400, 100, 28, 28) << 600 << QRect(329, 134, 170, 176);
        // Below would end at 534 + 176 = 710, past 600, so the box goes above: 500 − 6 − 176 =
        // 318.
        QTest::newRow("above near the bottom")
            << QRect(400, 500, 28, 28) << 600 << QRect(329, 318, 170, 176);
        // Centred, the box would run from 789 to 959, so it is held 8 px inside the right edge:
        // 900 − 8 − 170 = 722.
        QTest::newRow("clamped at the right")
            << QRect(860, 100, 28, 28) << 600 << QRect(722, 134, 170, 176);
        // Centred, x would be 18 − 85 = −67, so the box is held at the 8 px margin.
        QTest::newRow("clamped at the left")
            << QRect(4, 100, 28, 28) << 600 << QRect(8, 134, 170, 176);
        // Below would end at 184 + 176 = 360, past 330 − 8, and above would start at 150 − 6 − 176
        // = −32, so the box sits at the 8 px top margin.
        QTest::newRow("no room below or above")
            << QRect(400, 150, 28, 28) << 330 << QRect(329, 8, 170, 176);
    }
    void placement() {
        QFETCH(QRect, anchor);
        QFETCH(int, windowHeight);
        QFETCH(QRect, expected);
        QCOMPARE(reminderPopoverRect(anchor, QSize(900, windowHeight)), expected);
    }

    // Opened from a bell that shows its time, the popover covers neither the bell nor the
    // time under it, below the bell or above it.
    void popoverLeavesTheBellAndItsTimeInView_data() {
        QTest::addColumn<int>("bellTop");
        QTest::addColumn<bool>("below");
        QTest::newRow("below") << 100 << true;
        QTest::newRow("above") << 520 << false;
    }
    void popoverLeavesTheBellAndItsTimeInView() {
        QFETCH(int, bellTop);
        QFETCH(bool, below);
        StateFixture f;
        f.signedInWith({taskJson({{"reminderAt", at(17, 30)}})});
        auto* bell = new Bell(m_window);
        bell->move(400, bellTop);
        bell->setState(true, false, QStringLiteral("17:30"));
        bell->show();
        LayerHandle layer;
        // The lambda captures layer by reference, so the checks below see the popover opened with
        // the anchor the bell reports.
        connect(bell, &Bell::tapped, this, [&](const QRect& anchor) {
            layer = showReminderPopover(m_window, *f.app, f.list().front(), anchor);
        });
        // Half the bell's width and 10 px down aim at the button part, above its time label.
        QTest::mouseClick(bell, Qt::LeftButton, {}, QPoint(Bell::kWidth / 2, 10));
        QVERIFY(layer.isOpen());
        QWidget* p = popover(layer);
        // Lets pending layout run so the popover's geometry is final before it is measured.
        QCoreApplication::processEvents();
        const QRect drawn(p->mapTo(m_window, QPoint()), p->size());
        // The bell's widget holds the button and, under it, the time.
        const QRect bellArea(bell->mapTo(m_window, QPoint()), bell->size());
        QVERIFY2(!drawn.intersects(bellArea), "the popover covers the bell or its time");
        // In the "below" row the popover's top lies under the bell's top; in the "above" row it
        // lies over it.
        QCOMPARE(drawn.top() > bellArea.top(), below);
        layer.close();
    }

    // Opened at 09:00 on a task due today: it starts at 09:05, offers no earlier hour, and Set
    // stores today at the chosen time; the server's answer closes it.
    void setStoresTodayAtTheChosenTime() {
        StateFixture f;
        f.signedInWith({taskJson()});
        f.server.setFor("PUT /api/tasks/1", Reply::json(200, taskJson({{"reminderAt", at(9, 5)}})));
        const LayerHandle layer = open(f);
        ReminderPopover* p = popover(layer);
        QCOMPARE(p->timeField()->value(), QStringLiteral("09:05"));
        TimeChip* hour = p->timeField()->hourChip();
        QTest::mouseClick(hour, Qt::LeftButton, {}, hour->rect().center());
        QVERIFY(p->timeField()->panel());
        QList<int> hours;
        for (TimePanelItem* item : p->timeField()->panel()->items())
            hours.append(item->value());
        // 9 through 23 makes 15 items.
        QCOMPARE(hours, (QList<int>{9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}));
        // Escape goes to the focused widget in the hour panel; the next two checks show it closes
        // only that panel.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!p->timeField()->panelLayer().isOpen());
        QVERIFY(layer.isOpen());
        // The task has no reminder yet, so clearButton() is null.
        QVERIFY(!p->clearButton());
        QTest::mouseClick(p->setButton(), Qt::LeftButton, {}, p->setButton()->rect().center());
        QVERIFY(p->isBusy());
        // QTRY waits until the 200 reply has closed the layer.
        QTRY_VERIFY(!layer.isOpen());
        QCOMPARE(f.server.lastOf("PUT /api/tasks/1").json()["reminderAt"].toInteger(), at(9, 5));
        // The time of day goes with it, for the occurrences after this one.
        QCOMPARE(f.server.lastOf("PUT /api/tasks/1").json()["reminderTime"].toString(),
                 QStringLiteral("09:05"));
        QCOMPARE(*f.taskWithId(1)->reminderAt, at(9, 5));
    }

    // A weekly task without weekdays has no next firing: the user is told, nothing is sent.
    void noFiringShowsThePastTimeMessage() {
        StateFixture f;
        f.signedInWith({taskJson({{"type", "repeat"},
                                  {"repeat", QJsonObject{{"kind", "weekly"}}},
                                  {"dueDate", QJsonValue::Null}})});
        const LayerHandle layer = open(f);
        popover(layer)->setButton()->click();
        // Toasts live on the window's overlay host.
        ToastHost* toasts = AppToast::hostOn(OverlayHost::of(m_window));
        QTRY_VERIFY(!toasts->toasts().isEmpty());
        QCOMPARE(toasts->toasts().last()->message(), I18n::t("addModal.reminderInPast"));
        QVERIFY(layer.isOpen());
        QCOMPARE(f.server.countOf("PUT /api/tasks/1"), 0);
    }

    void clearSendsZeroAndAFailureKeepsItOpen() {
        StateFixture f;
        f.signedInWith({taskJson({{"reminderAt", at(18, 0)}, {"reminderTime", "18:00"}})});
        // The first PUT takes the queued 400 reply. Later ones get the 200 below, which returns
        // the task without a reminder.
        f.server.enqueueFor("PUT /api/tasks/1", Reply{400, R"({"error":"no"})"});
        f.server.setFor("PUT /api/tasks/1", Reply::json(200, taskJson()));
        const LayerHandle layer = open(f);
        ReminderPopover* p = popover(layer);
        QCOMPARE(p->timeField()->value(), QStringLiteral("18:00"));
        QVERIFY(p->clearButton());
        p->clearButton()->click();
        // Set is disabled while the first request runs. After the 400 it is enabled again and the
        // layer stays open.
        QVERIFY(!p->setButton()->isEnabled());
        QTRY_VERIFY(p->setButton()->isEnabled());
        QVERIFY(layer.isOpen());
        QVERIFY(p->clearButton()->isEnabled());
        p->clearButton()->click();
        QTRY_VERIFY(!layer.isOpen());
        // Two PUTs were sent: the failed one and the retry.
        QCOMPARE(f.server.countOf("PUT /api/tasks/1"), 2);
        QCOMPARE(f.server.lastOf("PUT /api/tasks/1").json()["reminderAt"].toInteger(), 0);
        // Clearing sends reminderAt 0 and leaves reminderTime out of the body.
        QVERIFY(!f.server.lastOf("PUT /api/tasks/1").json().toObject().contains("reminderTime"));
    }

    void aClickOutsideClosesWithoutSaving() {
        StateFixture f;
        f.signedInWith({taskJson()});
        const LayerHandle layer = open(f);
        // (20, 580) lies far from the popover's 329..499 × 134..310, so the press lands on the
        // window itself.
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, QPoint(20, 580));
        QVERIFY(!layer.isOpen());
        // Waiting until the app is idle means any save the click had started would already show in
        // the count.
        testing::await(f.app->whenIdle());
        QCOMPARE(f.server.countOf("PUT /api/tasks/1"), 0);
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TstReminderPopover)
#include "tst_reminder_popover.moc"
