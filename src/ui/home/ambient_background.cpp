#include "home/ambient_background.h"

#include "theme/palette.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace plodwise {
namespace {

constexpr qreal kSigma = 90;
// The glows are drawn this many times smaller than shown.
constexpr int kShrink = 4;
constexpr qreal kOpacity = 0.22;
constexpr qreal kBlueSize = 460;
constexpr qreal kVioletSize = 540;
// How far the orbs' boxes reach beyond the body's corners.
constexpr QPointF kBlueOverhang(120, 140);
constexpr QPointF kVioletOverhang(200, 200);

// A blurred disc as a radial gradient: its fall-off sampled out to three sigmas past the
// edge, where less than a percent of it is left.
void paintOrb(QPainter& p, const QRectF& box, QColor colour) {
    const qreal radius = box.width() / 2;
    const qreal reach = radius + 3 * kSigma;
    QRadialGradient g(box.center(), reach);
    constexpr int kStops = 48;
    for (int i = 0; i <= kStops; ++i) {
        const qreal at = qreal(i) / kStops;
        colour.setAlphaF(
            float(kOpacity * AmbientBackground::blurredDisc(radius, kSigma, at * reach)));
        g.setColorAt(at, colour);
    }
    p.fillRect(QRectF(box.center() - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach)), g);
}

// The strip the scaled-up glows pass through on their way to the screen.
constexpr int kStripBytes = 64 * 1024;

// Each pixel of the small picture becomes four in a row (and four rows). Pixel x of the large
// picture is sampled at (x + 0.5) / 4 − 0.5 of the small one, between columns c and c + 1,
// with these weights of c + 1 out of 256 for x % 4 = 0 … 3: 5/8, 7/8, 1/8 and 3/8, each less
// one, as Qt's smooth scale (which drew these pictures before) nudges its sample points back
// by 1/65536 of a pixel and rounds down.
static_assert(kShrink == 4, "the sampling below is written for a scale of four");
constexpr quint32 kWeight[kShrink] = {159, 223, 31, 95};

// Column c of the small picture for the left neighbour of pixel x.
constexpr int leftSource(int x) {
    return (x >> 2) - ((x & 3) < 2 ? 1 : 0);
}

// A pixel with each channel in its own 16 bits (blue, red, green, alpha from the low end), so
// one 64-bit multiplication weighs all four without one carrying into the next.
inline quint64 spread(quint32 pixel) {
    return (pixel & 0x00ff00ffu) | quint64((pixel >> 8) & 0x00ff00ffu) << 32;
}

inline quint32 pack(quint64 channels) {
    return quint32(channels & 0x00ff00ffu) | quint32((channels >> 24) & 0xff00ff00u);
}

// a·(256 − w) + b·w over 256, rounded down, channel by channel.
inline quint64 mix(quint64 a, quint64 b, quint32 w) {
    return ((a * (256 - w) + b * w) >> 8) & 0x00ff00ff00ff00ffull;
}

// Row y, columns x0 … x1 − 1, of the picture four times the size of `small`, into `out`.
// `blend` has room for a row of `small` and one more column at each end.
void scaleUpRow(const QImage& small, int y, int x0, int x1, quint64* blend, quint32* out) {
    const int w = small.width();
    const int h = small.height();
    const int top = leftSource(y);
    const quint32 down = kWeight[y & 3];
    const auto* above =
        reinterpret_cast<const quint32*>(small.constScanLine(std::clamp(top, 0, h - 1)));
    const auto* below =
        reinterpret_cast<const quint32*>(small.constScanLine(std::clamp(top + 1, 0, h - 1)));

    // The two rows blended once for the columns this stretch reads; col[-1] and col[w] repeat
    // the edge columns, as the painter clamped at the picture's edges.
    quint64* col = blend + 1;
    const int first = leftSource(x0);
    const int last = leftSource(x1 - 1) + 1;
    for (int c = std::max(first, 0); c <= std::min(last, w - 1); ++c)
        col[c] = mix(spread(above[c]), spread(below[c]), down);
    if (first < 0)
        col[-1] = col[0];
    if (last >= w)
        col[w] = col[w - 1];

    const auto one = [&](int x) {
        const int c = leftSource(x);
        return pack(mix(col[c], col[c + 1], kWeight[x & 3]));
    };
    int x = x0;
    for (; x < x1 && (x & 3) != 0; ++x)
        *out++ = one(x);
    for (; x + 4 <= x1; x += 4, out += 4) {
        const int c = x >> 2;
        out[0] = pack(mix(col[c - 1], col[c], kWeight[0]));
        out[1] = pack(mix(col[c - 1], col[c], kWeight[1]));
        out[2] = pack(mix(col[c], col[c + 1], kWeight[2]));
        out[3] = pack(mix(col[c], col[c + 1], kWeight[3]));
    }
    for (; x < x1; ++x)
        *out++ = one(x);
}

} // namespace

AmbientBackground::AmbientBackground(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QRectF AmbientBackground::blueOrb() const {
    return QRectF(-kBlueOverhang, QSizeF(kBlueSize, kBlueSize));
}

QRectF AmbientBackground::violetOrb() const {
    const QPointF end = QPointF(width(), height()) + kVioletOverhang;
    return QRectF(end - QPointF(kVioletSize, kVioletSize), end);
}

namespace {

// I₀(x)·e^(−x) for x ≥ 0, from the polynomial approximations of Abramowitz and Stegun (9.8.1,
// 9.8.2), within 5·10⁻⁷ of it relatively: far below a colour level, and some fifty times cheaper than
// std::cyl_bessel_i, which the gradients' thousands of samples made a part of the first frame.
qreal scaledBesselI0(qreal x) {
    if (x < 3.75) {
        const qreal t = (x / 3.75) * (x / 3.75);
        return (1 +
                t * (3.5156229 +
                     t * (3.0899424 +
                          t * (1.2067492 + t * (0.2659732 + t * (0.0360768 + t * 0.0045813)))))) *
               std::exp(-x);
    }
    const qreal t = 3.75 / x;
    return (0.39894228 +
            t * (0.01328592 +
                 t * (0.00225319 +
                      t * (-0.00157565 +
                           t * (0.00916281 +
                                t * (-0.02057706 +
                                     t * (0.02635537 + t * (-0.01647633 + t * 0.00392377)))))))) /
           std::sqrt(x);
}

} // namespace

qreal AmbientBackground::blurredDisc(qreal radius, qreal sigma, qreal distance) {
    // The disc convolved with the Gaussian, in polar form: the integral over the disc's rings
    // of (ρ/σ²)·exp(−(r² + ρ²)/2σ²)·I₀(rρ/σ²) dρ, by Simpson's rule.
    const qreal s2 = sigma * sigma;
    const auto ring = [&](qreal rho) {
        const qreal x = distance * rho / s2;
        // exp(−(r−ρ)²/2σ²) · I₀(x)·e^(−x) equals the term above and never overflows.
        return rho / s2 * std::exp(-(distance - rho) * (distance - rho) / (2 * s2)) *
               scaledBesselI0(x);
    };
    constexpr int kSteps = 64;
    const qreal h = radius / kSteps;
    qreal sum = ring(0) + ring(radius);
    for (int i = 1; i < kSteps; ++i)
        sum += (i % 2 ? 4 : 2) * ring(i * h);
    return std::clamp(sum * h / 3, 0.0, 1.0);
}

QImage AmbientBackground::paintGlows(QSize pixels, qreal dpr) const {
    // The glows are gradients a hundred pixels wide: drawn at a quarter of the size and scaled
    // up smoothly they look the same, and the costly part (the gradients) takes a sixteenth.
    const QSize small((pixels.width() + kShrink - 1) / kShrink,
                      (pixels.height() + kShrink - 1) / kShrink);
    QImage glows(small, QImage::Format_RGB32);
    glows.fill(theme::pageBackground);
    QPainter p(&glows);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(dpr / kShrink, dpr / kShrink);
    paintOrb(p, blueOrb(), theme::accentBlue);
    paintOrb(p, violetOrb(), theme::accentViolet);
    return glows;
}

void AmbientBackground::render() {
    m_dpr = devicePixelRatioF();
    m_size = size();
    m_pixels = (QSizeF(m_size) * m_dpr).toSize();
    if (m_pixels.isEmpty()) {
        m_glows = QImage();
        return;
    }
    m_glows = paintGlows(m_pixels, m_dpr).convertToFormat(QImage::Format_RGB32);
    Q_ASSERT(m_glows.size() == QSize((m_pixels.width() + kShrink - 1) / kShrink,
                                     (m_pixels.height() + kShrink - 1) / kShrink));
    m_blend.assign(size_t(m_glows.width()) + 2, 0);
    if (m_strip.width() != m_pixels.width()) {
        const int rows = std::max(1, kStripBytes / (m_pixels.width() * 4));
        m_strip = QImage(m_pixels.width(), rows, QImage::Format_RGB32);
    }
}

void AmbientBackground::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_glows = QImage();
}

void AmbientBackground::paintEvent(QPaintEvent* event) {
    // Scrolling repaints the whole body on every step, so this stays cheap: integer blends
    // of the small picture into a strip of a few rows, then one copy per strip.
    const qreal dpr = devicePixelRatioF();
    if (m_glows.isNull() || m_dpr != dpr || m_size != size())
        render();
    if (m_glows.isNull())
        return;
    QPainter p(this);
    const QRect bounds(QPoint(0, 0), m_pixels);
    for (const QRect& exposed : event->region()) {
        const QRect area =
            QRectF(QPointF(exposed.topLeft()) * dpr, QSizeF(exposed.size()) * dpr).toAlignedRect() &
            bounds;
        const int x0 = area.left();
        const int x1 = area.right() + 1;
        for (int y = area.top(); y <= area.bottom(); y += m_strip.height()) {
            const int rows = std::min(m_strip.height(), area.bottom() + 1 - y);
            uchar* bits = m_strip.bits();
            for (int i = 0; i < rows; ++i)
                scaleUpRow(m_glows, y + i, x0, x1, m_blend.data(),
                           reinterpret_cast<quint32*>(bits + i * m_strip.bytesPerLine()));
            // Device pixel for device pixel, placed as the full-size picture was.
            p.drawImage(QRectF(x0 / dpr, y / dpr, (x1 - x0) / dpr, rows / dpr), m_strip,
                        QRectF(0, 0, x1 - x0, rows));
        }
    }
}

} // namespace plodwise
