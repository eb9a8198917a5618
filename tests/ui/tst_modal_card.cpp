/*
 * Tests ModalCard cards opened with openModal over an 800×500 window. init loads English strings
 * and shows an active window, and cleanup deletes it. Each test builds cards whose bodies come
 * from bodyOf and keeps only the LayerHandle to query isOpen. The tests check that the close cross
 * ignores dismissability, that Escape and barrier clicks respect it, that a tall card is held
 * inside the window and scrolls, that deep dimming is darker, and that a disabled button ignores
 * clicks.
 */
#include "i18n/i18n.h"
#include "kit/hover_button.h"
#include "kit/modal_card.h"
#include "kit/panel.h"
#include "theme/palette.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace plodwise;

namespace {

// A body of `lines` labels, to make a card short or taller than the window.
QWidget* bodyOf(int lines) {
    // The body is returned without a parent; each test passes it straight to setBody.
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    for (int i = 0; i < lines; ++i)
        layout->addWidget(new QLabel(QStringLiteral("Line %1").arg(i), body));
    return body;
}

} // namespace

class TstModalCard : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void closeCrossClosesEvenWhenNotDismissable();
    void escapeAndBarrierCloseOnlyADismissableCard();
    void tallCardStaysInsideTheWindowAndScrolls();
    void deepDimIsDarkerThanTheUsualOne();
    void disabledButtonIgnoresTaps();

private:
    // The press goes to the window handle in window coordinates, so it lands on whatever is
    // topmost there, such as the dim barrier at (4, 4), not on a chosen widget.
    void click(QPoint pos) { QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, pos); }

    QWidget* m_window = nullptr;
};

void TstModalCard::init() {
    // Strings are loaded before each test so the accessible name can be compared with the English
    // "Close".
    I18n::load(QStringLiteral("en"));
    m_window = new QWidget;
    m_window->resize(800, 500);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_window->activateWindow();
    // keyClick with a null widget targets the application's focus, which needs an active window,
    // or the Escape presses below would go nowhere.
    QVERIFY(QTest::qWaitForWindowActive(m_window));
}

void TstModalCard::cleanup() {
    delete m_window;
    m_window = nullptr;
}

void TstModalCard::closeCrossClosesEvenWhenNotDismissable() {
    auto* card = new ModalCard(QStringLiteral("Title"));
    card->setBody(bodyOf(2));
    card->setDismissable(false);
    int closed = 0;
    ModalOptions options;
    options.onClosed = [&closed] {
        ++closed;
    };
    const LayerHandle layer = openModal(m_window, card, options);
    QVERIFY(card->closeButton());
    QCOMPARE(card->closeButton()->accessibleName(), QStringLiteral("Close"));
    QTest::mouseClick(card->closeButton(), Qt::LeftButton);
    QVERIFY(!layer.isOpen());
    QCOMPARE(closed, 1);
}

void TstModalCard::escapeAndBarrierCloseOnlyADismissableCard() {
    // The third argument false builds a card without a close cross, as the next check confirms.
    auto* card = new ModalCard(QStringLiteral("Title"), theme::modalWidth, false);
    card->setBody(bodyOf(2));
    QVERIFY(!card->closeButton());
    card->setDismissable(false);
    const LayerHandle layer = openModal(m_window, card);
    // Escape and a click in the window corner, outside the centred card, must both be ignored
    // while the card is not dismissable.
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Escape);
    click(QPoint(4, 4));
    QVERIFY(layer.isOpen());

    // Changing dismissability on an already open card takes effect at once.
    card->setDismissable(true);
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Escape);
    QVERIFY(!layer.isOpen());

    // A card built with the defaults closes on a barrier click.
    auto* second = new ModalCard(QStringLiteral("Second"));
    const LayerHandle other = openModal(m_window, second);
    click(QPoint(4, 4));
    QVERIFY(!other.isOpen());
}

void TstModalCard::tallCardStaysInsideTheWindowAndScrolls() {
    auto* card = new ModalCard(QStringLiteral("Tall"), theme::editorWidth);
    card->setBody(bodyOf(60));
    card->footer()->addStretch();
    card->footer()->addWidget(primaryButton(QStringLiteral("Save"), card));
    ModalOptions deep;
    deep.dim = DialogDim::deep;
    openModal(m_window, card, deep);
    // QTRY waits for layout to settle the card at the editor width.
    QTRY_COMPARE(card->width(), theme::editorWidth);
    // inside is the window rect shrunk by modalEdgeGap on every side; a 60-line body is clamped to
    // exactly its height and scrolls instead.
    const QRect inside = m_window->rect().adjusted(theme::modalEdgeGap, theme::modalEdgeGap,
                                                   -theme::modalEdgeGap, -theme::modalEdgeGap);
    QVERIFY2(inside.contains(card->geometry()), "the card keeps its distance from the edges");
    QCOMPARE(card->height(), inside.height());
    QVERIFY(card->scrollArea()->verticalScrollBar()->maximum() > 0);

    // A short card is as tall as its content, not the window.
    auto* small = new ModalCard(QStringLiteral("Short"));
    small->setBody(bodyOf(1));
    openModal(m_window, small);
    QTRY_VERIFY(small->isVisible());
    QVERIFY(small->height() < inside.height() / 2);
    QCOMPARE(small->scrollArea()->verticalScrollBar()->maximum(), 0);
}

void TstModalCard::deepDimIsDarkerThanTheUsualOne() {
    m_window->setStyleSheet(QStringLiteral("background:white;"));
    const auto cornerAfterOpening = [this](DialogDim dim) {
        auto* card = new ModalCard(QStringLiteral("Dim"));
        ModalOptions options;
        options.dim = dim;
        const LayerHandle layer = openModal(m_window, card, options);
        // Pixel (2, 2) lies outside the card, so it shows only the dim over the white background.
        const QColor corner = m_window->grab().toImage().pixelColor(2, 2);
        layer.close();
        return corner;
    };
    const QColor normal = cornerAfterOpening(DialogDim::normal);
    const QColor deep = cornerAfterOpening(DialogDim::deep);
    // White under black at 54 % and 75 %.
    QVERIFY(qAbs(normal.red() - 117) <= 3);
    QVERIFY(qAbs(deep.red() - 64) <= 3);
}

void TstModalCard::disabledButtonIgnoresTaps() {
    auto* button = dangerButton(QStringLiteral("Delete"), m_window);
    button->show();
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    // While disabled, a click at the centre emits no clicked signal and the cursor stays an arrow;
    // once re-enabled, one click counts and the cursor is a pointing hand.
    button->setEnabled(false);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    QCOMPARE(clicks.count(), 0);
    QCOMPARE(button->cursor().shape(), Qt::ArrowCursor);
    button->setEnabled(true);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
}

QTEST_MAIN(TstModalCard)
#include "tst_modal_card.moc"
