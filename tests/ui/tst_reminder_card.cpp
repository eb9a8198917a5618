#include "home/home_screen.h"
#include "i18n/i18n.h"
#include "kit/hover_button.h"
#include "reminders/bell.h"
#include "reminders/reminder_card.h"
#include "state_fixture.h"

#include "held_timers.h"
#include "pixels.h"

#include <QAnimationDriver>
#include <QPainter>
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

// Cards that stay until closed.
ReminderCardTiming staying() {
    ReminderCardTiming t = quick();
    t.visibleMs = 60000;
    return t;
}

// The window behind the cards, in a colour no card uses, so that whatever a card draws shows.
class Backdrop : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::magenta); }
};

bool isBackdrop(const QColor& c) {
    return nearColour(c, Qt::magenta, 2);
}

// Time for animations that moves only when the test says: while one exists, every animation
// of the process reads it instead of the wall clock.
class AnimationClock final : public QAnimationDriver {
public:
    AnimationClock() {
        install();
        QAnimationDriver::advance();
    }
    ~AnimationClock() override { uninstall(); }
    // Lets animations started meanwhile join, then moves time on by `ms`.
    void pass(int ms) {
        QCoreApplication::processEvents();
        m_ms += ms;
        QAnimationDriver::advance();
    }
    qint64 elapsed() const override { return m_ms; }

private:
    qint64 m_ms = 0;
};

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
    void cardIsDrawn384WideTwelveFromTheCorner();
    void everythingTheCardDrawsFitsInIt_data();
    void everythingTheCardDrawsFitsInIt();
    void crossSlidesTheCardAway();
    void closingTheCardLeavesTheTaskRinging();
    void emptyBodyShowsOnlyTheTitle();
    void ringingBellShakesThroughItsSwings();

private:
    QWidget* m_window = nullptr;
};

void TstReminderCard::init() {
    I18n::load(QStringLiteral("en"));
    m_window = new Backdrop;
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
    const LayerHandle first =
        showReminderToast(m_window, QStringLiteral("Stretch for five minutes"),
                          QStringLiteral("Reminder · 08:00"), staying());
    const LayerHandle second = showReminderToast(
        m_window, QStringLiteral("2 reminders due"),
        QStringLiteral("Water the plants, read twenty pages of the book on the shelf"), staying());
    auto* a = static_cast<ReminderCard*>(first.content());
    auto* b = static_cast<ReminderCard*>(second.content());
    QTRY_COMPARE(a->slide(), 1.0);
    QTRY_COMPARE(b->slide(), 1.0);
    QCOMPARE(a->geometry().bottomRight(), b->geometry().bottomRight());
    QCOMPARE(OverlayHost::of(m_window)->layers().last(), second);
    const QPoint middle = b->mapTo(m_window, b->rect().center());
    QWidget* top = m_window->childAt(middle);
    QVERIFY(top == b || b->isAncestorOf(top));
}

// As drawn in the window: 384 px wide, 12 px from the right and bottom edges, and the rounded
// corners leave the window showing (nothing opaque behind them).
void TstReminderCard::cardIsDrawn384WideTwelveFromTheCorner() {
    const LayerHandle layer =
        showReminderToast(m_window, QStringLiteral("Stretch for five minutes"),
                          QStringLiteral("Reminder · 08:00"), staying());
    auto* card = static_cast<ReminderCard*>(layer.content());
    QTRY_COMPARE(card->slide(), 1.0);
    const QImage shot = m_window->grab().toImage();
    // From the card's middle outwards, to where the backdrop starts.
    const QPoint mid = card->mapTo(m_window, card->rect().center());
    int left = mid.x(), right = mid.x(), top = mid.y(), bottom = mid.y();
    while (left > 0 && !isBackdrop(shot.pixelColor(left - 1, mid.y())))
        --left;
    while (right + 1 < shot.width() && !isBackdrop(shot.pixelColor(right + 1, mid.y())))
        ++right;
    while (top > 0 && !isBackdrop(shot.pixelColor(mid.x(), top - 1)))
        --top;
    while (bottom + 1 < shot.height() && !isBackdrop(shot.pixelColor(mid.x(), bottom + 1)))
        ++bottom;
    QCOMPARE(right - left + 1, 384);
    QCOMPARE(shot.width() - 1 - right, 12);
    QCOMPARE(shot.height() - 1 - bottom, 12);
    for (const QPoint corner :
         {QPoint(left, top), QPoint(right, top), QPoint(left, bottom), QPoint(right, bottom)})
        QVERIFY2(isBackdrop(shot.pixelColor(corner)), qPrintable(shot.pixelColor(corner).name()));
}

void TstReminderCard::everythingTheCardDrawsFitsInIt_data() {
    QTest::addColumn<QString>("title");
    QTest::newRow("two lines") << QString(QStringLiteral("word ")).repeated(12);
    QTest::newRow("cut after two lines") << QString(QStringLiteral("word ")).repeated(80);
}

// The card is tall enough for what it draws: the same card with room to spare below draws
// nothing lower than the placed card's height allows.
void TstReminderCard::everythingTheCardDrawsFitsInIt() {
    QFETCH(QString, title);
    const QString body = QStringLiteral("Water the plants, read twenty pages");
    const LayerHandle layer = showReminderToast(m_window, title, body, staying());
    auto* card = static_cast<ReminderCard*>(layer.content());
    QTRY_COMPARE(card->slide(), 1.0);
    const int height = card->height();

    ReminderCard roomy(title, body, staying());
    roomy.resize(card->width(), height + 80);
    QTRY_COMPARE(roomy.slide(), 1.0);
    const QImage image = roomy.grab().toImage();
    const QColor fill = image.pixelColor(image.width() / 2, height + 60);
    int lowest = -1;
    for (int y = 0; y < height + 60; ++y) {
        for (int x = 20; x < image.width() - 20; ++x) {
            if (!nearColour(image.pixelColor(x, y), fill, 6)) {
                lowest = y;
                break;
            }
        }
    }
    QVERIFY(lowest > 0);
    // Below the last drawn row, a margin of the card before its bottom edge.
    QVERIFY2(
        lowest < height - 5,
        qPrintable(QStringLiteral("drawn down to %1 in a card of %2").arg(lowest).arg(height)));
}

void TstReminderCard::crossSlidesTheCardAway() {
    const LayerHandle layer = showReminderToast(m_window, QStringLiteral("Water"), {}, staying());
    auto* card = static_cast<ReminderCard*>(layer.content());
    QTRY_COMPARE(card->slide(), 1.0);
    IconButton* cross = card->closeButton();
    QTest::mouseClick(cross, Qt::LeftButton, {}, cross->rect().center());
    QVERIFY(card->isClosing());
    QTRY_VERIFY(!layer.isOpen());
}

// The card is only a sign: closing it leaves the task ringing, which ends on its own clock.
void TstReminderCard::closingTheCardLeavesTheTaskRinging() {
    StateFixture f;
    QJsonObject task = StateFixture::task(1);
    task.insert("reminderAt", berlinAt(2025, 3, 10, 8, 59).toMSecsSinceEpoch());
    f.signedInWith({task});
    f.server.setFor("PUT /api/tasks/1", FakeHttpServer::Reply::json(200, StateFixture::task(1)));
    HeldTimers ringEnd(StateFixture::kRingDuration);
    HomeScreen home(*f.app);
    home.resize(900, 600);
    home.show();
    QVERIFY(QTest::qWaitForWindowExposed(&home));
    f.app->jobs().tick();
    QVERIFY(f.app->reminders().ringing().contains(1));
    const QList<ReminderCard*> cards = home.findChildren<ReminderCard*>();
    QCOMPARE(cards.size(), 1);
    const QPointer<ReminderCard> card = cards.first();
    QTest::mouseClick(card->closeButton(), Qt::LeftButton, {},
                      card->closeButton()->rect().center());
    QTRY_VERIFY(!card);
    QVERIFY(f.app->reminders().ringing().contains(1));
    QCOMPARE(f.server.countOf("PUT /api/tasks/1"), 0);
    // Its own end still comes.
    QTRY_COMPARE(ringEnd.held(), 1);
    ringEnd.releaseOldest();
    QVERIFY(!f.app->reminders().ringing().contains(1));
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

// A ringing bell shakes 950 ms at a time, again and again: each swing ends on its angle (in
// radians), eased in and out so that half-way through a swing is half-way between its ends.
void TstReminderCard::ringingBellShakesThroughItsSwings() {
    QVERIFY(qAbs(Bell::shakeAngleAt(0.05) - 0.1395) < 1e-9);
    QVERIFY(qAbs(Bell::shakeAngleAt(0.16) - 0.0175) < 1e-9);

    AnimationClock time;
    Bell bell;
    bell.setState(true, true, QStringLiteral("08:00"));
    QVERIFY(bell.isShaking());
    time.pass(0);
    struct Swing {
        int ms;
        qreal radians;
    };
    const Swing swings[] = {{95, 0.279},   {209, -0.244}, {323, 0.192}, {437, -0.14}, {551, 0.087},
                            {665, -0.052}, {779, 0.017},  {950, 0},     {1045, 0.279}};
    int at = 0;
    for (const Swing& swing : swings) {
        time.pass(swing.ms - at);
        at = swing.ms;
        QVERIFY2(qAbs(bell.shakeAngle() - swing.radians) < 0.003,
                 qPrintable(QStringLiteral("%1 rad at %2 ms").arg(bell.shakeAngle()).arg(at)));
    }
    bell.setState(true, false, QStringLiteral("08:00"));
    QVERIFY(!bell.isShaking());
    QCOMPARE(bell.shakeAngle(), 0.0);
}

QTEST_MAIN(TstReminderCard)
#include "tst_reminder_card.moc"
