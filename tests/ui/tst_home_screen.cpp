/*
 * Drives the home screen of a signed-in StateFixture, served by its fake HTTP server, and checks
 * it by widget state, sampled pixel colours and reference pictures. Most tests build a ShownShell
 * or a bare HomeScreen, act through QTest mouse, key and synthetic events, then compare accessible
 * names, locale codes, scroll positions, animation progress or colours near a known point. The
 * anonymous-namespace helpers build task lists as JSON for the fixture, or as Task values to push
 * straight into the task holder, and send wheel events. cleanup returns to English after every
 * test, so a switch made in one test does not carry into the next.
 */
#include "editor/editor_controls.h"
#include "editor/task_editor.h"
#include "home/add_button.h"
#include "home/ambient_background.h"
#include "home/header_bar.h"
#include "home/hero_card.h"
#include "home/home_screen.h"
#include "home/lang_pill.h"
#include "home/section_list.h"
#include "home/stat_tile.h"
#include "i18n/i18n.h"
#include "kit/app_toast.h"
#include "kit/focus_ring.h"
#include "kit/overlay_scroll_bar.h"
#include "kit/panel.h"
#include "kit/spinner.h"
#include "shell/shell_menu.h"
#include "shell/title_bar.h"
#include "streak/streak_tile.h"
#include "theme/app_theme.h"
#include "theme/palette.h"

#include "screenshot_check.h"
#include "shell_test_kit.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

using namespace plodwise;
using Reply = FakeHttpServer::Reply;

namespace {

// `n` unfinished tasks for today, enough to overflow any window when n is large.
QJsonArray manyTasks(int n, int firstId = 1) {
    // Ids run from firstId to firstId + n − 1, so two lists built with distinct ranges never
    // collide; n of zero gives an empty array.
    QJsonArray tasks;
    for (int i = 0; i < n; ++i)
        tasks.append(StateFixture::task(firstId + i));
    return tasks;
}

// Turns the JSON list into Task values so a test can call holder().setData directly and skip a
// server round trip.
QList<Task> asTasks(const QJsonArray& json) {
    QList<Task> out;
    for (const QJsonValue& v : json)
        out.append(Task::fromJson(v.toObject()));
    return out;
}

// A synthetic wheel event at (50, 50) in the viewport, sent straight to it so no real pointer is
// needed; a dy of −120 is one notch toward the user, which scrolls the list down.
void wheel(QWidget* viewport, int dy) {
    QWheelEvent e(QPointF(50, 50), viewport->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, dy),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &e);
}

} // namespace

class HomeScreenTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { applyDarkTheme(*qApp); }
    void cleanup() { screenshot::backToEnglish(); }

    // Japanese is found by its accessible name among the open menu's buttons; the test then checks
    // the live locale, the persisted LocalStore value and the pill's short label, and that the
    // menu closed.
    void languagePillSwitchesTheLanguage() {
        ShownShell s;
        LangPill* pill = s.shell->home()->header()->langPill();
        QTest::mouseClick(pill, Qt::LeftButton, {}, pill->rect().center());
        QVERIFY(pill->isOpen());
        QWidget* japanese = nullptr;
        for (auto* w : pill->menu()->findChildren<QAbstractButton*>()) {
            if (w->accessibleName() == QStringLiteral("日本語"))
                japanese = w;
        }
        // Fails here if no menu button carries that name, rather than clicking a null pointer.
        QVERIFY(japanese);
        QTest::mouseClick(japanese, Qt::LeftButton, {}, japanese->rect().center());
        QCOMPARE(s.f.app->locale().code(), QStringLiteral("ja"));
        QCOMPARE(LocalStore::open().locale(), QStringLiteral("ja"));
        QVERIFY(!pill->isOpen());
        QCOMPARE(pill->text(), QStringLiteral("日"));
    }

    // The keys trace the menu order: Up from English wraps to Korean (the last), Home then Down
    // lands on 中文 (the second), one more Down reaches Spanish, and Enter picks it. After a choice
    // the focus goes back to the pill.
    void languageMenuWorksFromTheKeyboard() {
        ShownShell s;
        LangPill* pill = s.shell->home()->header()->langPill();
        pill->setFocus(Qt::TabFocusReason);
        QTest::keyClick(pill, Qt::Key_Return);
        QVERIFY(pill->isOpen());
        // The current language has the focus; Up from the first goes round to the last.
        QWidget* focused = QApplication::focusWidget();
        QCOMPARE(focused->accessibleName(), QStringLiteral("English"));
        QTest::keyClick(focused, Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget()->accessibleName(), QStringLiteral("한국어"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget()->accessibleName(), QStringLiteral("中文"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
        QCOMPARE(s.f.app->locale().code(), QStringLiteral("es"));
        QVERIFY(!pill->isOpen());
        QCOMPARE(QApplication::focusWidget(), pill);

        // Escape closes it and changes nothing.
        QTest::keyClick(pill, Qt::Key_Space);
        QVERIFY(pill->isOpen());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!pill->isOpen());
        QCOMPARE(s.f.app->locale().code(), QStringLiteral("es"));
        QCOMPARE(QApplication::focusWidget(), pill);
    }

    // Only Spanish and Korean rows; each switches from the default English.
    void switchingTheLanguageRenamesEveryControl_data() { screenshot::languageRows({"es", "ko"}); }
    // Texts and accessible names follow a switch at once, drawn or not.
    void switchingTheLanguageRenamesEveryControl() {
        QFETCH(QString, code);
        ShownShell s(everySection());
        HomeScreen* home = s.shell->home();
        TitleBar* bar = s.shell->titleBar();
        // Switching through the app's locale must reach I18n at once, checked before any text is
        // compared.
        s.f.app->locale().set(code);
        QCOMPARE(I18n::code(), code);

        // Looks a key up in whichever language I18n has loaded at the moment of the call, which
        // the English pass below relies on.
        const auto t = [](const char* key) {
            return I18n::t(QLatin1String(key));
        };
        QCOMPARE(home->addButton()->text(), t("hero.addNewTask"));
        QCOMPARE(home->addButton()->accessibleName(), t("hero.addNewTask"));
        QCOMPARE(home->hero()->accessibleName(), t("hero.title"));
        QCOMPARE(home->header()->langPill()->accessibleName(), t("topbar.language"));
        QCOMPARE(home->header()->langPill()->text(), I18n::shortLabel(code));
        QCOMPARE(home->header()->accountButton()->accessibleName(), t("topbar.account"));
        const QList<StatTile*> tiles = home->hero()->statTiles();
        QCOMPARE(tiles.at(0)->accessibleName(), t("hero.statOverdue"));
        QCOMPARE(tiles.at(1)->accessibleName(), t("hero.statTodo"));
        QCOMPARE(tiles.at(2)->accessibleName(), t("hero.statDone"));
        QCOMPARE(home->hero()->streakTile()->accessibleName(), t("hero.statStreak"));
        QCOMPARE(bar->menuButton()->accessibleName(), t("titlebar.menu"));
        QCOMPARE(bar->minimizeButton()->accessibleName(), t("titlebar.minimize"));
        QCOMPARE(bar->maximizeButton()->accessibleName(), t("titlebar.maximize"));
        QCOMPARE(bar->closeButton()->accessibleName(), t("titlebar.close"));
        for (Spinner* spinner : home->findChildren<Spinner*>())
            QCOMPARE(spinner->accessibleName(), t("home.loading"));
        QCOMPARE(home->sections()->sectionHeader(SectionKind::today)->accessibleName(),
                 t("sections.todoTitle"));
        // And the hero's painted texts: the date in the language's own form.
        QVERIFY(home->hero()->dateText().contains(QStringLiteral("2025")));
        QVERIFY(!home->hero()->dateText().contains(QStringLiteral("March")));

        // No control is left with an English name.
        I18n::load("en");
        // English is loaded only to collect the English strings, then the row's language is put
        // back before the widgets are scanned; any widget still named with one of them fails and
        // prints that name.
        QStringList english;
        for (const char* key :
             {"hero.addNewTask", "hero.title", "topbar.language", "topbar.account",
              "hero.statOverdue", "hero.statTodo", "hero.statDone", "titlebar.menu",
              "titlebar.minimize", "titlebar.maximize", "titlebar.close", "home.loading"})
            english << t(key);
        I18n::load(code);
        for (QWidget* w : s.shell->findChildren<QWidget*>())
            QVERIFY2(!english.contains(w->accessibleName()), qPrintable(w->accessibleName()));
        // The window takes the language's font.
        QCOMPARE(QApplication::font().families(), theme::uiFontFamilies(code));
    }

    // The glows belong to the body: the header above it is flat, the list scrolls over them.
    void glowsLieBehindTheList() {
        // everySection gives enough rows for the list to scroll, confirmed by a non-zero maximum.
        ShownShell s(everySection());
        HomeScreen* home = s.shell->home();
        QWidget* header = home->header();
        QScrollArea* area = home->scrollArea();
        QWidget* body = area->parentWidget();
        QVERIFY(area->verticalScrollBar()->maximum() > 0);

        // The header pixel must be within 1 of the flat page colour, so no glow reaches the
        // header.
        const QColor flat = theme::pageBackground;
        const QColor headerPixel = pixelAt(s.shell.get(), header, QPoint(300, 20));
        QVERIFY2(nearColour(headerPixel, flat, 1), qPrintable(headerPixel.name()));
        // Beside the column, near each corner of the body.
        const QPoint blueAt(40, 90);
        // A glow pixel counts as blue when its blue channel is at least 20 above the flat colour
        // and above its own red.
        const QColor blue = pixelAt(s.shell.get(), body, blueAt);
        QVERIFY2(blue.blue() - flat.blue() >= 20 && blue.blue() > blue.red(),
                 qPrintable(blue.name()));
        // The bottom-right corner is checked for violet: both red and blue raised above the flat
        // colour.
        const QColor violet =
            pixelAt(s.shell.get(), body, QPoint(body->width() - 30, body->height() - 20));
        QVERIFY2(violet.red() - flat.red() >= 15 && violet.blue() - flat.blue() >= 20,
                 qPrintable(violet.name()));

        // After scrolling to the bottom the pixel at the same body point is unchanged, so the glow
        // is fixed to the body and the list moves over it.
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        QCOMPARE(pixelAt(s.shell.get(), body, blueAt), blue);
    }

    // The error view lies over the glows too.
    void glowsLieBehindTheErrorView() {
        ShownShell s;
        HomeScreen* home = s.shell->home();
        QWidget* body = home->scrollArea()->parentWidget();
        // The tasks request now fails with 500; invalidating the holder makes it refetch, and the
        // test waits until the home screen shows its error view.
        s.f.server.setFor("GET /api/tasks", Reply{500, "{}"});
        s.f.app->tasks().holder().invalidate();
        QVERIFY(QTest::qWaitFor([&] { return home->shownView() == "error"; }));
        const QColor flat = theme::pageBackground;
        const QColor blue = pixelAt(s.shell.get(), body, QPoint(40, 90));
        QVERIFY2(blue.blue() - flat.blue() >= 20 && blue.blue() > blue.red(),
                 qPrintable(blue.name()));
    }

    // The glow's fall-off is that of a flat disc under a Gaussian blur.
    void glowFallsOffLikeABlurredDisc() {
        // With R = 230 and σ = 90, R²/2σ² is 52900/16200 ≈ 3.265 and exp(−3.265) ≈ 0.038, so the
        // centre value should be about 0.962.
        const qreal radius = 230;
        const qreal sigma = 90;
        // At the centre the blur keeps 1 − exp(−R²/2σ²) of the disc.
        QVERIFY(qAbs(AmbientBackground::blurredDisc(radius, sigma, 0) -
                     (1 - std::exp(-radius * radius / (2 * sigma * sigma)))) < 1e-3);
        // About half at the edge (a little less, the edge being curved), nearly none 3σ out.
        const qreal edge = AmbientBackground::blurredDisc(radius, sigma, radius);
        QVERIFY2(edge > 0.4 && edge < 0.5, qPrintable(QString::number(edge)));
        // Here the sample point is 230 + 270 = 500 from the centre.
        QVERIFY(AmbientBackground::blurredDisc(radius, sigma, radius + 3 * sigma) < 0.01);
        // Samples every 25 from 0 to 600; each value may equal but never exceed the one before, so
        // the fall-off never rises again.
        qreal previous = 1;
        for (qreal r = 0; r <= 600; r += 25) {
            const qreal v = AmbientBackground::blurredDisc(radius, sigma, r);
            QVERIFY(v <= previous);
            previous = v;
        }
    }

    // The scroll bar floats over the list: the column keeps its place when the list overflows,
    // and the bar shows only while the list scrolls.
    void scrollBarTakesNoRoomAndShowsOnlyWhileScrolling() {
        // One task does not fill a 900×700 window, so the list starts with no scroll range.
        StateFixture f;
        f.signedInWith(manyTasks(1));
        HomeScreen home(*f.app);
        home.resize(900, 700);
        home.show();
        QVERIFY(QTest::qWaitForWindowExposed(&home));
        QScrollArea* area = home.scrollArea();
        auto* bar = area->findChild<OverlayScrollBar*>();
        QVERIFY(bar);
        // Where the column sits across the window; its height follows the list.
        const auto across = [&] {
            return QPair(home.column()->mapTo(&home, QPoint()).x(), home.column()->width());
        };
        const auto before = across();
        QCOMPARE(area->verticalScrollBar()->maximum(), 0);

        // Thirty tasks pushed into the holder; QTRY waits for the layout to gain a scroll range,
        // and an unchanged column position and width show the bar takes no room.
        f.app->tasks().holder().setData(asTasks(manyTasks(30)));
        QTRY_VERIFY(area->verticalScrollBar()->maximum() > 0);
        QCOMPARE(across(), before);
        QVERIFY(bar->isHidden());

        // One notch down must scroll, show the bar at the area's right edge with the same value as
        // the real scroll bar, and the bar must then hide again by itself within QTRY's wait.
        wheel(area->viewport(), -120);
        QVERIFY(area->verticalScrollBar()->value() > 0);
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->geometry().right(), area->width() - 1);
        QCOMPARE(bar->value(), area->verticalScrollBar()->value());
        QTRY_VERIFY(bar->isHidden());
    }

    void addButtonDeepensItsShadowAndShrinksWhilePressed() {
        StateFixture f;
        f.signedInWith({});
        HomeScreen home(*f.app);
        home.resize(900, 700);
        home.show();
        QVERIFY(QTest::qWaitForWindowExposed(&home));
        AddButton* add = home.addButton();
        // The resting shadow is recorded before any hover, so the hovered values can be checked as
        // deeper.
        const qreal restBlur = add->shadowBlur();
        const int restAlpha = add->shadowColour().alpha();
        // A synthetic enter event stands in for the pointer; the hover progress animates up to 1.
        QEnterEvent enter(QPointF(5, 5), add->mapToGlobal(QPointF(5, 5)),
                          add->mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(add, &enter);
        QTRY_COMPARE(add->hoverProgress(), 1.0);
        QVERIFY(add->shadowBlur() > restBlur);
        QVERIFY(add->shadowColour().alpha() > restAlpha);

        // Pressing animates the scale down to kPressedScale and releasing brings it back to 1.
        QCOMPARE(add->pressScale(), 1.0);
        QTest::mousePress(add, Qt::LeftButton, {}, add->rect().center());
        QTRY_COMPARE(add->pressScale(), AddButton::kPressedScale);
        QTest::mouseRelease(add, Qt::LeftButton, {}, add->rect().center());
        QTRY_COMPARE(add->pressScale(), 1.0);
        // A press dragged off the button and let go is a cancel: it comes back too.
        QTest::mousePress(add, Qt::LeftButton, {}, add->rect().center());
        QTRY_COMPARE(add->pressScale(), AddButton::kPressedScale);
        // A move with the left button still held, to a point outside the button's rect.
        QMouseEvent away(QEvent::MouseMove, QPointF(-40, -40), add->mapToGlobal(QPointF(-40, -40)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(add, &away);
        QTRY_COMPARE(add->pressScale(), 1.0);
    }

    // Only the title bar's close button is square, so the corner check is skipped for that row.
    void focusRingFollowsTheShape_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("rounded");
        QTest::newRow("language pill") << "pill" << true;
        QTest::newRow("account button") << "account" << true;
        QTest::newRow("add button") << "add" << true;
        QTest::newRow("stat tile") << "tile" << true;
        QTest::newRow("dialog button") << "dialog" << true;
        QTest::newRow("close button") << "close" << false;
    }
    // One ring in the focus blue, around the body and following its corners.
    void focusRingFollowsTheShape() {
        QFETCH(QString, control);
        QFETCH(bool, rounded);
        ShownShell s;
        HomeScreen* home = s.shell->home();
        HoverButton* button = nullptr;
        if (control == "pill")
            button = home->header()->langPill();
        else if (control == "account")
            button = home->header()->accountButton();
        else if (control == "add")
            button = home->addButton();
        else if (control == "tile")
            button = home->hero()->statTiles().at(1);
        else if (control == "close")
            button = s.shell->titleBar()->closeButton();
        else {
            // The dialog row opens the task editor and takes its primary DialogButton; if there
            // were more than one, the last found wins.
            showTaskEditor(s.shell.get(), *s.f.app);
            for (auto* b : s.shell->findChildren<DialogButton*>())
                if (b->kind() == DialogButton::Kind::primary)
                    button = b;
        }
        QVERIFY(button);
        // The ring path is built from the same body rect, radius and bounds the button reports, so
        // the sampled points follow its real shape.
        const RingPath ring =
            focusRingPath(button->bodyRect(), button->bodyRadius(), button->ringBounds());
        // Ring points are local to the button; this offset moves them into the shell's grabbed
        // image.
        const QPoint origin = button->mapTo(s.shell.get(), QPoint());
        // The best match for the ring's colour across the line at a point of its path.
        const auto ringColourAt = [&](const QImage& image, QPointF at) {
            QColor best;
            int bestDistance = INT_MAX;
            for (int dy = -1; dy <= 1; ++dy) {
                const QColor c = image.pixelColor(origin + QPoint(int(at.x()), int(at.y()) + dy));
                const int d = std::abs(c.red() - theme::focusRing.red()) +
                              std::abs(c.green() - theme::focusRing.green()) +
                              std::abs(c.blue() - theme::focusRing.blue());
                if (d < bestDistance) {
                    bestDistance = d;
                    best = c;
                }
            }
            return best;
        };
        const QPointF topMiddle(ring.rect.center().x(), ring.rect.top());
        // Inside the corner of the ring's box, where a square ring would be.
        const QPointF corner = ring.rect.topLeft() + QPointF(1, 1);
        // Before any focus the top of the path must not already be in the ring colour, or the
        // later check would prove nothing.
        QVERIFY(
            !nearColour(ringColourAt(s.shell->grab().toImage(), topMiddle), theme::focusRing, 40));

        button->setFocus(Qt::TabFocusReason);
        QVERIFY(button->showsFocusRing());
        const QImage focused = s.shell->grab().toImage();
        const QColor top = ringColourAt(focused, topMiddle);
        QVERIFY2(nearColour(top, theme::focusRing, 40), qPrintable(top.name()));
        // On a rounded ring the pixel just inside the box's top-left corner, where a square ring
        // would paint, must stay far from the ring colour.
        if (rounded) {
            const QColor c = focused.pixelColor(origin + corner.toPoint());
            QVERIFY2(!nearColour(c, theme::focusRing, 60), qPrintable(c.name()));
        }
        // A click does not light it.
        button->clearFocus();
        button->setFocus(Qt::MouseFocusReason);
        QVERIFY(!button->showsFocusRing());
    }

    // A tile brings its section into view.
    void statTileShowsItsSection() {
        // Twenty tasks with ids 100 to 119, plus one completed task with id 1, push the done
        // section's header below the visible area.
        QJsonArray tasks = manyTasks(20, 100);
        tasks.append(QJsonObject{{"id", 1},
                                 {"text", "Done already"},
                                 {"dueDate", "2025-03-10"},
                                 {"checkedCount", 1},
                                 {"targetCount", 1},
                                 {"completedDate", "2025-03-10"}});
        ShownShell s(tasks);
        HomeScreen* home = s.shell->home();
        QScrollArea* area = home->scrollArea();
        QWidget* doneHeader = home->sections()->sectionHeader(SectionKind::done);
        QVERIFY(doneHeader);
        const auto headerTop = [&] {
            return doneHeader->mapTo(area->viewport(), QPoint()).y();
        };
        QVERIFY(headerTop() > area->viewport()->height()); // out of sight, far below

        // The third tile is the done tile; after its click the list has scrolled and the whole
        // header lies inside the viewport.
        StatTile* done = home->hero()->statTiles().at(2);
        QCOMPARE(done->kind(), SectionKind::done);
        QTest::mouseClick(done, Qt::LeftButton, {}, done->rect().center());
        QVERIFY(area->verticalScrollBar()->value() > 0);
        QVERIFY(headerTop() >= 0);
        QVERIFY(headerTop() + doneHeader->height() <= area->viewport()->height());
    }

    // A failure the form turns into a message is still written to the debug output.
    void failedAddIsToldAndLogged() {
        ShownShell s;
        // Adding now fails with 400; ignoreMessage expects a debug line beginning with this text,
        // and the test fails if none is written.
        s.f.server.setFor("POST /api/tasks", Reply{400, R"({"error":"bad request"})"});
        showTaskEditor(s.shell.get(), *s.f.app);
        auto* editor = s.shell->findChild<TaskEditor*>();
        QVERIFY(editor);
        QLineEdit* field = editor->titleField()->lineEdit();
        QTest::keyClicks(field, QStringLiteral("Buy milk"));
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression(QStringLiteral("^adding a task failed")));
        // Return in the title field submits the form; the editor's own error line must show the
        // failed-add message.
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(editor->error(), I18n::t("toast.couldNotAddTask"));
    }

    // The shell menu and the About box over the window, against their reference pictures.
    void aboutAndMenuScreenshot() {
        screenshot::AnimationClock animations;
        ShownShell s(everySection());
        testing::await(s.f.app->streak().holder().future());
        TitleBar* bar = s.shell->titleBar();
        // The menu is opened by a click so it appears as it does for a user.
        QTest::mouseClick(bar->menuButton(), Qt::LeftButton, {},
                          bar->menuButton()->rect().center());
        // Beside the column, so that no row shows as hovered.
        QTest::mouseMove(s.shell.get(), QPoint(1080, 500));
        animations.settle();
        CHECK_SCREENSHOT(s.shell.get(), "shell_menu");
        // Escape closes the menu before the About box is opened over the same window.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        animations.settle();
        const LayerHandle about = openAboutBox(s.shell.get(), "", QUrl("http://127.0.0.1:8787/"));
        bool dash = false;
        // True if any label in the box reads exactly "Version —".
        for (const QLabel* label : about.content()->findChildren<QLabel*>())
            dash = dash || label->text() == QString::fromUtf8("Version \u2014");
        QVERIFY(dash); // no version read yet
        animations.settle();
        CHECK_SCREENSHOT(s.shell.get(), "about");
        about.close();
    }

    // Three rows: English, Japanese and Chinese, each with its own glyph forms.
    void screenshots_data() { screenshot::languageRows({"en", "ja", "zh"}); }
    // The window against its reference pictures: the glows, the focus ring on the add button,
    // a toast over the list, the language's glyph forms.
    void screenshots() {
        QFETCH(QString, code);
        screenshot::AnimationClock animations;
        I18n::load(code);
        applyLanguageFont();
        StateFixture f;
        // A three-day streak for the hero's streak tile.
        f.server.setFor(
            "GET /api/streak",
            Reply{
                200,
                R"({"startDate":"2025-03-07","completedDates":["2025-03-07","2025-03-08","2025-03-09"]})"});
        f.signedInWith(everySection());
        RootShell shell(*f.app, std::make_unique<NoLaunch>());
        shell.resize(1120, 820);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        // Waits for the window to become active before the add button is given tab focus below.
        shell.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&shell));
        testing::await(f.app->streak().holder().future());
        QCOMPARE(shell.home()->shownView(), QStringLiteral("content"));
        // everySection holds one overdue task, confirmed before the picture so a wrong fixture
        // fails with a clear count.
        QCOMPARE(shell.home()->hero()->summary().overdue, 1);
        shell.home()->addButton()->setFocus(Qt::TabFocusReason);
        QTest::mouseMove(&shell, QPoint(560, 60)); // over nothing that lights up
        ToastHost* toasts = AppToast::hostOn(OverlayHost::of(&shell));
        toasts->setTiming({60000, 1});
        toasts->add(I18n::t(QStringLiteral("toast.refreshed")));
        animations.settle();
        // The newest toast must be fully shown once the clock settles, so the picture catches it
        // at full presence.
        QCOMPARE(toasts->toasts().last()->presence(), 1.0);
        CHECK_SCREENSHOT(&shell, QStringLiteral("home_%1").arg(code));
    }
};

QTEST_MAIN(HomeScreenTest)
#include "tst_home_screen.moc"
