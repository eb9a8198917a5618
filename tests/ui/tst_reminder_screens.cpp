// The reminder card and the reminder popover in the real window, in English and Japanese,
// against their reference pictures.
#include "home/home_screen.h"
#include "home/section_list.h"
#include "home/task_row.h"
#include "i18n/i18n.h"
#include "kit/hover_button.h"
#include "logic/reminder_logic.h"
#include "reminders/bell.h"
#include "reminders/reminder_card.h"
#include "reminders/reminder_popover.h"
#include "screenshot_check.h"
#include "shell_test_kit.h"
#include "theme/app_theme.h"

#include <QTest>

using namespace plodwise;

namespace {

// The bell's button in the window (its time label hangs below it).
QRect bellInWindow(Bell* bell) {
    const QRect body = static_cast<HoverButton*>(bell)->bodyRect().toRect();
    return QRect(bell->mapTo(bell->window(), body.topLeft()), body.size());
}

} // namespace

class TstReminderScreens : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { I18n::load(QStringLiteral("en")); }

    void screens_data() { screenshot::languageRows(); }

    void screens() {
        QFETCH(QString, code);
        screenshot::AnimationClock animations;
        I18n::load(code);
        applyLanguageFont();
        QJsonArray tasks = everySection();
        QJsonObject reminded = tasks[1].toObject();
        reminded.insert("reminderAt", berlinAt(2025, 3, 10, 17, 30).toMSecsSinceEpoch());
        tasks[1] = reminded;
        ShownShell s(tasks);
        testing::await(s.f.app->streak().holder().future());
        QWidget* window = s.shell.get();

        // Two cards at one spot, the newer on top, its bell mid-swing.
        ReminderCardTiming staying;
        staying.slideInMs = 1;
        staying.visibleMs = 60000;
        const bool ja = code == QLatin1String("ja");
        const QList<ReminderItem> two{
            {berlinAt(2025, 3, 10, 9, 0).toMSecsSinceEpoch(),
             ja ? QStringLiteral("植物に水をやる") : QStringLiteral("Water the plants")},
            {berlinAt(2025, 3, 10, 9, 0).toMSecsSinceEpoch(),
             ja ? QStringLiteral("20ページ読む") : QStringLiteral("Read 20 pages")}};
        const ReminderMessage one = composeReminderMessage(two.mid(0, 1), s.f.clock);
        const ReminderMessage both = composeReminderMessage(two, s.f.clock);
        const LayerHandle first = showReminderToast(window, one.title, one.body, staying);
        const LayerHandle second = showReminderToast(window, both.title, both.body, staying);
        auto* top = static_cast<ReminderCard*>(second.content());
        animations.advance(112); // slid in, the bell near the top of its first swing
        QCOMPARE(top->slide(), 1.0);
        QCOMPARE(first.content()->geometry(), top->geometry());
        CHECK_SCREENSHOT(window, QStringLiteral("reminder_cards_%1").arg(code));
        first.close();
        second.close();

        // Under a bell near the top of the list, and above one near the window's bottom.
        SectionList* list = s.shell->home()->sections();
        // The list sits below the quick-add line: a taller window keeps room under the bell.
        window->resize(window->width(), 900);
        QCoreApplication::processEvents();
        Bell* high = list->rowFor(2)->bell();
        high->click();
        auto* below = s.shell->findChild<ReminderPopover*>();
        QVERIFY(below);
        QVERIFY(below->clearButton()); // the task has a reminder
        QVERIFY(below->mapTo(window, QPoint()).y() > bellInWindow(high).bottom());
        animations.settle();
        CHECK_SCREENSHOT(window, QStringLiteral("reminder_popover_below_%1").arg(code));
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Escape);
        animations.settle();
        QTRY_VERIFY(!s.shell->findChild<ReminderPopover*>());

        Bell* low = nullptr;
        for (qint64 id = 1; id <= 7; ++id) {
            TaskRow* row = list->rowFor(id);
            if (!row || !row->isVisible() || !row->bell()->isVisible())
                continue;
            const QRect r = bellInWindow(row->bell());
            if (r.bottom() < window->height() && (!low || r.y() > bellInWindow(low).y()))
                low = row->bell();
        }
        QVERIFY(low);
        QVERIFY2(bellInWindow(low).bottom() + 6 + 176 > window->height() - 8,
                 "no bell near the window's bottom");
        low->click();
        auto* above = s.shell->findChild<ReminderPopover*>();
        QVERIFY(above);
        QVERIFY(above->mapTo(window, QPoint(0, above->height())).y() <= bellInWindow(low).top());
        animations.settle();
        CHECK_SCREENSHOT(window, QStringLiteral("reminder_popover_above_%1").arg(code));
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Escape);
    }
};

QTEST_MAIN(TstReminderScreens)
#include "tst_reminder_screens.moc"
