#include "i18n/i18n.h"
#include "kit/hover_button.h"
#include "reminders/reminder_card.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

using namespace plodwise;

namespace {

// Short enough to wait for, far enough apart to tell apart.
ReminderCardTiming quick() {
    ReminderCardTiming t;
    t.slideInMs = 1;
    t.slideOutMs = 1;
    t.visibleMs = 150;
    t.lingerMs = 60;
    return t;
}

} // namespace

class TstReminderCard : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void bellSwingsThenRests_data();
    void bellSwingsThenRests();
    void slideShiftsAndFades_data();
    void slideShiftsAndFades();
    void closesByItselfAndHoverHoldsIt();
    void tapBringsAHiddenWindowBackAndCloses();
    void cardsStackAtOneSpotNewestOnTop();
    void emptyBodyShowsOnlyTheTitle();

private:
    QWidget* m_window = nullptr;
};

void TstReminderCard::init() {
    I18n::load(QStringLiteral("en"));
    m_window = new QWidget;
    m_window->resize(900, 600);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void TstReminderCard::cleanup() {
    delete m_window;
    m_window = nullptr;
}

void TstReminderCard::bellSwingsThenRests_data() {
    QTest::addColumn<qreal>("progress");
    QTest::addColumn<qreal>("degrees");
    // Segment ends land exactly on the table's angles; halfway through a segment, eased in
    // and out, is halfway between its ends.
    QTest::newRow("start") << 0.0 << 0.0;
    QTest::newRow("half of the first swing") << 0.03 << 7.5;
    QTest::newRow("first swing") << 0.06 << 15.0;
    QTest::newRow("back") << 0.14 << -12.0;
    QTest::newRow("halfway back") << 0.10 << 1.5;
    QTest::newRow("fourth") << 0.30 << -6.0;
    QTest::newRow("last small swing") << 0.46 << -1.0;
    QTest::newRow("settled") << 0.58 << 0.0;
    QTest::newRow("resting") << 0.8 << 0.0;
    QTest::newRow("cycle end") << 1.0 << 0.0;
}

void TstReminderCard::bellSwingsThenRests() {
    QFETCH(qreal, progress);
    QFETCH(qreal, degrees);
    QVERIFY2(qAbs(cardBellAngle(progress) - degrees) < 1e-6,
             qPrintable(QString::number(cardBellAngle(progress))));
}

void TstReminderCard::slideShiftsAndFades_data() {
    QTest::addColumn<qreal>("v");
    QTest::addColumn<qreal>("shift");
    QTest::addColumn<qreal>("opacity");
    QTest::newRow("hidden") << 0.0 << 384 * 1.16 << 0.0;
    QTest::newRow("half") << 0.5 << 192 * 1.16 << 0.5;
    QTest::newRow("in place") << 1.0 << 0.0 << 1.0;
    QTest::newRow("past the end") << 1.05 << -0.05 * 384 * 1.16 << 1.0;
}

void TstReminderCard::slideShiftsAndFades() {
    QFETCH(qreal, v);
    QFETCH(qreal, shift);
    QFETCH(qreal, opacity);
    const SlidePose pose = cardSlidePose(v);
    QVERIFY(qAbs(pose.shift - shift) < 1e-6);
    QCOMPARE(pose.opacity, opacity);
}

void TstReminderCard::closesByItselfAndHoverHoldsIt() {
    {
        // The real durations: ten seconds, four after the pointer leaves.
        const LayerHandle layer = showReminderToast(m_window, QStringLiteral("Water"), {});
        auto* card = static_cast<ReminderCard*>(layer.content());
        QVERIFY(card->autoClosePending());
        QCOMPARE(card->autoCloseInterval(), 10000);
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(card, &enter);
        QVERIFY(!card->autoClosePending());
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(card, &leave);
        QCOMPARE(card->autoCloseInterval(), 4000);
        layer.close();
    }

    const LayerHandle alone = showReminderToast(m_window, QStringLiteral("Alone"), {}, quick());
    const LayerHandle held = showReminderToast(m_window, QStringLiteral("Held"), {}, quick());
    auto* heldCard = static_cast<ReminderCard*>(held.content());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(heldCard, &enter);
    QTRY_VERIFY(!alone.isOpen());
    QVERIFY(held.isOpen());
    QVERIFY(!heldCard->isClosing());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(heldCard, &leave);
    QVERIFY(heldCard->autoClosePending());
    QTRY_VERIFY(!held.isOpen());
}

void TstReminderCard::tapBringsAHiddenWindowBackAndCloses() {
    const LayerHandle layer =
        showReminderToast(m_window, QStringLiteral("Stretch"), QStringLiteral("08:00"), quick());
    auto* card = static_cast<ReminderCard*>(layer.content());
    QTRY_COMPARE(card->slide(), 1.0);
    m_window->showMinimized();
    m_window->hide(); // hidden to the tray
    QVERIFY(!m_window->isVisible());
    card->messageButton()->click();
    QVERIFY(m_window->isVisible());
    QVERIFY(!(m_window->windowState() & Qt::WindowMinimized));
    QTRY_VERIFY(!layer.isOpen());
}

void TstReminderCard::cardsStackAtOneSpotNewestOnTop() {
    ReminderCardTiming staying = quick();
    staying.visibleMs = 60000;
    const LayerHandle first =
        showReminderToast(m_window, QStringLiteral("Stretch for five minutes"),
                          QStringLiteral("Reminder · 08:00"), staying);
    const LayerHandle second = showReminderToast(
        m_window, QStringLiteral("2 reminders due"),
        QStringLiteral("Water the plants, read twenty pages of the book on the shelf"), staying);
    auto* a = static_cast<ReminderCard*>(first.content());
    auto* b = static_cast<ReminderCard*>(second.content());
    QTRY_COMPARE(a->slide(), 1.0);
    QTRY_COMPARE(b->slide(), 1.0);
    QCOMPARE(a->geometry().bottomRight(), b->geometry().bottomRight());
    const QRect window = m_window->rect();
    QCOMPARE(a->mapTo(m_window, a->rect().bottomRight()),
             window.bottomRight() - QPoint(theme::reminderCardGap, theme::reminderCardGap));
    QCOMPARE(OverlayHost::of(m_window)->layers().last(), second);
    const QPoint middle = b->mapTo(m_window, b->rect().center());
    QWidget* top = m_window->childAt(middle);
    QVERIFY(top == b || b->isAncestorOf(top));

    // Mid-swing, for a look.
    QTest::qWait(120);
    QVERIFY(m_window->grab().save(QStringLiteral("reminder_cards.png")));
    qInfo("wrote %s", qPrintable(QDir::current().absoluteFilePath("reminder_cards.png")));
}

void TstReminderCard::emptyBodyShowsOnlyTheTitle() {
    ReminderCard withBody(QStringLiteral("Read"), QStringLiteral("a long note"), quick());
    ReminderCard titleOnly(QStringLiteral("Read"), {}, quick());
    QCOMPARE(titleOnly.messageButton()->accessibleName(), QStringLiteral("Read"));
    QCOMPARE(withBody.messageButton()->accessibleName(), QStringLiteral("Read, a long note"));
    // A two-line title is cut with an ellipsis; the card never grows past two title lines.
    ReminderCard longTitle(QString(QStringLiteral("word ")).repeated(80), {}, quick());
    ReminderCard twoLines(QString(QStringLiteral("word ")).repeated(12), {}, quick());
    QCOMPARE(longTitle.sizeHint().height(), twoLines.sizeHint().height());
    QVERIFY(longTitle.sizeHint().height() >= titleOnly.sizeHint().height());
}

QTEST_MAIN(TstReminderCard)
#include "tst_reminder_card.moc"
