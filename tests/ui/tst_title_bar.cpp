#include "i18n/i18n.h"
#include "kit/hover_button.h"
#include "kit/overlay_host.h"
#include "shell/shell_menu.h"
#include "shell/title_bar.h"
#include "theme/app_theme.h"
#include "theme/palette.h"

#include "shell_test_kit.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

using namespace plodwise;

namespace {

LayerHandle shellMenu(QWidget* window) {
    return OverlayHost::of(window)->layer(QStringLiteral("plodwise.shellMenu"));
}

} // namespace

class TitleBarTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { applyDarkTheme(*qApp); }

    // Lit while the pointer is on it and all the while its menu is open, wherever the
    // pointer goes meanwhile.
    void menuButtonStaysLitWhileItsMenuIsOpen() {
        ShownShell s;
        IconButton* button = s.shell->titleBar()->menuButton();
        const QPoint corner(2, 2); // beside the icon, where only the fill shows
        QVERIFY(nearColour(pixelAt(s.shell.get(), button, corner), theme::pageBackground, 1));

        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QVERIFY(shellMenu(s.shell.get()).isOpen());
        QTest::mouseMove(s.shell.get(), QPoint(700, 500));
        QCOMPARE(button->heat(), 1.0);
        const QColor lit = pixelAt(s.shell.get(), button, corner);
        QVERIFY2(!nearColour(lit, theme::pageBackground, 4), qPrintable(lit.name()));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!shellMenu(s.shell.get()).isOpen());
        QTRY_COMPARE(button->heat(), 0.0);
        QVERIFY(nearColour(pixelAt(s.shell.get(), button, corner), theme::pageBackground, 1));
    }

    // Tab reaches the menu button; Enter opens the menu, the arrows walk it, Space switches
    // launch at startup with the menu staying open, Escape closes it and hands the focus back.
    void menuWorksFromTheKeyboard() {
        ShownShell s;
        IconButton* button = s.shell->titleBar()->menuButton();
        s.shell->titleBar()->closeButton()->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 40 && QApplication::focusWidget() != button; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), button);
        QVERIFY(button->showsFocusRing());

        QTest::keyClick(button, Qt::Key_Return);
        const LayerHandle menu = shellMenu(s.shell.get());
        QVERIFY(menu.isOpen());
        QVERIFY(button->isActive());
        auto* panel = qobject_cast<ShellMenuPanel*>(menu.content());
        QVERIFY(panel);
        QCOMPARE(QApplication::focusWidget(), panel->rows().at(0));
        QVERIFY(qobject_cast<HoverButton*>(panel->rows().at(0))->showsFocusRing());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up); // round to the last row
        QAbstractButton* autostart = panel->rows().at(2);
        QCOMPARE(QApplication::focusWidget(), autostart);
        const bool before = s.shell->autostart(); // the first run switches it on
        QCOMPARE(autostart->isChecked(), before);
        QTest::keyClick(autostart, Qt::Key_Space);
        QCOMPARE(s.launchAtLogin->on, !before);
        QCOMPARE(s.shell->autostart(), !before);
        QVERIFY(menu.isOpen());
        QCOMPARE(autostart->isChecked(), !before); // the state read back

        QTest::keyClick(autostart, Qt::Key_Escape);
        QVERIFY(!menu.isOpen());
        QVERIFY(!button->isActive());
        QCOMPARE(QApplication::focusWidget(), button);
    }

    // Opened with a click, the menu shows no ring: the focus is there for keys to come.
    void menuOpenedWithAClickShowsNoRing() {
        ShownShell s;
        IconButton* button = s.shell->titleBar()->menuButton();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        auto* row = qobject_cast<HoverButton*>(QApplication::focusWidget());
        QVERIFY(row);
        QVERIFY(row->hasFocus());
        QVERIFY(!row->showsFocusRing());
        QTest::keyClick(row, Qt::Key_Down);
        QVERIFY(qobject_cast<HoverButton*>(QApplication::focusWidget())->showsFocusRing());
    }

    // Choosing About closes the menu and opens the box; Enter on a row presses it.
    void aboutFromTheMenu() {
        ShownShell s;
        IconButton* button = s.shell->titleBar()->menuButton();
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Enter);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
        QVERIFY(!shellMenu(s.shell.get()).isOpen());
        const QList<LayerHandle> layers = OverlayHost::of(s.shell.get())->layers();
        QCOMPARE(layers.size(), 1);
        QCOMPARE(layers.front().content()->accessibleName(), QStringLiteral("About"));
    }

    void maximisedWindowOffersRestore() {
        ShownShell s;
        TitleBar* bar = s.shell->titleBar();
        const QString maximise = bar->maximizeButton()->accessibleName();
        bar->setMaximized(true);
        QCOMPARE(bar->maximizeButton()->accessibleName(), I18n::t("titlebar.restore"));
        QVERIFY(bar->maximizeButton()->accessibleName() != maximise);
        QSignalSpy toggled(bar, &TitleBar::maximizeToggled);
        QTest::mouseClick(bar->maximizeButton(), Qt::LeftButton, {},
                          bar->maximizeButton()->rect().center());
        QCOMPARE(toggled.count(), 1);
        bar->setMaximized(false);
        QCOMPARE(bar->maximizeButton()->accessibleName(), maximise);
    }
};

QTEST_MAIN(TitleBarTest)
#include "tst_title_bar.moc"
