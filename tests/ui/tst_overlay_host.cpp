/*
 * Tests OverlayHost on a 600×400 window holding a shell button and a line edit. init fetches the
 * host with OverlayHost::of and leaves focus in the edit. Each test adds layers with addLayer,
 * using the dialog, popover or passive presets or hand-built LayerOptions, then drives real mouse
 * and key events. It checks the result through LayerHandle, the focus widget and click counts:
 * barriers blocking input, dismissal by barrier or Escape in stack order, focus entering, staying
 * in and leaving a layer, centring with a margin, and closing on content deletion or through
 * onDismiss. Card is small dialog content whose size hint can be changed.
 */
#include "kit/overlay_host.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace plodwise;

namespace {

// A content widget with a size hint and two fields, like a small dialog.
class Card : public QWidget {
public:
    // The default hint 200×120 is the size the centring test expects when placed in the middle.
    explicit Card(QSize hint = {200, 120})
        : m_hint(hint) {
        auto* layout = new QVBoxLayout(this);
        first = new QLineEdit(this);
        second = new QLineEdit(this);
        button = new QPushButton(QStringLiteral("OK"), this);
        layout->addWidget(first);
        layout->addWidget(second);
        layout->addWidget(button);
    }
    // Placement follows m_hint rather than the layout's own size, so tests control the content
    // size exactly.
    QSize sizeHint() const override { return m_hint; }
    void setHint(QSize hint) {
        m_hint = hint;
        // updateGeometry announces the new hint; the centring test waits with QTRY for the host to
        // place the card again.
        updateGeometry();
    }

    // Public so tests can aim clicks and check focus order first, second, button.
    QLineEdit* first;
    QLineEdit* second;
    QPushButton* button;

private:
    QSize m_hint;
};

} // namespace

class TstOverlayHost : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void modalLayerBlocksTheWindowBelow();
    void barrierClickDismissesOnlyBesideTheContent();
    void layerWithoutBarrierTakesOnlyItsContentArea();
    void clickThroughLayerLetsEveryClickPass();
    void escapeClosesTheTopDismissibleLayer();
    void focusMovesIntoALayerAndBack();
    void focusCannotLeaveAModalLayer();
    void tabAndShiftTabGoRoundInsideAModalLayer();
    void centredContentFollowsItsHintAndTheWindow();
    void deletingTheContentClosesTheLayer();
    void onDismissReplacesClosing();

private:
    // Clicks go through the window handle at window coordinates, so a barrier over the point
    // receives them before any widget below.
    void click(QPoint pos) { QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, pos); }
    // A null widget sends the key to whatever has focus, which is how a user's Escape arrives.
    void escape() { QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Escape); }

    QWidget* m_window = nullptr;
    QPushButton* m_shellButton = nullptr;
    QLineEdit* m_shellEdit = nullptr;
    OverlayHost* m_host = nullptr;
};

void TstOverlayHost::init() {
    m_window = new QWidget;
    m_window->resize(600, 400);
    m_shellButton = new QPushButton(QStringLiteral("Shell"), m_window);
    m_shellButton->setGeometry(20, 20, 120, 40);
    m_shellEdit = new QLineEdit(m_window);
    m_shellEdit->setGeometry(20, 100, 200, 30);
    // The host is found from a child widget; the first test checks another child yields the same
    // host.
    m_host = OverlayHost::of(m_shellButton);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    // Focus starts in the shell edit so focus tests can check that it comes back here.
    m_shellEdit->setFocus();
}

void TstOverlayHost::cleanup() {
    delete m_window;
    m_window = nullptr;
}

void TstOverlayHost::modalLayerBlocksTheWindowBelow() {
    QCOMPARE(OverlayHost::of(m_shellEdit), m_host);
    QSignalSpy shellClicks(m_shellButton, &QPushButton::clicked);
    auto* card = new Card;
    QSignalSpy cardClicks(card->button, &QPushButton::clicked);
    LayerOptions options = LayerOptions::dialog();
    // With barrier dismissal off, the click on the shell button's spot hits the barrier, does not
    // close the layer, and must not reach the button.
    options.dismissOnBarrierClick = false;
    const LayerHandle layer = m_host->addLayer(card, options);

    click(m_shellButton->geometry().center());
    QCOMPARE(shellClicks.count(), 0);
    QVERIFY(layer.isOpen());
    // mapTo turns the card button's centre into window coordinates for click.
    click(card->button->mapTo(m_window, card->button->rect().center()));
    QCOMPARE(cardClicks.count(), 1);
    QVERIFY(OverlayHost::isOverlayWidget(card->button));
    QVERIFY(!OverlayHost::isOverlayWidget(m_shellButton));

    layer.close();
    QVERIFY(!layer.isOpen());
    click(m_shellButton->geometry().center());
    QCOMPARE(shellClicks.count(), 1);
}

void TstOverlayHost::barrierClickDismissesOnlyBesideTheContent() {
    int closed = 0;
    auto* card = new Card;
    LayerOptions options = LayerOptions::dialog();
    options.onClosed = [&closed] {
        ++closed;
    };
    const LayerHandle layer = m_host->addLayer(card, options);

    // On the card but not on a control: stays open.
    click(card->geometry().topLeft() + QPoint(3, 3));
    QVERIFY(layer.isOpen());
    // (5, 395) is the window's bottom-left corner, well outside the centred card, so it falls on
    // the barrier.
    click(QPoint(5, 395));
    QVERIFY(!layer.isOpen());
    QCOMPARE(closed, 1);
    layer.close(); // a second close changes nothing
    QCOMPARE(closed, 1);
    // QTRY because the closed layer may leave the list only after events are processed.
    QTRY_VERIFY(m_host->layers().isEmpty());
}

void TstOverlayHost::layerWithoutBarrierTakesOnlyItsContentArea() {
    QSignalSpy shellClicks(m_shellButton, &QPushButton::clicked);
    auto* button = new QPushButton(QStringLiteral("Card"));
    QSignalSpy cardClicks(button, &QPushButton::clicked);
    LayerOptions options;
    options.placement = LayerPlacement::Custom;
    // The fixed rect puts the button's centre at (360, 220), the spot clicked below.
    options.place = [](QSize, QWidget*) {
        return QRect(300, 200, 120, 40);
    };
    // Without taking focus, the layer leaves the shell edit focused.
    options.takeFocus = false;
    m_host->addLayer(button, options);
    // A barrier-less layer below must not swallow clicks meant for a later barrier layer.
    click(m_shellButton->geometry().center());
    click(QPoint(360, 220));
    QCOMPARE(shellClicks.count(), 1);
    QCOMPARE(cardClicks.count(), 1);

    // Moving the content moves where it takes input.
    button->move(20, 300);
    click(QPoint(360, 220));
    click(QPoint(80, 320));
    QCOMPARE(cardClicks.count(), 2);
}

void TstOverlayHost::clickThroughLayerLetsEveryClickPass() {
    QSignalSpy shellClicks(m_shellButton, &QPushButton::clicked);
    auto* cover = new QPushButton(QStringLiteral("Cover"));
    QSignalSpy coverClicks(cover, &QPushButton::clicked);
    // The passive layer covers the whole window but lets every click fall through to the shell.
    m_host->addLayer(cover, LayerOptions::passive());
    QCOMPARE(cover->geometry(), m_window->rect());
    click(m_shellButton->geometry().center());
    QCOMPARE(shellClicks.count(), 1);
    QCOMPARE(coverClicks.count(), 0);
}

void TstOverlayHost::escapeClosesTheTopDismissibleLayer() {
    // The stack, bottom to top, is dialog, popover and passive; Escape skips the passive layer and
    // closes the popover as the topmost dismissible one.
    const LayerHandle dialog = m_host->addLayer(new Card, LayerOptions::dialog());
    const LayerHandle popover = m_host->addLayer(
        new Card, LayerOptions::popover([](QSize, QWidget*) { return QRect(10, 10, 150, 100); }));
    const LayerHandle passive = m_host->addLayer(new QWidget, LayerOptions::passive());
    escape();
    QVERIFY(!popover.isOpen());
    QVERIFY(dialog.isOpen());
    QVERIFY(passive.isOpen());

    // A modal layer that Escape may not dismiss shields the ones below it.
    LayerOptions locked = LayerOptions::dialog();
    locked.dismissOnEscape = false;
    // This locked dialog on top stops Escape from reaching the dismissible dialog below it.
    const LayerHandle question = m_host->addLayer(new Card, locked);
    escape();
    QVERIFY(question.isOpen());
    QVERIFY(dialog.isOpen());
    question.close();
    escape();
    QVERIFY(!dialog.isOpen());
    QVERIFY(passive.isOpen());
    escape(); // nothing dismissible left: no effect, no crash
    QVERIFY(passive.isOpen());
}

void TstOverlayHost::focusMovesIntoALayerAndBack() {
    QCOMPARE(QApplication::focusWidget(), m_shellEdit);
    auto* card = new Card;
    const LayerHandle first = m_host->addLayer(card, LayerOptions::dialog());
    // With no initialFocus, the dialog focuses its first line edit.
    QCOMPARE(QApplication::focusWidget(), card->first);

    auto* inner = new Card;
    LayerOptions options = LayerOptions::dialog();
    options.initialFocus = inner->second;
    // Focus is moved inside the card before the second layer opens, so closing that layer must
    // bring it back to card->second, not to card->first.
    card->second->setFocus();
    const LayerHandle second = m_host->addLayer(inner, options);
    QCOMPARE(QApplication::focusWidget(), inner->second);

    second.close();
    QCOMPARE(QApplication::focusWidget(), card->second);
    first.close();
    QCOMPARE(QApplication::focusWidget(), m_shellEdit);
}

void TstOverlayHost::focusCannotLeaveAModalLayer() {
    auto* card = new Card;
    const LayerHandle layer = m_host->addLayer(card, LayerOptions::dialog());
    // Trying to focus the shell edit must leave focus inside the open modal layer.
    m_shellEdit->setFocus();
    QVERIFY(card->isAncestorOf(QApplication::focusWidget()));
    for (int i = 0; i < 5; ++i) {
        // Five Tabs go round the three controls more than once, so wrapping is tested too.
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Tab);
        QVERIFY(card->isAncestorOf(QApplication::focusWidget()));
    }
    // Keys typed meanwhile end up in the dialog, never in the window below.
    QTest::keyClicks(static_cast<QWidget*>(nullptr), QStringLiteral("abc"));
    QCOMPARE(m_shellEdit->text(), QString());
    layer.close();
    m_shellEdit->setFocus();
    QCOMPARE(QApplication::focusWidget(), m_shellEdit);
}

// Round in both directions, over every control: the one focused at the opening (here the
// second) is no stop that Tab comes back to.
void TstOverlayHost::tabAndShiftTabGoRoundInsideAModalLayer() {
    auto* card = new Card;
    LayerOptions options = LayerOptions::dialog();
    options.initialFocus = card->second;
    const LayerHandle layer = m_host->addLayer(card, options);
    QCOMPARE(QApplication::focusWidget(), card->second);
    card->first->setFocus();
    const auto key = [](Qt::Key k) {
        QTest::keyClick(QApplication::focusWidget(), k,
                        k == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        return QApplication::focusWidget();
    };
    QCOMPARE(key(Qt::Key_Backtab), card->button);
    QCOMPARE(key(Qt::Key_Backtab), card->second);
    QCOMPARE(key(Qt::Key_Backtab), card->first);
    QCOMPARE(key(Qt::Key_Tab), card->second);
    QCOMPARE(key(Qt::Key_Tab), card->button);
    QCOMPARE(key(Qt::Key_Tab), card->first);
    layer.close();
}

void TstOverlayHost::centredContentFollowsItsHintAndTheWindow() {
    auto* card = new Card(QSize(200, 120));
    m_host->addLayer(card, LayerOptions::dialog());
    // Centred: (600 − 200) / 2 = 200 and (400 − 120) / 2 = 140.
    QCOMPARE(card->geometry(), QRect(200, 140, 200, 120));

    card->setHint(QSize(300, 100));
    // The new hint re-centres: (600 − 300) / 2 = 150 and (400 − 100) / 2 = 150.
    QTRY_COMPARE(card->geometry(), QRect(150, 150, 300, 100));

    // Never closer than the margin to the window's edges.
    m_window->resize(320, 200);
    QCOMPARE(m_host->geometry(), m_window->rect());
    QCOMPARE(card->geometry(), QRect(24, 50, 272, 100));
}

void TstOverlayHost::deletingTheContentClosesTheLayer() {
    int closed = 0;
    auto* card = new Card;
    LayerOptions options = LayerOptions::dialog();
    options.onClosed = [&closed] {
        ++closed;
    };
    const LayerHandle layer = m_host->addLayer(card, options);
    // Deleting the content must close the layer at once, since the onClosed count is checked with
    // no event processing.
    delete card;
    QCOMPARE(closed, 1);
    QVERIFY(!layer.isOpen());
    QSignalSpy shellClicks(m_shellButton, &QPushButton::clicked);
    // The barrier is gone, so the shell button gets the click again.
    click(m_shellButton->geometry().center());
    QCOMPARE(shellClicks.count(), 1);
}

void TstOverlayHost::onDismissReplacesClosing() {
    int asked = 0;
    LayerOptions options = LayerOptions::dialog();
    // With onDismiss set, Escape and a barrier click each call it and leave the layer open; only
    // close() closes it.
    options.onDismiss = [&asked] {
        ++asked;
    };
    const LayerHandle layer = m_host->addLayer(new Card, options);
    escape();
    click(QPoint(5, 395));
    QCOMPARE(asked, 2);
    QVERIFY(layer.isOpen());
    layer.close();
    QVERIFY(!layer.isOpen());
}

QTEST_MAIN(TstOverlayHost)
#include "tst_overlay_host.moc"
