#include "account/segment_bar.h"
#include "editor/editor_controls.h"
#include "home/row_controls.h"
#include "kit/panel.h"
#include "theme/app_theme.h"

#include <QAccessible>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

using namespace plodwise;

// What assistive tools do to the kit's buttons: every action they offer must run the click,
// so the form behind a control hears of it exactly as from the mouse.
namespace {

QAccessibleInterface* nodeOf(QWidget* w) {
    return QAccessible::queryAccessibleInterface(w);
}

void act(QWidget* w, const QString& action) {
    QAccessibleInterface* node = nodeOf(w);
    QVERIFY(node && node->actionInterface());
    QVERIFY2(node->actionInterface()->actionNames().contains(action),
             qPrintable(node->actionInterface()->actionNames().join(',')));
    node->actionInterface()->doAction(action);
}

} // namespace

class ControlActionsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { applyDarkTheme(*qApp); }

    // The sign-in dialog's segments are page tabs, the feedback kind is a pair of radio
    // buttons: pressing one selects it alone and tells the dialog.
    void segmentBarPressSelectsOneSegment_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("role");
        QTest::newRow("tabs") << int(SegmentBar::Kind::tabs) << int(QAccessible::PageTab);
        QTest::newRow("options") << int(SegmentBar::Kind::options) << int(QAccessible::RadioButton);
    }
    void segmentBarPressSelectsOneSegment() {
        QFETCH(int, kind);
        QFETCH(int, role);
        SegmentBar bar({"Sign in", "Register"}, 40, SegmentBar::Kind(kind));
        bar.show();
        QSignalSpy picked(&bar, &SegmentBar::picked);
        QCOMPARE(int(nodeOf(bar.segment(1))->role()), role);
        act(bar.segment(1), QAccessibleActionInterface::pressAction());
        QCOMPARE(bar.current(), 1);
        QCOMPARE(picked.size(), 1);
        QVERIFY(bar.segment(1)->isChecked());
        QVERIFY(!bar.segment(0)->isChecked());
        const QAccessible::State chosen = nodeOf(bar.segment(1))->state();
        QVERIFY(role == QAccessible::PageTab ? chosen.selected : chosen.checked);
        // Pressing the chosen one again keeps it chosen.
        act(bar.segment(1), QAccessibleActionInterface::pressAction());
        QCOMPARE(bar.current(), 1);
        QVERIFY(bar.segment(1)->isChecked());
        QVERIFY(!bar.segment(0)->isChecked());
    }

    // The editor's When and Repeat options: the owner decides, so a press reports the option
    // and the check mark follows the owner, never the action alone.
    void segmentedOptionReportsItsKey() {
        SegmentedControl control({{"once", "addModal.typeOnce"}, {"daily", "addModal.daily"}});
        control.setSelected("once");
        control.show();
        connect(&control, &SegmentedControl::chosen, &control, &SegmentedControl::setSelected);
        QCOMPARE(nodeOf(control.item("daily"))->role(), QAccessible::RadioButton);
        act(control.item("daily"), QAccessibleActionInterface::pressAction());
        QCOMPARE(control.selected(), QString("daily"));
        QVERIFY(control.item("daily")->isChecked());
        QVERIFY(!control.item("once")->isChecked());

        // An owner that refuses leaves the old choice checked.
        disconnect(&control, &SegmentedControl::chosen, nullptr, nullptr);
        act(control.item("once"), QAccessibleActionInterface::pressAction());
        QVERIFY(!control.item("once")->isChecked());
        QVERIFY(control.item("daily")->isChecked());
    }

    // Switch-like controls are check boxes; Toggle is their click. The row's box shows the
    // task's count, so its click only asks and the mark waits for the list.
    void toggleIsTheClickOfEveryCheckBox() {
        WeekdayChip chip(1);
        ReminderToggle reminder;
        CheckBox box;
        const QList<std::pair<QAbstractButton*, bool>> controls{
            {&chip, true}, {&reminder, true}, {&box, false}};
        for (const auto& [b, flips] : controls) {
            b->show();
            QSignalSpy clicked(b, &QAbstractButton::clicked);
            QCOMPARE(nodeOf(b)->role(), QAccessible::CheckBox);
            act(b, QAccessibleActionInterface::toggleAction());
            QCOMPARE(clicked.size(), 1);
            QCOMPARE(b->isChecked(), flips);
            QCOMPARE(bool(nodeOf(b)->state().checked), flips);
        }
    }

    // A label's "&" is text, not a shortcut marker.
    void ampersandStaysInTheName() {
        DialogButton button(DialogButton::Kind::primary, "Download & Install");
        QCOMPARE(nodeOf(&button)->text(QAccessible::Name), QString("Download & Install"));
        QCOMPARE(nodeOf(&button)->role(), QAccessible::Button);
        QSignalSpy clicked(&button, &QAbstractButton::clicked);
        act(&button, QAccessibleActionInterface::pressAction());
        QCOMPARE(clicked.size(), 1);
        button.setEnabled(false);
        QVERIFY(!nodeOf(&button)->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));
    }
};

QTEST_MAIN(ControlActionsTest)
#include "tst_control_actions.moc"
