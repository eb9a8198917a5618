#include "home/ambient_background.h"

#include "theme/palette.h"

#include <QPaintEvent>
#include <QPainter>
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

qreal AmbientBackground::blurredDisc(qreal radius, qreal sigma, qreal distance) {
    // The disc convolved with the Gaussian, in polar form: the integral over the disc's rings
    // of (ρ/σ²)·exp(−(r² + ρ²)/2σ²)·I₀(rρ/σ²) dρ, by Simpson's rule.
    const qreal s2 = sigma * sigma;
    const auto ring = [&](qreal rho) {
        const qreal x = distance * rho / s2;
        // exp(−(r−ρ)²/2σ²) · I₀(x)·e^(−x) equals the term above and never overflows.
        return rho / s2 * std::exp(-(distance - rho) * (distance - rho) / (2 * s2)) *
               std::cyl_bessel_i(0.0, x) * std::exp(-x);
    };
    constexpr int kSteps = 64;
    const qreal h = radius / kSteps;
    qreal sum = ring(0) + ring(radius);
    for (int i = 1; i < kSteps; ++i)
        sum += (i % 2 ? 4 : 2) * ring(i * h);
    return std::clamp(sum * h / 3, 0.0, 1.0);
}

void AmbientBackground::render() {
    // The glows are gradients a hundred pixels wide: drawn at a quarter of the size and scaled
    // up smoothly they look the same, and the costly part (the gradients) takes a sixteenth.
    const qreal dpr = devicePixelRatioF();
    const QSize full = (QSizeF(size()) * dpr).toSize();
    const QSize small((full.width() + kShrink - 1) / kShrink,
                      (full.height() + kShrink - 1) / kShrink);
    QImage glows(small, QImage::Format_RGB32);
    glows.fill(theme::pageBackground);
    {
        QPainter p(&glows);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr / kShrink, dpr / kShrink);
        paintOrb(p, blueOrb(), theme::accentBlue);
        paintOrb(p, violetOrb(), theme::accentViolet);
    }
    // Scrolling repaints the whole body, so each frame must be a plain copy: the glows are
    // scaled up once per size into a picture of the body's size.
    QImage backdrop(full, QImage::Format_RGB32);
    {
        QPainter p(&backdrop);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(0, 0, full.width(), full.height()), glows,
                    QRectF(0, 0, full.width() / qreal(kShrink), full.height() / qreal(kShrink)));
    }
    m_cache = QPixmap::fromImage(std::move(backdrop));
    m_cache.setDevicePixelRatio(dpr);
}

void AmbientBackground::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_cache = QPixmap();
}

void AmbientBackground::paintEvent(QPaintEvent* event) {
    if (m_cache.isNull() || m_cache.deviceIndependentSize().toSize() != size())
        render();
    QPainter p(this);
    p.drawPixmap(event->rect(), m_cache,
                 QRectF(QPointF(event->rect().topLeft()) * m_cache.devicePixelRatio(),
                        QSizeF(event->rect().size()) * m_cache.devicePixelRatio()));
}

} // namespace plodwise
