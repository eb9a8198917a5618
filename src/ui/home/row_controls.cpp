/*
 * Paints the three kinds of task-row buttons over HoverButton, each blending its colours by the
 * hover progress it reports. RowIconButton and CheckBox drive a 0-to-1 value with a
 * QVariantAnimation; each step stores the value and repaints. The icon is rotated by that value,
 * and the check box's glow, fill, border and tick follow it. ActionPill draws itself into an image
 * that is kept until any part of its Look changes.
 */
#include "home/row_controls.h"

#include "home/row_style.h"
#include "theme/app_theme.h"
#include "theme/icon_cache.h"

#include <QPainter>
#include <QPainterPath>

namespace plodwise {

namespace rs = rowstyle;

// Bold with absolute letter spacing; the row layout measures pill slots with this same font, so
// the widths agree with the drawn pills.
QFont pillFont() {
    QFont f = theme::uiFont(rs::pillFontSize, QFont::Bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, rs::pillLetterSpacing);
    return f;
}

// --- RowIconButton ----------------------------------------------------------------------

RowIconButton::RowIconButton(Style style, QWidget* parent)
    : HoverButton(parent)
    , m_style(std::move(style)) {
    setFixedSize(rs::buttonSize, rs::buttonSize);
    m_turnAnimation.setDuration(rs::chevronTurnDuration);
    m_turnAnimation.setEasingCurve(QEasingCurve::InOutCubic);
    connect(&m_turnAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_turn = v.toReal();
        update();
    });
}

void RowIconButton::setActive(bool active) {
    if (active == m_active)
        return;
    m_active = active;
    update();
}

void RowIconButton::setTurned(bool turned, bool animated) {
    // Returns when the target is already set and the call is animated or nothing runs; an
    // unanimated call during a run still stops it and jumps to the end.
    if (turned == m_turned && (animated || m_turnAnimation.state() != QAbstractAnimation::Running))
        return;
    m_turned = turned;
    m_turnAnimation.stop();
    if (!animated) {
        m_turn = turned ? 1 : 0;
        update();
        return;
    }
    // The run starts from the current angle, so reversing midway goes back from there: at 0.4,
    // turning back runs 0.4 to 0.
    m_turnAnimation.setStartValue(m_turn);
    m_turnAnimation.setEndValue(turned ? 1.0 : 0.0);
    m_turnAnimation.start();
}

void RowIconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(inheritedOpacity(this));
    const qreal hot = hoverProgress();
    if (hot > 0) {
        QPainterPath path;
        path.addRoundedRect(bodyRect(), bodyRadius(), bodyRadius());
        p.fillPath(path, mixColour(Qt::transparent, m_style.fillHot, hot));
    }
    const qreal lit = m_active ? 1.0 : hot;
    const int s = m_style.iconSize;
    const QPointF centre = bodyRect().center();
    // Rotation is about the body's centre, by 180 degrees times the turn; at 0.5 the icon lies
    // sideways.
    if (m_turn > 0) {
        p.translate(centre);
        p.rotate(180 * m_turn);
        p.translate(-centre);
    }
    const QPointF at(std::round(centre.x() - s / 2.0), std::round(centre.y() - s / 2.0));
    IconCache::paint(p, m_style.icon, s, mixColour(m_style.icon0, m_style.iconHot, lit), at);
    // Undone before the focus ring so the ring is not rotated.
    p.resetTransform();
    paintFocusRing(p);
}

// --- CheckBox ---------------------------------------------------------------------------

CheckBox::CheckBox(QWidget* parent)
    : HoverButton(parent) {
    setFixedSize(rs::boxSize, rs::boxSize);
    setCheckable(true);
    m_tickAnimation.setDuration(rs::fadeDuration);
    m_tickAnimation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_tickAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_tick = v.toReal();
        update();
    });
}

void CheckBox::setTicked(bool ticked, bool animated) {
    // The checked state is set on every call, before the early return, so even a repeated call
    // keeps it in step.
    setChecked(ticked);
    if (ticked == m_ticked)
        return;
    m_ticked = ticked;
    m_tickAnimation.stop();
    if (!animated) {
        m_tick = ticked ? 1 : 0;
        update();
        return;
    }
    m_tickAnimation.setStartValue(m_tick);
    m_tickAnimation.setEndValue(ticked ? 1.0 : 0.0);
    m_tickAnimation.start();
}

qreal CheckBox::bodyRadius() const {
    return rs::boxRadius;
}

void CheckBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(inheritedOpacity(this));
    // Hover fades out as the tick comes in: full hover at tick 0.5 gives 0.5.
    const qreal hot = hoverProgress() * (1 - m_tick);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath path;
    // Inset 1 px with a radius 1 smaller, so the box follows the ring drawn at the half-pixel
    // inset.
    path.addRoundedRect(box, rs::boxRadius - 1, rs::boxRadius - 1);
    if (m_tick > 0) {
        // A soft green glow around a ticked box.
        const qreal opacity = p.opacity();
        // The current opacity, already carrying the row's, is scaled by the tick for the glow and
        // then put back.
        p.setOpacity(opacity * m_tick);
        p.setPen(QPen(rs::boxGlow, 3));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), rs::boxRadius,
                          rs::boxRadius);
        p.setOpacity(opacity);
    } else if (hot > 0) {
        p.setPen(QPen(mixColour(Qt::transparent, rs::boxHotRing, hot), 3));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), rs::boxRadius,
                          rs::boxRadius);
    }
    // Each gradient stop first blends the plain fill toward its hover fill, then toward the ticked
    // colour by the tick.
    QLinearGradient ticked(box.topLeft(), box.bottomRight());
    ticked.setColorAt(
        0, mixColour(mixColour(rs::boxFill, rs::boxHotFill, hot), rs::boxTickedFrom, m_tick));
    ticked.setColorAt(
        1, mixColour(mixColour(rs::boxFill, rs::boxHotFill, hot), rs::boxTickedTo, m_tick));
    p.fillPath(path, ticked);
    const QColor border =
        mixColour(mixColour(rs::boxBorderColour, rs::boxHotBorder, hot), rs::boxTickedTo, m_tick);
    p.setPen(QPen(border, rs::boxBorder));
    p.drawPath(path);
    if (m_tick > 0) {
        // The mark grows from boxMarkStartScale to full size: with a start of 0.6, tick 0.5 gives
        // 0.8.
        const qreal scale = rs::boxMarkStartScale + (1 - rs::boxMarkStartScale) * m_tick;
        const int s = 14;
        p.save();
        p.translate(box.center());
        p.scale(scale, scale);
        p.setOpacity(p.opacity() * m_tick);
        // Drawn centred on the origin after the move to the box centre, so scaling grows it about
        // that centre.
        IconCache::paint(p, icons::Id::check, s, Qt::white, QPointF(-s / 2.0, -s / 2.0));
        p.restore();
    }
    paintFocusRing(p);
}

// --- ActionPill -------------------------------------------------------------------------

ActionPill::ActionPill(bool primary, QWidget* parent)
    : HoverButton(parent)
    , m_primary(primary) {
    setFont(pillFont());
}

void ActionPill::setLabel(const QString& label) {
    if (label == text())
        return;
    setText(label);
    setAccessibleName(label);
    setFont(pillFont());
    setFixedSize(sizeHint());
}

QSize ActionPill::sizeHint() const {
    // Measured on the upper-case text that is actually drawn, plus padding at each end.
    return {QFontMetrics(font()).horizontalAdvance(text().toUpper()) + 2 * rs::pillPadding,
            rs::pillHeight};
}

void ActionPill::paintEvent(QPaintEvent*) {
    const Look look{size(), devicePixelRatioF(), inheritedOpacity(this), hoverProgress(), text(),
                    font()};
    // Any change of size, pixel ratio, opacity, hover progress, text or font redraws the image, so
    // every hover animation step renders anew.
    if (m_picture.isNull() || !(look == m_look)) {
        m_look = look;
        render();
    }
    QPainter p(this);
    p.drawImage(QPointF(0, 0), m_picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(look.opacity);
    paintFocusRing(p);
}

void ActionPill::render() {
    // Laid out and drawn once per look: a scroll step repaints every pill in sight.
    m_picture = QImage((QSizeF(size()) * m_look.dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    m_picture.setDevicePixelRatio(m_look.dpr);
    m_picture.fill(Qt::transparent);
    QPainter p(&m_picture);
    p.setRenderHint(QPainter::Antialiasing);
    // Opacity is baked into the image, so paintEvent draws it plainly and applies opacity only to
    // the focus ring.
    p.setOpacity(m_look.opacity);
    const qreal hot = m_look.hot;
    const QColor textHot = m_primary ? rs::pickupText : rs::postponeText;
    const QColor fillHot = m_primary ? rs::pickupFill : rs::postponeFill;
    const QColor outlineHot = m_primary ? rs::pickupOutline : rs::postponeOutline;
    QPainterPath path;
    const QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    path.addRoundedRect(body, body.height() / 2, body.height() / 2);
    p.fillPath(path, mixColour(Qt::transparent, fillHot, hot));
    p.setPen(QPen(mixColour(rs::pillOutline, outlineHot, hot), 1));
    p.drawPath(path);
    p.setFont(font());
    p.setPen(mixColour(rs::pillText, textHot, hot));
    p.drawText(rect(), Qt::AlignCenter, text().toUpper());
}

} // namespace plodwise
