// The home screen's glows are scaled up from a quarter-size picture at every paint; what shows
// must be what the painter's smooth scale of that picture showed, at any size, device pixel
// ratio and exposed part.

#include "home/ambient_background.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QTest>
#include <algorithm>
#include <cstdlib>

using namespace plodwise;

namespace {

// The body at a device pixel ratio the test sets, showing either its own glows or noise in
// their place: next to the glows' gentle slopes a sample a fraction of a pixel off, or a
// wrong pixel at an edge, changes little; next to noise it changes a lot.
class Probe : public AmbientBackground {
public:
    qreal ratio = 1;
    bool noise = false;
    mutable QImage glows; // the small picture the body asked for last

protected:
    int metric(PaintDeviceMetric metric) const override {
        if (metric == PdmDevicePixelRatioScaled)
            return qRound(ratio * devicePixelRatioFScale());
        if (metric == PdmDevicePixelRatio)
            return qCeil(ratio);
        return AmbientBackground::metric(metric);
    }

    QImage paintGlows(QSize pixels, qreal dpr) const override {
        glows = AmbientBackground::paintGlows(pixels, dpr);
        if (noise) {
            QRandomGenerator random(pixels.width() * 7919 + pixels.height());
            for (int y = 0; y < glows.height(); ++y)
                for (int x = 0; x < glows.width(); ++x)
                    glows.setPixel(x, y, 0xff000000 | random.generate());
        }
        return glows;
    }
};

// What the body showed before: the small picture scaled up once to the full size by the
// painter, and the exposed part copied from that as a grab of it paints.
QImage formerPicture(const QImage& small, QSize pixels, qreal dpr, QRect exposed, QSize grabbed) {
    QImage full(pixels, QImage::Format_RGB32);
    {
        QPainter p(&full);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(QPointF(0, 0), QSizeF(pixels)), small,
                    QRectF(0, 0, pixels.width() / 4.0, pixels.height() / 4.0));
    }
    QPixmap cache = QPixmap::fromImage(full);
    cache.setDevicePixelRatio(dpr);
    QPixmap shown(grabbed);
    shown.setDevicePixelRatio(dpr);
    shown.fill(Qt::magenta);
    QPainter p(&shown);
    p.translate(-exposed.topLeft());
    p.drawPixmap(exposed, cache,
                 QRectF(QPointF(exposed.topLeft()) * dpr, QSizeF(exposed.size()) * dpr));
    p.end();
    return shown.toImage().convertToFormat(QImage::Format_RGB32);
}

// The largest difference of one channel between two pictures of one size, and where.
int largestDifference(const QImage& a, const QImage& b, QPoint* where) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
            if (d > largest) {
                largest = d;
                *where = QPoint(x, y);
            }
        }
    }
    return largest;
}

} // namespace

class TstAmbientBackground : public QObject {
    Q_OBJECT

private slots:
    void showsTheSmoothScaleOfTheSmallPicture_data();
    void showsTheSmoothScaleOfTheSmallPicture();
};

void TstAmbientBackground::showsTheSmoothScaleOfTheSmallPicture_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qreal>("dpr");
    QTest::addColumn<QRect>("exposed"); // a null rectangle for the whole body
    QTest::addColumn<bool>("noise");

    QTest::newRow("the home body's glows") << QSize(1120, 730) << 1.0 << QRect() << false;
    QTest::newRow("the glows at 1.25, a strip")
        << QSize(1120, 730) << 1.25 << QRect(0, 333, 1120, 57) << false;
    QTest::newRow("whole, divisible by four") << QSize(120, 64) << 1.0 << QRect() << true;
    // Only sizes one short of a multiple of four reach past the last column and row.
    QTest::newRow("whole, odd size") << QSize(103, 59) << 1.0 << QRect() << true;
    QTest::newRow("whole, odd size, no edge reached") << QSize(101, 57) << 1.0 << QRect() << true;
    QTest::newRow("strip at odd offsets") << QSize(103, 59) << 1.0 << QRect(3, 17, 95, 9) << true;
    QTest::newRow("bottom-right corner") << QSize(103, 59) << 1.0 << QRect(99, 53, 4, 6) << true;
    QTest::newRow("one pixel") << QSize(1, 1) << 1.0 << QRect() << true;
    QTest::newRow("at 2, whole") << QSize(63, 41) << 2.0 << QRect() << true;
    QTest::newRow("at 2, strip") << QSize(63, 41) << 2.0 << QRect(5, 11, 57, 7) << true;
    QTest::newRow("at 1.25, whole") << QSize(101, 57) << 1.25 << QRect() << true;
    QTest::newRow("at 1.25, strip") << QSize(101, 57) << 1.25 << QRect(3, 9, 77, 11) << true;
    QTest::newRow("at 1.5, strip") << QSize(101, 57) << 1.5 << QRect(7, 5, 30, 8) << true;
}

void TstAmbientBackground::showsTheSmoothScaleOfTheSmallPicture() {
    QFETCH(QSize, size);
    QFETCH(qreal, dpr);
    QFETCH(QRect, exposed);
    QFETCH(bool, noise);

    Probe body;
    body.noise = noise;
    body.resize(size);
    // Shown at another ratio first, as on another screen: the change of ratio alone must
    // redraw the glows. (A grab of a hidden widget resizes it, which would redraw them anyway.)
    body.ratio = dpr == 1 ? 2 : 1;
    body.show();
    QVERIFY(QTest::qWaitForWindowExposed(&body));
    body.grab();
    body.ratio = dpr;

    if (exposed.isNull())
        exposed = body.rect();
    const QImage shown = body.grab(exposed).toImage().convertToFormat(QImage::Format_RGB32);
    const QSize pixels = (QSizeF(size) * dpr).toSize();
    QCOMPARE(body.glows.size(), QSize((pixels.width() + 3) / 4, (pixels.height() + 3) / 4));
    const QImage former = formerPicture(body.glows, pixels, dpr, exposed, shown.size());

    QPoint where;
    const int largest = largestDifference(shown, former, &where);
    qInfo("largest difference %d", largest);
    QVERIFY2(largest <= 1,
             qPrintable(
                 QStringLiteral("%1 levels at %2,%3").arg(largest).arg(where.x()).arg(where.y())));
}

QTEST_MAIN(TstAmbientBackground)
#include "tst_ambient_background.moc"
