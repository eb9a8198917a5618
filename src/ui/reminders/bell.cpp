/*
 * Draws a task row's reminder bell and drives its shake. setState stores the active flag and
 * label, and starts or stops a looping animation whose progress shakeAngleAt turns into an angle
 * by walking weighted, eased segments. paintEvent rotates the icon by that angle about a pivot
 * near its top. An active bell draws a blurred copy of its icon behind it as a glow, rendered once
 * per device pixel ratio and kept in a static cache. A click emits tapped with windowRect: the
 * button box, plus any time label, in window coordinates.
 */
#include "reminders/bell.h"

#include "theme/app_theme.h"
#include "theme/icons.h"
#include "theme/palette.h"
#include "theme/stroke_icon.h"

#include <QEasingCurve>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace plodwise {
namespace {

// Colours at rest and at full hover for each state; paintEvent mixes between them by hover
// progress.
constexpr QColor kActive = theme::amber;
constexpr QColor kActiveHot = theme::detail::hex(0xFCD34D);
constexpr QColor kActiveHotFill = theme::detail::hex(0xFBBF24, 31);
constexpr QColor kIdle = theme::textMuted;
constexpr QColor kIdleHot = theme::accentBluePale;
constexpr QColor kIdleHotFill = theme::selectedFill;
// The glow behind an active bell: its icon blurred, at this opacity.
constexpr qreal kGlowOpacity = 0.45;
constexpr int kGlowRadius = 4; // about twice the blur's sigma of 2
// Where the bell turns about, as a share of the icon's half height above its centre.
constexpr qreal kPivot = 0.64;

// One eased swing between two angles in radians; weight is its share of the cycle against the sum
// of all weights.
struct Segment {
    qreal from;
    qreal to;
    int weight;
};
// One shake: the bell swings ever less and comes to rest.
constexpr Segment kShake[] = {{0, 0.279, 10},      {0.279, -0.244, 12}, {-0.244, 0.192, 12},
                              {0.192, -0.14, 12},  {-0.14, 0.087, 12},  {0.087, -0.052, 12},
                              {-0.052, 0.017, 12}, {0.017, 0, 18}};

// A box blur run twice over the alpha of a small image: close enough to a Gaussian here.
QImage blurred(const QImage& source, int radius) {
    QImage img = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = img.width();
    const int h = img.height();
    // Pass 0 averages along rows and pass 1 along columns, each over 2 * radius + 1 pixels; the
    // second pass reads the first pass's output.
    for (int pass = 0; pass < 2; ++pass) {
        QImage out(img.size(), img.format());
        out.fill(Qt::transparent);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                int a = 0, r = 0, g = 0, b = 0;
                for (int d = -radius; d <= radius; ++d) {
                    const int xx = pass == 0 ? x + d : x;
                    const int yy = pass == 0 ? y : y + d;
                    if (xx < 0 || yy < 0 || xx >= w || yy >= h)
                        continue;
                    const QRgb p = img.pixel(xx, yy);
                    a += qAlpha(p);
                    r += qRed(p);
                    g += qGreen(p);
                    b += qBlue(p);
                }
                // With radius 4, n is 9: a pixel at the left edge sums only 5 samples but still
                // divides by 9, so the glow fades towards the edges.
                const int n = radius * 2 + 1; // transparent beyond the edge
                out.setPixel(x, y, qRgba(r / n, g / n, b / n, a / n));
            }
        }
        img = out;
    }
    return img;
}

} // namespace

Bell::Bell(QWidget* parent)
    : HoverButton(parent) {
    // The button plus side room wide and down to the label's bottom tall, which makes the widget
    // 38 by 37.
    setFixedSize(kWidth, kHeight);
    m_shake.setDuration(kShakeDuration);
    m_shake.setStartValue(0.0);
    m_shake.setEndValue(1.0);
    // Loops until setState stops it when ringing ends.
    m_shake.setLoopCount(-1);
    connect(&m_shake, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_angle = shakeAngleAt(v.toReal());
        update();
    });
    // The rectangle is taken at the moment of the click and is empty if the bell is not visible.
    connect(this, &QAbstractButton::clicked, this, [this] { emit tapped(windowRect()); });
}

qreal Bell::shakeAngleAt(qreal progress) {
    // The weights sum to 100, so progress maps to a position from 0 to 100 along the segments.
    int total = 0;
    for (const Segment& s : kShake)
        total += s.weight;
    qreal at = std::clamp<qreal>(progress, 0, 1) * total;
    static const QEasingCurve inOut(QEasingCurve::InOutSine);
    // Subtracts each weight until the position falls inside a segment. For example, progress 0.15
    // gives 15, which is past the first segment (10) and 5 of 12 into the second, eased from 0.279
    // towards -0.244.
    for (const Segment& s : kShake) {
        if (at <= s.weight)
            return s.from + (s.to - s.from) * inOut.valueForProgress(at / s.weight);
        at -= s.weight;
    }
    // Reached only if rounding runs past the last segment; the bell is then at rest.
    return 0;
}

void Bell::setState(bool active, bool ringing, const QString& label) {
    // An unchanged state neither touches the animation nor repaints.
    if (active == m_active && ringing == m_ringing && label == m_label)
        return;
    m_active = active;
    m_label = label;
    // Only a change in ringing touches the animation, so repeated calls with ringing true do not
    // restart a shake mid-swing.
    if (ringing != m_ringing) {
        m_ringing = ringing;
        if (ringing && !isShaking()) {
            m_shake.start();
        } else if (!ringing && isShaking()) {
            m_shake.stop();
            // Reset so that a bell which stops ringing is drawn upright, not frozen mid-swing.
            m_angle = 0;
        }
    }
    update();
}

QRect Bell::windowRect() const {
    // Before the bell is shown in a window there is nothing to map, so callers get an empty
    // rectangle.
    if (!testAttribute(Qt::WA_WState_Visible) || !window())
        return {};
    QRect drawn = bodyRect().toRect();
    // A popover placed against the bell must not cover the time under it.
    if (!m_label.isEmpty())
        drawn |= QRect(0, kLabelTop, width(), kLabelHeight);
    // Only the top-left corner is mapped; the size carries over unchanged.
    return QRect(mapTo(window(), drawn.topLeft()), drawn.size());
}

QRectF Bell::bodyRect() const {
    // Inset by the side room from the left and flush with the top; the label hangs below it from
    // kLabelTop.
    return QRectF(kSideRoom, 0, kButtonSize, kButtonSize);
}

QPixmap Bell::glow(qreal dpr) const {
    // Keyed by the ratio in hundredths (1.5 becomes 150) and shared by every bell, because the
    // glow depends only on that ratio.
    static QHash<int, QPixmap> cache;
    const int key = int(dpr * 100);
    const auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    // The canvas pads the icon by twice the blur radius on each side so the blur has room to
    // spread. At ratio 1, that is 16 + 2 * 8 = 32 px square.
    const int pad = kGlowRadius * 2;
    const int side = int(std::ceil((kIconSize + 2 * pad) * dpr));
    QImage canvas(side, side, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter p(&canvas);
        const QImage icon = StrokeIcon::render(icons::bellRinging, kIconSize, kActive, dpr);
        p.drawImage(QPointF(pad * dpr, pad * dpr), icon);
    }
    // The blur radius is scaled to device pixels, and the pixmap carries the ratio so it paints at
    // its logical size.
    QPixmap out = QPixmap::fromImage(blurred(canvas, int(std::round(kGlowRadius * dpr))));
    out.setDevicePixelRatio(dpr);
    cache.insert(key, out);
    return out;
}

void Bell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(inheritedOpacity(this));
    const qreal hot = hoverProgress();
    const QRectF body = bodyRect();
    // The hover fill fades in from transparent with hover progress and is skipped while it is
    // fully transparent.
    const QColor fill = mixColour(Qt::transparent, m_active ? kActiveHotFill : kIdleHotFill, hot);
    if (fill.alpha() > 0) {
        QPainterPath path;
        path.addRoundedRect(body, bodyRadius(), bodyRadius());
        p.fillPath(path, fill);
    }
    const QPointF iconAt(body.center().x() - kIconSize / 2.0, body.center().y() - kIconSize / 2.0);
    p.save();
    // The rotation covers the glow and the icon alike; save and restore keep the label and the
    // focus ring upright.
    if (m_angle != 0) {
        // Turns about a point near the top of the bell.
        const QPointF pivot(body.center().x(), body.center().y() - kPivot * kIconSize / 2.0);
        p.translate(pivot);
        p.rotate(qRadiansToDegrees(m_angle));
        p.translate(-pivot);
    }
    if (m_active) {
        // The glow pixmap is larger by pad on each side, so it is moved up and left by pad to sit
        // centred on the icon.
        const qreal pad = kGlowRadius * 2;
        const qreal opacity = p.opacity();
        // The glow is dimmed relative to whatever opacity is already set, and that opacity is then
        // restored for the icon.
        p.setOpacity(opacity * kGlowOpacity);
        p.drawPixmap(iconAt - QPointF(pad, pad), glow(devicePixelRatioF()));
        p.setOpacity(opacity);
        StrokeIcon(icons::bellRinging, kIconSize, mixColour(kActive, kActiveHot, hot))
            .paint(p, iconAt);
    } else {
        StrokeIcon(icons::bellOff, kIconSize, mixColour(kIdle, kIdleHot, hot)).paint(p, iconAt);
    }
    p.restore();
    if (!m_label.isEmpty()) {
        p.setFont(theme::uiFont(9, QFont::Bold));
        p.setPen(kActive);
        p.drawText(QRectF(0, kLabelTop, width(), kLabelHeight), Qt::AlignHCenter | Qt::AlignTop,
                   m_label);
    }
    // Painted last, so the ring sits above everything else.
    paintFocusRing(p);
}

} // namespace plodwise
