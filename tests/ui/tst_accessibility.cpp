/*
 * Checks the shell the way assistive tools see it: each test builds a shown shell, takes the
 * window's accessible interface, flattens it with accessibleTree and finds nodes by their names.
 * The helpers wrap these queries, and press drives a node through its action interface instead of
 * a mouse click. The tests cover the names of controls in two languages, the language popover's
 * items, the About dialog hiding the page behind it, and the checked state of the shell menu's
 * switch row. cleanup loads English again after each test, so a language chosen in one test does
 * not carry into the next.
 */
#include "home/header_bar.h"
#include "home/home_screen.h"
#include "home/lang_pill.h"
#include "i18n/i18n.h"
#include "kit/overlay_host.h"
#include "shell/shell_menu.h"
#include "theme/app_theme.h"

#include "shell_test_kit.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

using namespace plodwise;

namespace {

QAccessibleInterface* windowNode(QWidget* window) {
    return QAccessible::queryAccessibleInterface(window);
}

QString nameOf(QAccessibleInterface* node) {
    return node->text(QAccessible::Name);
}

// Returns the first node with that name in list order, or nullptr when no node has it.
QAccessibleInterface* named(const QList<QAccessibleInterface*>& nodes, const QString& name) {
    for (QAccessibleInterface* n : nodes)
        if (nameOf(n) == name)
            return n;
    return nullptr;
}

QStringList names(const QList<QAccessibleInterface*>& nodes) {
    QStringList out;
    for (QAccessibleInterface* n : nodes)
        out << nameOf(n);
    return out;
}

// Uses the press action when the node lists it and toggle otherwise, so nodes that offer toggle
// but not press can still be driven.
void press(QAccessibleInterface* node) {
    const QStringList actions = node->actionInterface()->actionNames();
    node->actionInterface()->doAction(actions.contains(QAccessibleActionInterface::pressAction())
                                          ? QAccessibleActionInterface::pressAction()
                                          : QAccessibleActionInterface::toggleAction());
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { applyDarkTheme(*qApp); }
    void cleanup() { I18n::load("en"); }

    // The test below runs once for each language code in these rows.
    void everyControlIsNamedAndPressable_data() {
        QTest::addColumn<QString>("code");
        QTest::newRow("en") << "en";
        QTest::newRow("ja") << "ja";
    }
    // Walking the tree from the window as assistive tools do: the window is a frame, every
    // control in it has a name in the current language and can be pressed.
    void everyControlIsNamedAndPressable() {
        QFETCH(QString, code);
        ShownShell s(everySection());
        // The locale is set before the tree is walked, and each expected name is translated at
        // compare time, so the same keys hold for both rows.
        s.f.app->locale().set(code);
        QAccessibleInterface* root = windowNode(s.shell.get());
        QCOMPARE(root->role(), QAccessible::Window);
        QCOMPARE(nameOf(root), QStringLiteral("Plodwise"));

        const QList<QAccessibleInterface*> tree = accessibleTree(root);
        // Only the nodes that isInteractive accepts must have a name; labels and containers
        // elsewhere in the tree are not checked.
        QList<QAccessibleInterface*> controls;
        for (QAccessibleInterface* n : tree) {
            if (isInteractive(n))
                controls.append(n);
        }
        for (QAccessibleInterface* n : controls)
            QVERIFY2(!nameOf(n).trimmed().isEmpty(), n->object()->metaObject()->className());
        const QStringList controlNames = names(controls);
        for (const char* key :
             {"titlebar.menu", "titlebar.minimize", "titlebar.maximize", "titlebar.close",
              "topbar.language", "topbar.account", "hero.statOverdue", "hero.statTodo",
              "hero.statDone", "hero.addNewTask"})
            QVERIFY2(controlNames.contains(I18n::t(QLatin1String(key))), key);
        // The title is looked up in the whole tree rather than among the controls.
        QVERIFY(named(tree, I18n::t("hero.title")));
        // The tiles tell their counts too.
        QCOMPARE(named(controls, I18n::t("hero.statOverdue"))->text(QAccessible::Description),
                 QStringLiteral("1"));
    }

    // A press through the tree works like a click: the pill opens its menu, a menu of items.
    void languageMenuIsAMenuOfItems() {
        ShownShell s;
        LangPill* pill = s.shell->home()->header()->langPill();
        press(named(accessibleTree(windowNode(s.shell.get())), I18n::t("topbar.language")));
        QTRY_VERIFY(pill->isOpen()); // a button pressed this way clicks after a short flash

        // The tree is read again after the press because the popover was not in the first tree.
        const QList<QAccessibleInterface*> tree = accessibleTree(windowNode(s.shell.get()));
        QAccessibleInterface* menu = nullptr;
        // If more than one node is a popup menu, the last one in tree order is kept.
        for (QAccessibleInterface* n : tree)
            if (n->role() == QAccessible::PopupMenu)
                menu = n;
        QVERIFY(menu);
        QStringList items;
        for (QAccessibleInterface* n : accessibleTree(menu))
            if (n->role() == QAccessible::MenuItem && isInteractive(n))
                items << nameOf(n);
        // Each item is named in its own language, so this list does not change with the current
        // locale.
        QCOMPARE(items,
                 (QStringList{"English", "中文", "Español", "Português", "日本語", "한국어"}));
        // The popover is modal: the page below is out of the tree meanwhile.
        QVERIFY(!named(tree, I18n::t("hero.addNewTask")));

        press(named(accessibleTree(menu), QStringLiteral("Español")));
        // The locale changes and the pill closes as soon as the press returns, so there is no wait
        // here.
        QCOMPARE(s.f.app->locale().code(), QStringLiteral("es"));
        QVERIFY(!pill->isOpen());
    }

    // An open dialog is a dialog, and the page behind it leaves the tree until it closes.
    void dialogHidesThePageBehindIt() {
        ShownShell s;
        const LayerHandle about = openAboutBox(s.shell.get(), "1.2.3", QUrl("http://127.0.0.1/"));
        QList<QAccessibleInterface*> tree = accessibleTree(windowNode(s.shell.get()));
        // Literal English names work here because the cleanup step leaves English loaded for every
        // test.
        QAccessibleInterface* dialog = named(tree, QStringLiteral("About"));
        QVERIFY(dialog);
        QCOMPARE(dialog->role(), QAccessible::Dialog);
        QVERIFY(!named(tree, I18n::t("hero.addNewTask")));
        QVERIFY(!named(tree, I18n::t("titlebar.menu")));
        QStringList controls;
        for (QAccessibleInterface* n : accessibleTree(dialog))
            if (isInteractive(n))
                controls << nameOf(n);
        // Comparing the lists also checks the order in which the controls appear in the tree.
        QCOMPARE(controls, (QStringList{"Close", "Website", "What's new"}));

        press(named(accessibleTree(dialog), QStringLiteral("Close")));
        // The dialog closes after a delay, so the check retries until it has closed.
        QTRY_VERIFY(!about.isOpen());
        // The tree is built again so that the page's nodes, hidden while the dialog was open, can
        // be found.
        tree = accessibleTree(windowNode(s.shell.get()));
        QVERIFY(named(tree, I18n::t("hero.addNewTask")));
    }

    // The switch row of the shell menu says whether it is on.
    void shellMenuSwitchReportsItsState() {
        ShownShell s;
        press(named(accessibleTree(windowNode(s.shell.get())), I18n::t("titlebar.menu")));
        // The row only exists once the menu's modal layer is up, so the test waits for that first.
        QTRY_VERIFY(OverlayHost::of(s.shell.get())->hasModalLayer());
        QAccessibleInterface* row =
            named(accessibleTree(windowNode(s.shell.get())), QStringLiteral("Launch at startup"));
        QVERIFY(row);
        QCOMPARE(row->role(), QAccessible::MenuItem);
        QVERIFY(row->state().checkable);
        const bool before = row->state().checked;
        // The row's checked state at the start must match the shell's autostart setting.
        QCOMPARE(before, s.shell->autostart());
        press(row);
        // The same node is read again right after the press, without waiting.
        QCOMPARE(row->state().checked, !before);
    }
};

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
