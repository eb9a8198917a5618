/*
 * Draws a month arrow button as a fixed square. Its body, inset by one pixel, is a rounded
 * rectangle whose fill, outline and icon colour are blended from rest to hover by the hover
 * progress, with the stroke icon centred on it and the focus ring painted last.
 */
#include "kit/chevron_button.h"

#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/stroke_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace plodwise {

ChevronButton::ChevronButton(const char* icon, int size, int iconSize, QWidget* parent)
    : HoverButton(parent)
    , m_icon(icon)
    , m_size(size)
    , m_iconSize(iconSize) {
    setFixedSize(size, size);
}

QRectF ChevronButton::bodyRect() const {
    return QRectF(rect()).adjusted(1, 1, -1, -1);
}

qreal ChevronButton::bodyRadius() const {
    return theme::highlightRadius;
}

void ChevronButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(theme::dimmedOpacity);
    // When disabled, the whole button is drawn dimmed and the blend stays at 0, so it never
    // brightens.
    const qreal t = isEnabled() ? hoverProgress() : 0;
    QPainterPath path;
    path.addRoundedRect(bodyRect().adjusted(0.5, 0.5, -0.5, -0.5), bodyRadius(), bodyRadius());
    p.fillPath(path, mixColour(theme::raisedSurface, theme::selectedFill, t));
    p.setPen(QPen(mixColour(theme::cardOutline, theme::hoverOutline, t), 1));
    p.drawPath(path);
    const QColor colour = mixColour(theme::textTertiary, theme::textPrimary, t);
    // Rounding keeps the icon on whole pixels: size 32 with icon 15 gives 8.5, drawn at 9.
    const QPointF at(std::round((width() - m_iconSize) / 2.0),
                     std::round((height() - m_iconSize) / 2.0));
    StrokeIcon(m_icon, m_iconSize, colour).paint(p, at);
    paintFocusRing(p);
}

} // namespace plodwise
