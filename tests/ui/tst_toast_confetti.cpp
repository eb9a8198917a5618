/*
 * Tests the toast stack and the confetti overlay inside a real window. init builds a fresh 640 ×
 * 480 window with a button across the bottom centre, where toasts come to rest, and takes the
 * window's OverlayHost. cleanup deletes the window. Toast tests get the one ToastHost per window
 * through AppToast::hostOn, shorten its timing, and check the boxes from restingBox and the order
 * in which toasts leave. Confetti tests drive makePieces with chosen generators, check the pure
 * poseAt motion at hand-picked times, paint frames through paintAt, and check that done runs and
 * that the overlay's layer closes.
 */
#include "kit/app_toast.h"
#include "kit/confetti_overlay.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "theme/palette.h"
#include "theme/stroke_icon.h"

#include "pixels.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QTransform>

#include <deque>

using namespace plodwise;

namespace {

// Short stand-ins for the real 3.5 s and 200 ms, keeping their order of events.
constexpr ToastTiming fastTiming{300, 40};

// A piece with round numbers, for checking the motion by hand.
ConfettiPiece piece(double delay, double duration) {
    // x is a fraction of the area's width and drift is the total sideways travel over the fall.
    // With a 400-wide area the piece starts at x 200 and lands at 300. spin 2 means two full turns
    // over the fall, so the angle ends at 4π.
    ConfettiPiece p;
    p.x = 0.5;
    p.drift = 100;
    p.spin = 2;
    p.duration = duration;
    p.delay = delay;
    p.width = 8;
    p.height = 12;
    return p;
}

// Counts pixels with any coverage at all, so a result of 0 proves nothing was painted, even
// faintly.
int paintedPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qAlpha(image.pixel(x, y)) > 0;
    return n;
}

} // namespace

class TstToastConfetti : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void toastsStackAndLeaveInTheirOrder();
    void firstToastOfAWindowAppears();
    void toastRisesIntoPlace();
    void longMessageWrapsInsideTheMaximumWidth();
    void toastAndConfettiLetClicksThrough();
    void toastStandsOffATaskRow();

    void piecesTakeTheirValuesInDrawOrder();
    void motionAtChosenTimes_data();
    void motionAtChosenTimes();
    void nothingIsDrawnDuringTheDelay();
    void everyPieceHasLeftByTheEnd();
    void doneRunsOnceAfterTheAnimation();
    void launchedConfettiRemovesItsLayer();

    void renderPreview();

private:
    // The click is sent to the window handle rather than to a widget, so Qt chooses the receiver
    // under pos as it would for a real click. That is what lets the overlays above the button take
    // part.
    void click(QPoint pos) { QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, pos); }

    // Deleting the window in cleanup also deletes m_button, which is its child. m_host is obtained
    // again in each init.
    QWidget* m_window = nullptr;
    QPushButton* m_button = nullptr;
    OverlayHost* m_host = nullptr;
};

void TstToastConfetti::initTestCase() {
    applyDarkTheme(*qApp);
}

// A new window for every test, so toasts, layers and palettes left by one test cannot leak into
// the next. The exposure wait lets grabs and renders show real paint.
void TstToastConfetti::init() {
    m_window = new QWidget;
    m_window->resize(640, 480);
    m_window->setAutoFillBackground(true);
    m_button = new QPushButton(QStringLiteral("Below"), m_window);
    m_button->setGeometry(220, 400, 200, 50);
    m_host = OverlayHost::of(m_window);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void TstToastConfetti::cleanup() {
    delete m_window;
    m_window = nullptr;
}

// Each show is 30 ms after the last and a toast stays 300 ms, so all three are up together but
// each on a later schedule.
void TstToastConfetti::toastsStackAndLeaveInTheirOrder() {
    ToastHost* host = AppToast::hostOn(m_host);
    QVERIFY(host);
    host->setTiming(fastTiming);
    QCOMPARE(host->geometry(), m_window->rect());
    AppToast::show(m_button, QStringLiteral("First"));
    QTest::qWait(30);
    AppToast::show(m_button, QStringLiteral("Second, a little longer"));
    QTest::qWait(30);
    AppToast::showOnOverlay(m_host, QStringLiteral("Third"));
    QCOMPARE(AppToast::hostOn(m_host), host); // one stack per window

    const QList<ToastPill*> toasts = host->toasts();
    QCOMPARE(toasts.size(), 3);
    QCOMPARE(toasts.at(0)->message(), QStringLiteral("First"));
    const QRect a = host->restingBox(toasts.at(0));
    const QRect b = host->restingBox(toasts.at(1));
    const QRect c = host->restingBox(toasts.at(2));
    // Newest at the bottom, 20 above the edge, 8 apart, each centred.
    QCOMPARE(c.bottom() + 1, m_window->height() - theme::toastBottomGap);
    QCOMPARE(b.bottom() + 1 + theme::toastSpacing, c.top());
    QCOMPARE(a.bottom() + 1 + theme::toastSpacing, b.top());
    for (const QRect& r : {a, b, c})
        QVERIFY(qAbs(r.center().x() - m_window->width() / 2) <= 1);
    QVERIFY(b.width() > a.width());

    // They go in the order they came, each on its own schedule.
    QStringList order;
    for (ToastPill* t : toasts)
        connect(t, &ToastPill::gone, this, [&order, m = t->message()] { order << m; });
    // Three staggered toasts of about 300 ms each finish well inside 2000 ms.
    QTRY_VERIFY_WITH_TIMEOUT(host->toasts().isEmpty(), 2000);
    QCOMPARE(order, (QStringList{"First", "Second, a little longer", "Third"}));
}

void TstToastConfetti::firstToastOfAWindowAppears() {
    QVERIFY(!m_host->layer(ToastHost::layerKey()).isOpen());
    AppToast::show(m_button, QStringLiteral("Saved"));
    const LayerHandle layer = m_host->layer(ToastHost::layerKey());
    QVERIFY(layer.isOpen());
    auto* host = qobject_cast<ToastHost*>(layer.content());
    QVERIFY(host);
    QCOMPARE(host->toasts().size(), 1);
    // presence runs from below 1 up to 1.0 as the toast enters.
    QTRY_COMPARE(host->toasts().first()->presence(), 1.0);
    QVERIFY(host->toasts().first()->isVisible());
}

void TstToastConfetti::toastRisesIntoPlace() {
    ToastHost* host = AppToast::hostOn(m_host);
    // A 5000 ms stay keeps the toast up through the checks; the 200 ms entry gives a measurable
    // start.
    host->setTiming({5000, 200});
    host->add(QStringLiteral("Rising"));
    ToastPill* toast = host->toasts().first();
    const int m = ToastPill::shadowMargin();
    // The widget's geometry includes a shadow margin on every side of the resting box, so the
    // expected geometry is grown by m on each side.
    const QRect resting = host->restingBox(toast).adjusted(-m, -m, m, m);
    // It starts up to 8 px low and transparent, and ends in place, opaque.
    QVERIFY(toast->geometry().top() - resting.top() <= theme::toastRise);
    QVERIFY(toast->presence() < 1.0);
    QTRY_COMPARE(toast->presence(), 1.0);
    QCOMPARE(toast->geometry(), resting);
}

void TstToastConfetti::longMessageWrapsInsideTheMaximumWidth() {
    ToastHost* host = AppToast::hostOn(m_host);
    const QString words = QStringLiteral("This message keeps going well past the width a toast "
                                         "may take, so it has to wrap over several lines.");
    // A 120-character word has no break point, yet its toast must still stay within the maximum
    // width.
    const QString oneWord(120, QLatin1Char('x'));
    host->add(QStringLiteral("Short"));
    host->add(words);
    host->add(oneWord);
    const QList<ToastPill*> toasts = host->toasts();
    const QRect shortBox = host->restingBox(toasts.at(0));
    for (ToastPill* toast : toasts.mid(1)) {
        const QRect box = host->restingBox(toast);
        QVERIFY2(box.width() <= theme::toastMaxWidth, qPrintable(QString::number(box.width())));
        // Being within 60 px of the maximum shows the toast widened to the limit before wrapping,
        // rather than wrapping early.
        QVERIFY2(box.width() > theme::toastMaxWidth - 60, qPrintable(toast->message()));
        // Two lines need about twice a one-line height; the 20 px slack allows for padding that is
        // counted only once.
        QVERIFY(box.height() >= 2 * shortBox.height() - 20); // two lines or more
    }
    // A narrow window narrows the toasts with it.
    m_window->resize(300, 480);
    QVERIFY(host->restingBox(toasts.at(1)).width() <= 300);
}

void TstToastConfetti::toastAndConfettiLetClicksThrough() {
    QSignalSpy clicks(m_button, &QPushButton::clicked);
    ToastHost* host = AppToast::hostOn(m_host);
    // A 20 ms entry puts the toast in place almost at once.
    host->setTiming({5000, 20});
    host->add(QStringLiteral("Over the button"));
    ConfettiOverlay::launch(m_host);
    const QRect box = host->restingBox(host->toasts().first());
    QVERIFY(box.intersects(m_button->geometry()));
    // The point lies on both the toast and the button; the click must still reach the button.
    click(box.intersected(m_button->geometry()).center());
    QCOMPARE(clicks.count(), 1);
    click(m_button->geometry().topLeft() + QPoint(5, 5));
    QCOMPARE(clicks.count(), 2);
}

// Over a task row the toast's own surface must show, not only its outline.
void TstToastConfetti::toastStandsOffATaskRow() {
    QPalette pal = m_window->palette();
    // The window is given the task-row surface colour, so the toast is judged against a row's
    // colour.
    pal.setColor(QPalette::Window, theme::raisedSurface);
    m_window->setPalette(pal);
    m_button->hide();
    ToastHost* host = AppToast::hostOn(m_host);
    // The toast stays a minute and enters in 1 ms, so it is fully present when the window is
    // grabbed.
    host->setTiming({60000, 1});
    host->add(QStringLiteral("Saved"));
    QTRY_COMPARE(host->toasts().first()->presence(), 1.0);
    const QImage image = m_window->grab().toImage();
    const QRect box = host->restingBox(host->toasts().first());
    // Inside the box between its outline and its text, and beside the box (beyond its shadow).
    const QColor fill = image.pixelColor(box.left() + 6, box.center().y());
    // Three shadow margins to the left and 30 px above the box clears both the toast and its
    // shadow.
    const QColor row = image.pixelColor(box.left() - 3 * ToastPill::shadowMargin(), box.top() - 30);
    QCOMPARE(row.rgb(), theme::raisedSurface.rgb());
    // contrastRatio comes from pixels.h; 1.15 is the least difference accepted between the toast's
    // fill and the row.
    QVERIFY2(contrastRatio(fill, row) >= 1.15, qPrintable(fill.name() + " on " + row.name()));
}

void TstToastConfetti::piecesTakeTheirValuesInDrawOrder() {
    // Feed a known sequence: each piece takes eight values, in the documented order.
    double next = 0;
    // Draw n returns n × 0.001, so any field can be traced back to the draw that produced it.
    const auto counting = [&next] {
        const double v = next;
        next = next + 0.001;
        return v;
    };
    const auto pieces = ConfettiOverlay::makePieces(counting);
    QCOMPARE(int(pieces.size()), 60);
    // 60 pieces × 8 draws each = 480 draws.
    QCOMPARE(next, 60 * 8 * 0.001);
    const ConfettiPiece& p = pieces.at(10);
    // Piece 10 begins at draw 80, so base is 0.080.
    const double base = 10 * 8 * 0.001;
    // The colour follows the piece index modulo 7 (10 % 7 = 3) and uses no draw.
    QCOMPARE(p.colour, 3);
    QCOMPARE(pieces.at(59).colour, 59 % 7);
    QCOMPARE(p.x, base);
    QCOMPARE(p.drift, (base + 0.001 - 0.5) * 240);
    // Draw base + 0.002 sets the size of the spin and draw base + 0.003, which is 0.083, sets its
    // sign. Worked through: −(0.082 × 2 + 1) = −1.164.
    QCOMPARE(p.spin, -((base + 0.002) * 2 + 1)); // the sign draw is below 0.5
    QCOMPARE(p.duration, (base + 0.004) * 1.6 + 1.6);
    QCOMPARE(p.delay, (base + 0.005) * 0.25);
    QCOMPARE(p.width, (base + 0.006) * 6 + 5);
    QCOMPARE(p.height, (base + 0.007) * 8 + 10);

    // Extremes of the generator stay inside the documented ranges.
    for (double v : {0.0, 0.999999}) {
        // Feeding the same value to every draw tests the lowest and highest values the generator
        // gives; 0.999999 stands for the top of the range [0, 1).
        const ConfettiPiece q = ConfettiOverlay::makePieces([v] { return v; }).front();
        QVERIFY(q.drift >= -120 && q.drift <= 120);
        QVERIFY(qAbs(q.spin) >= 1 && qAbs(q.spin) <= 3);
        QVERIFY(q.duration >= 1.6 && q.duration <= 3.2);
        QVERIFY(q.delay >= 0 && q.delay <= 0.25);
    }
}

void TstToastConfetti::motionAtChosenTimes_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<double>("angle");
    QTest::addColumn<double>("opacity");
    // Delay 0.2 s, fall 2 s, over 400 × 300: top = (300 × 1.05 + 16) p − 16 = 331 p − 16.
    QTest::newRow("before the delay") << 0.1 << false << QRectF() << 0.0 << 0.0;
    QTest::newRow("at the delay") << 0.2 << false << QRectF() << 0.0 << 0.0;
    // Progress is (0.7 − 0.2) / 2 = 0.25. That gives x 200 + 0.25 × 100 = 225, top 331 × 0.25 − 16
    // = 66.75, angle 2 turns × 2π × 0.25 = π, and opacity 1 − 0.5 × 0.25 = 0.875.
    QTest::newRow("a quarter") << 0.7 << true << QRectF(225, 66.75, 8, 12) << M_PI << 0.875;
    QTest::newRow("half way") << 1.2 << true << QRectF(250, 149.5, 8, 12) << 2 * M_PI << 0.75;
    QTest::newRow("landed") << 2.2 << true << QRectF(300, 315, 8, 12) << 4 * M_PI << 0.5;
    QTest::newRow("stays landed") << 3.5 << true << QRectF(300, 315, 8, 12) << 4 * M_PI << 0.5;
}

void TstToastConfetti::motionAtChosenTimes() {
    QFETCH(double, seconds);
    QFETCH(bool, visible);
    QFETCH(QRectF, rect);
    QFETCH(double, angle);
    QFETCH(double, opacity);
    const ConfettiPose pose = ConfettiOverlay::poseAt(piece(0.2, 2.0), seconds, QSizeF(400, 300));
    QCOMPARE(pose.visible, visible);
    if (!visible)
        return;
    QCOMPARE(pose.rect, rect);
    QCOMPARE(pose.angle, angle);
    QCOMPARE(pose.opacity, opacity);
}

void TstToastConfetti::nothingIsDrawnDuringTheDelay() {
    // Sixty identical pieces all waiting 0.25 s, so any paint at or before 0.25 s is an error.
    std::vector<ConfettiPiece> pieces(60, piece(0.25, 1.6));
    ConfettiOverlay overlay(nullptr, pieces, 60000);
    overlay.resize(400, 300);
    QImage image(overlay.size(), QImage::Format_ARGB32_Premultiplied);
    for (double t : {0.0, 0.1, 0.25}) {
        image.fill(Qt::transparent);
        QPainter p(&image);
        overlay.paintAt(p, t);
        p.end();
        QCOMPARE(paintedPixels(image), 0);
    }
    // Just after the delay the pieces show, straddling the top edge.
    image.fill(Qt::transparent);
    QPainter p(&image);
    // At 0.3 s progress is 0.05 / 1.6 ≈ 0.031 and top ≈ 331 × 0.031 − 16 ≈ −5.7, so a 12-high
    // piece shows partly inside the top edge.
    overlay.paintAt(p, 0.3);
    p.end();
    QVERIFY(paintedPixels(image) > 0);
}

void TstToastConfetti::everyPieceHasLeftByTheEnd() {
    // Random pieces, and the slowest possible one (3.2 s fall after a 0.25 s delay).
    auto pieces =
        ConfettiOverlay::makePieces([] { return QRandomGenerator::global()->generateDouble(); });
    pieces.push_back(piece(0.25, 3.2));
    const QSizeF area(800, 600);
    for (const ConfettiPiece& pc : pieces) {
        // 3.45 s is the 0.25 s delay plus the 3.2 s fall, the latest any piece can finish.
        const ConfettiPose pose = ConfettiOverlay::poseAt(pc, 3.45, area);
        QVERIFY(pose.visible);
        // The rotated rectangle lies wholly below the bottom edge.
        QTransform turn;
        // The piece is rotated about its own centre, so mapRect gives the bounding box of the
        // turned piece.
        turn.translate(pose.rect.center().x(), pose.rect.center().y());
        turn.rotateRadians(pose.angle);
        turn.translate(-pose.rect.center().x(), -pose.rect.center().y());
        // If the top of that box is below the area's height, every corner of the turned piece is
        // below the bottom edge.
        QVERIFY(turn.mapRect(pose.rect).top() > area.height());
    }
    ConfettiOverlay overlay(nullptr, pieces, 60000);
    overlay.resize(area.toSize());
    QImage image(overlay.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    overlay.paintAt(p, 3.45);
    p.end();
    // The same frame painted for real must leave every pixel untouched.
    QCOMPARE(paintedPixels(image), 0);
}

void TstToastConfetti::doneRunsOnceAfterTheAnimation() {
    int done = 0;
    double elapsedAtDone = -1;
    ConfettiOverlay* overlay = nullptr;
    // overlay is declared before it is assigned so the callback can read its elapsed time when
    // done runs.
    overlay = new ConfettiOverlay(
        [&] {
            ++done;
            elapsedAtDone = overlay->elapsedSeconds();
        },
        ConfettiOverlay::makePieces([] { return 0.5; }), 150, m_window);
    QCOMPARE(done, 0);
    QTRY_COMPARE(done, 1);
    // done fires at exactly motionSeconds of elapsed time.
    QCOMPARE(elapsedAtDone, ConfettiOverlay::motionSeconds);
    QVERIFY(overlay->isDone());
    // A further 50 ms shows done is not run again.
    QTest::qWait(50);
    QCOMPARE(done, 1);
}

void TstToastConfetti::launchedConfettiRemovesItsLayer() {
    int done = 0;
    auto* fast = new ConfettiOverlay(nullptr, ConfettiOverlay::makePieces([] { return 0.3; }), 150);
    // launch takes the prepared overlay and the done callback, and returns the layer holding the
    // overlay.
    const LayerHandle layer = ConfettiOverlay::launch(m_host, fast, [&done] { ++done; });
    auto* overlay = qobject_cast<ConfettiOverlay*>(layer.content());
    QVERIFY(overlay);
    QCOMPARE(overlay->pieces().size(), size_t(60));
    // The overlay is stretched over the whole window.
    QCOMPARE(overlay->geometry(), m_window->rect());
    QVERIFY(layer.isOpen());
    QTRY_COMPARE(done, 1);
    // Once done has run, the layer is closed.
    QVERIFY(!layer.isOpen());
}

// Not a check: renders toasts over task rows and every icon to a PNG in the build folder to
// look at.
void TstToastConfetti::renderPreview() {
    m_window->resize(640, 520);
    QPalette pal = m_window->palette();
    pal.setColor(QPalette::Window, theme::pageBackground);
    m_window->setPalette(pal);
    m_button->hide();
    // Rows like the task list's, for the toasts to float over.
    for (int i = 0; i < 3; ++i) {
        auto* row = new QLabel(QStringLiteral("A task in the list"), m_window);
        row->setStyleSheet(QStringLiteral("QLabel{background:%1;border:1px solid %2;"
                                          "border-radius:12px;padding:12px 16px;color:%3;}")
                               .arg(theme::raisedSurface.name(), theme::cardOutline.name(),
                                    theme::textPrimary.name()));
        row->setGeometry(40, 330 + i * 56, 560, 46);
        row->show();
    }
    ToastHost* host = AppToast::hostOn(m_host);
    // The toasts stay for the whole render.
    host->setTiming({60000, 1});
    host->add(QStringLiteral("Task saved"));
    host->add(QStringLiteral("That time has already passed today. Pick a later time, or set "
                             "the reminder for tomorrow instead."));
    host->add(QStringLiteral("已发送验证码 · 確認コードを送信しました"));
    // Waiting for the last toast to be fully present means all three are drawn at their final
    // look.
    QTRY_COMPARE(host->toasts().last()->presence(), 1.0);

    QImage image(m_window->size(), QImage::Format_ARGB32_Premultiplied);
    m_window->render(&image);
    QPainter p(&image);
    p.setFont(theme::uiFont(11));
    int x = 16;
    int y = 16;
    // Each icon is drawn twice, 32 px apart, with 8 px more between icons. A row wraps once x
    // passes 560, and rows are 36 px apart.
    for (const auto& icon : icons::allIcons) {
        for (const QColor& c : {theme::textMuted, theme::accentGreen}) {
            // Recoloured icons take each colour; the others keep their own colours, so both of
            // their copies look the same.
            if (icon.recoloured)
                StrokeIcon(icon.markup, 24, c).paint(p, QPointF(x, y));
            else
                p.drawPixmap(x, y, StrokeIcon::originalPixmap(icon.markup, 24));
            x += 32;
        }
        x += 8;
        if (x > 560) {
            x = 16;
            y += 36;
        }
    }
    p.end();
    // The image goes to the test build folder when Qt gives one, otherwise to the current folder.
    const QByteArray dir = qgetenv("QT_TESTCASE_BUILDDIR");
    const QString path =
        (dir.isEmpty() ? QStringLiteral(".") : QString::fromLocal8Bit(dir)) + "/kit_preview.png";
    QVERIFY(image.save(path));
    qInfo("preview: %s", qPrintable(path));
}

QTEST_MAIN(TstToastConfetti)
#include "tst_toast_confetti.moc"
