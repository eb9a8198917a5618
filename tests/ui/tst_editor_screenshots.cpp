// The task editor, its date and time panels and the streak calendar, in English and Japanese,
// against their reference pictures.
#include "editor/calendar_panel.h"
#include "editor/date_field.h"
#include "editor/editor_controls.h"
#include "editor/task_editor.h"
#include "editor/time_field.h"
#include "editor/time_panel.h"
#include "home/add_button.h"
#include "home/hero_card.h"
#include "home/home_screen.h"
#include "i18n/i18n.h"
#include "streak/streak_calendar.h"
#include "streak/streak_tile.h"
#include "theme/app_theme.h"

#include "screenshot_check.h"
#include "shell_test_kit.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

using namespace plodwise;
using Reply = FakeHttpServer::Reply;

namespace {

// Stops the whole run with qFatal on a null button, so a control that cannot be found ends the
// test at once; the click lands on the button's centre.
void click(QAbstractButton* button) {
    if (!button)
        qFatal("no such button");
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

} // namespace

class EditorScreenshots : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { applyDarkTheme(*qApp); }
    // Each language row loads its own language, so English is restored after every row before the
    // next begins.
    void cleanup() { screenshot::backToEnglish(); }

    // One row per language; every picture name carries the row's code.
    void screenshots_data() { screenshot::languageRows(); }
    void screenshots() {
        QFETCH(QString, code);
        screenshot::AnimationClock animations;
        I18n::load(code);
        applyLanguageFont();
        StateFixture f;
        // The completed days span late February and early March, so both the first calendar month
        // shown and the previous one have marked days.
        f.server.setFor("GET /api/streak",
                        Reply{200, R"({"startDate":"2025-01-20","accountCreatedDate":"2025-01-20",
                            "completedDates":["2025-02-26","2025-02-27","2025-02-28",
                            "2025-03-01","2025-03-02","2025-03-04","2025-03-05","2025-03-06",
                            "2025-03-07","2025-03-09"]})"});
        f.signedInWith(everySection());
        RootShell shell(*f.app, std::make_unique<NoLaunch>());
        shell.resize(1120, 820);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        // Waits for the streak to load so the tile and calendar are drawn with its data.
        testing::await(f.app->streak().holder().future());
        // Parks the pointer in the bottom-right corner so no control is drawn hovered.
        QTest::mouseMove(&shell, QPoint(1100, 800));

        // Opens a fresh editor through the add button and types a title in the row's language, so
        // every picture starts from the same state.
        const auto editor = [&] {
            click(shell.home()->addButton());
            auto* e = shell.findChild<TaskEditor*>();
            e->titleField()->lineEdit()->insert(code == "ja" ? QString::fromUtf8("牛乳を買う")
                                                             : QStringLiteral("Buy milk"));
            return e;
        };
        // Escape goes to whichever widget has focus; the wait until no editor remains keeps the
        // next findChild from returning the old one.
        const auto close = [&] {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            animations.settle();
            QTRY_VERIFY(!shell.findChild<TaskEditor*>());
        };

        for (const char* kind : {"once", "tomorrow", "scheduled"}) {
            TaskEditor* e = editor();
            click(e->typeControl()->item(kind));
            animations.settle();
            CHECK_SCREENSHOT(&shell, QStringLiteral("editor_%1_%2").arg(QLatin1String(kind), code));
            close();
        }
        for (const char* frequency : {"daily", "weekly", "monthly"}) {
            TaskEditor* e = editor();
            click(e->typeControl()->item("repeat"));
            click(e->frequencyControl()->item(frequency));
            // Weekly also picks the chip at index 3 so the picture shows a chosen weekday.
            if (QLatin1String(frequency) == QLatin1String("weekly"))
                click(e->weekdayChips().at(3));
            click(e->reminderToggle());
            animations.settle();
            CHECK_SCREENSHOT(
                &shell, QStringLiteral("editor_repeat_%1_%2").arg(QLatin1String(frequency), code));
            close();
        }
        {
            TaskEditor* e = editor();
            QTest::keyClicks(e->descriptionField()->textEdit(), QString(485, 'x'));
            click(e->typeControl()->item("scheduled"));
            click(e->dateField());
            animations.settle();
            CHECK_SCREENSHOT(&shell, QStringLiteral("editor_date_panel_%1").arg(code));
            // This Escape closes only the date panel; the editor stays open for the time steps
            // that follow.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            animations.settle();
            click(e->typeControl()->item("once"));
            click(e->reminderToggle());
            e->timeField()->changed(QStringLiteral("08:30"));
            e->save(); // a time already past: the error line
            click(e->timeField()->hourChip());
            animations.settle();
            CHECK_SCREENSHOT(&shell, QStringLiteral("editor_time_panel_%1").arg(code));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            animations.settle();
            close();
        }
        // The streak tile opens the calendar view, checked before its picture.
        click(shell.home()->hero()->streakTile());
        QVERIFY(shell.findChild<StreakCalendarView*>());
        animations.settle();
        CHECK_SCREENSHOT(&shell, QStringLiteral("streak_calendar_%1").arg(code));
        // Steps back one month, to the February picture.
        click(shell.findChild<StreakCalendarView*>()->previousButton());
        animations.settle();
        CHECK_SCREENSHOT(&shell, QStringLiteral("streak_calendar_february_%1").arg(code));
    }
};

QTEST_MAIN(EditorScreenshots)
#include "tst_editor_screenshots.moc"
