#include "berlin.h"
#include "editor/calendar_panel.h"
#include "editor/date_field.h"
#include "editor/time_field.h"
#include "editor/time_panel.h"
#include "i18n/i18n.h"
#include "kit/overlay_host.h"
#include "theme/app_theme.h"

#include <QAccessible>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

using namespace plodwise;

Q_DECLARE_METATYPE(std::optional<QDate>)

namespace {

void click(QAbstractButton* button) {
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

// A shown window of 800 × 600 holding one field at a spot.
struct Window {
    QWidget window;
    explicit Window(QWidget* field, QPoint at) {
        window.resize(800, 600);
        field->setParent(&window);
        field->move(at);
        field->resize(field->sizeHint());
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("the window was not exposed");
    }
    QRect rectOf(QWidget* w) const { return QRect(w->mapTo(&window, QPoint()), w->size()); }
};

QList<int> valuesOf(TimePanel* panel) {
    QList<int> out;
    for (TimePanelItem* item : panel->items())
        out.append(item->value());
    return out;
}

QList<int> range(int from, int to) {
    QList<int> out;
    for (int v = from; v <= to; ++v)
        out.append(v);
    return out;
}

bool laterThan1420(int hour, int minute) {
    return hour > 14 || (hour == 14 && minute > 20);
}

} // namespace

class DateTimeFieldsTest : public QObject {
    Q_OBJECT

    // Monday 2025-03-10 in Berlin; the first selectable day is the 12th.
    ManualClock clock{berlinAt(2025, 3, 10, 9, 0), berlin()};

private slots:
    void initTestCase() {
        applyDarkTheme(*qApp);
        I18n::load("en");
    }

    // Without a value: the dimmed placeholder, and the panel opens on min's month, where the
    // way back and the days before min are shut; the way forward never is.
    void emptyFieldOpensOnMinsMonth() {
        auto* field = new DateField(clock);
        field->setMin(QDate(2025, 3, 12));
        Window w(field, {40, 40});
        QCOMPARE(field->shownText(), I18n::t("toast.pickDate"));
        QCOMPARE(field->accessibleName(), I18n::t("toast.pickDate"));
        click(field);
        CalendarPanel* panel = field->panel();
        QVERIFY(panel);
        QCOMPARE(panel->view(), QDate(2025, 3, 1));
        QCOMPARE(panel->days().size(), 31);
        QVERIFY(!panel->previousButton()->isEnabled());
        QVERIFY(panel->nextButton()->isEnabled());
        QVERIFY(!panel->cellFor(QDate(2025, 3, 11))->isEnabled());
        QVERIFY(panel->cellFor(QDate(2025, 3, 12))->isEnabled());
        QVERIFY(panel->cellFor(QDate(2025, 3, 10))->isToday());
        // A click on a day before min picks nothing.
        QSignalSpy changed(field, &DateField::changed);
        click(panel->cellFor(QDate(2025, 3, 11)));
        QCOMPARE(changed.count(), 0);
        QVERIFY(field->panelLayer().isOpen());
        // Forward, then back to min's month where the way back is shut again.
        click(panel->nextButton());
        QCOMPARE(panel->view(), QDate(2025, 4, 1));
        QVERIFY(panel->previousButton()->isEnabled());
        click(panel->nextButton());
        click(panel->todayButton()); // shows the current month, picks nothing
        QCOMPARE(panel->view(), QDate(2025, 3, 1));
        QCOMPARE(changed.count(), 0);
        QVERIFY(!panel->previousButton()->isEnabled());
        click(panel->cellFor(QDate(2025, 3, 20)));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().value<std::optional<QDate>>(), QDate(2025, 3, 20));
        QVERIFY(!field->panelLayer().isOpen());
    }

    void valueShowsFixedPatternAndClearReportsNone() {
        auto* field = new DateField(clock);
        field->setMin(QDate(2025, 3, 12));
        field->setValue(QDate(2025, 5, 7));
        Window w(field, {40, 40});
        QCOMPARE(field->shownText(), QStringLiteral("05/07/2025"));
        click(field);
        QCOMPARE(field->panel()->view(), QDate(2025, 5, 1));
        QVERIFY(field->panel()->cellFor(QDate(2025, 5, 7))->isSelected());
        QSignalSpy changed(field, &DateField::changed);
        click(field->panel()->clearButton());
        QCOMPARE(changed.count(), 1);
        QVERIFY(!changed.first().first().value<std::optional<QDate>>());
        QVERIFY(!field->panelLayer().isOpen());
    }

    // A 300 px panel 4 px below the 40 px field, or 4 px above it (as if 344 px tall) when it
    // would come closer than 8 px to the bottom; near the right edge it ends 8 px from it.
    void panelPlacementNearTheEdges_data() {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QPoint>("panel");
        QTest::newRow("top left") << QPoint(40, 40) << QPoint(40, 84);
        QTest::newRow("bottom") << QPoint(40, 520) << QPoint(40, 172);
        QTest::newRow("right") << QPoint(700, 40) << QPoint(492, 84);
        QTest::newRow("bottom right") << QPoint(700, 520) << QPoint(492, 172);
    }
    void panelPlacementNearTheEdges() {
        QFETCH(QPoint, at);
        QFETCH(QPoint, panel);
        auto* field = new DateField(clock);
        Window w(field, at);
        QCOMPARE(field->height(), 40);
        click(field);
        const QRect shown = w.rectOf(field->panel());
        QCOMPARE(shown.topLeft(), panel);
        QCOMPARE(shown.width(), 300);
    }

    // Arrows move the highlighted day, across months too; Enter picks; Escape closes.
    void datePanelFromTheKeyboard() {
        auto* field = new DateField(clock);
        field->setMin(QDate(2025, 3, 12));
        field->setValue(QDate(2025, 3, 28));
        Window w(field, {40, 40});
        field->setFocus(Qt::TabFocusReason);
        QTest::keyClick(field, Qt::Key_Return);
        CalendarPanel* panel = field->panel();
        QVERIFY(panel);
        QTRY_COMPARE(QApplication::focusWidget(), panel->cellFor(QDate(2025, 3, 28)));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down); // a week on: April
        QCOMPARE(panel->view(), QDate(2025, 4, 1));
        QCOMPARE(QApplication::focusWidget(), panel->cellFor(QDate(2025, 4, 4)));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
        // A month back would be before min: the highlight stops at min.
        QCOMPARE(qobject_cast<DayCell*>(QApplication::focusWidget())->date(), QDate(2025, 3, 12));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QSignalSpy changed(field, &DateField::changed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().value<std::optional<QDate>>(), QDate(2025, 3, 13));
        QVERIFY(!field->panelLayer().isOpen());

        click(field);
        QVERIFY(field->panelLayer().isOpen());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!field->panelLayer().isOpen());
        QCOMPARE(changed.count(), 1);
    }

    void timeValueReading_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("hour");
        QTest::addColumn<QString>("minute");
        QTest::newRow("7:5") << "7:5"
                             << "07"
                             << "05";
        QTest::newRow("no colon, no number") << "soon"
                                             << "09"
                                             << "00";
        QTest::newRow("no colon, a number") << "18"
                                            << "18"
                                            << "00";
    }
    void timeValueReading() {
        QFETCH(QString, value);
        QFETCH(QString, hour);
        QFETCH(QString, minute);
        TimeField field;
        field.setValue(value);
        QCOMPARE(field.hourChip()->text(), hour);
        QCOMPARE(field.minuteChip()->text(), minute);
        QCOMPARE(field.hourChip()->accessibleName(), hour + " hours");
    }

    // Later than 14:20 only: hours 15 … 23 with minute 10; minutes 21 … 59 with hour 14. A
    // pick keeps the other part as it is, even when the pair is refused.
    void panelsOfferWhatTheValidatorAccepts() {
        auto* field = new TimeField;
        field->setValidator(laterThan1420);
        field->setValue("14:10");
        Window w(field, {40, 40});
        QSignalSpy changed(field, &TimeField::changed);
        click(field->hourChip());
        QCOMPARE(valuesOf(field->panel()), range(15, 23));
        QCOMPARE(field->panel()->startItem()->value(), 15); // 14 is not offered
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        click(field->minuteChip());
        QCOMPARE(valuesOf(field->panel()), range(21, 59));
        click(field->panel()->items().first());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().toString(), QStringLiteral("14:21"));
        QVERIFY(!field->panelLayer().isOpen());
        // The owner did not store it: the field still shows 14:10, and an hour pick keeps 10.
        click(field->hourChip());
        click(field->panel()->items().last());
        QCOMPARE(changed.last().first().toString(), QStringLiteral("23:10"));
    }

    void validatorRejectingEverythingOffersAll() {
        auto* field = new TimeField;
        field->setValidator([](int, int) { return false; });
        Window w(field, {40, 40});
        click(field->hourChip());
        QCOMPARE(valuesOf(field->panel()), range(0, 23));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        click(field->minuteChip());
        QCOMPARE(valuesOf(field->panel()), range(0, 59));
    }

    // The list opens with the current value in its middle; the keys move and pick.
    void timePanelScrollAndKeyboard() {
        auto* field = new TimeField;
        field->setValue("14:37");
        Window w(field, {40, 40});
        click(field->minuteChip());
        TimePanel* panel = field->panel();
        QCOMPARE(panel->scrollOffset(), 37 * 36 - 102);
        QTRY_COMPARE(QApplication::focusWidget(), panel->startItem());
        QCOMPARE(panel->startItem()->value(), 37);
        QSignalSpy changed(field, &TimeField::changed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().toString(), QStringLiteral("14:39"));
    }

    // Near the window's bottom the list opens above its chip.
    void timePanelOpensAboveNearTheBottom() {
        auto* field = new TimeField;
        Window w(field, {40, 540});
        click(field->hourChip());
        const QRect chip = w.rectOf(field->hourChip());
        const QRect panel = w.rectOf(field->panel());
        QCOMPARE(panel.bottom() + 1, chip.top() - 4);
        QCOMPARE(panel.center().x(), chip.center().x());
    }

    // A click beside an open panel closes it and picks nothing. Opening the time field's
    // other panel (assistive tools can press the other chip past the open one) closes the
    // first: one panel per field.
    void panelsCloseOnAClickBesideAndWhenAnotherOpens() {
        auto* date = new DateField(clock);
        date->setMin(QDate(2025, 3, 12));
        Window w(date, {40, 40});
        auto* time = new TimeField(&w.window);
        time->setGeometry(QRect(QPoint(40, 400), time->sizeHint()));
        time->show();
        QSignalSpy dateChanged(date, &DateField::changed);
        QSignalSpy timeChanged(time, &TimeField::changed);
        const auto clickBeside = [&] {
            QTest::mouseClick(w.window.windowHandle(), Qt::LeftButton, {}, QPoint(700, 560));
        };

        click(date);
        QVERIFY(date->panelLayer().isOpen());
        clickBeside();
        QVERIFY(!date->panelLayer().isOpen());
        click(time->hourChip());
        QVERIFY(time->panelLayer().isOpen());
        clickBeside();
        QVERIFY(!time->panelLayer().isOpen());
        QCOMPARE(dateChanged.count() + timeChanged.count(), 0);

        click(time->hourChip());
        const LayerHandle hours = time->panelLayer();
        QAccessibleInterface* minuteChip =
            QAccessible::queryAccessibleInterface(time->minuteChip());
        QVERIFY(minuteChip && minuteChip->actionInterface());
        minuteChip->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(!hours.isOpen());
        QVERIFY(time->panelLayer().isOpen());
        QCOMPARE(time->panel()->items().size(), 60);
        QCOMPARE(OverlayHost::of(&w.window)->layers().size(), 1);
    }

    void disabledFieldDoesNotOpen() {
        auto* field = new TimeField;
        field->setEnabled(false);
        Window w(field, {40, 40});
        click(field->hourChip());
        field->openPanel(false);
        QVERIFY(!field->panelLayer().isOpen());
        QCOMPARE(OverlayHost::of(&w.window)->layers().size(), 0);
    }
};

QTEST_MAIN(DateTimeFieldsTest)
#include "tst_date_time_fields.moc"
