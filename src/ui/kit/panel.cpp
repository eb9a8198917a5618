/*
 * Paints the shared rounded panel surface and the dialog buttons. paintPanel fills and outlines a
 * rounded rectangle, and Panel draws one over its whole rectangle. DialogButton keeps
 * focusRingReach free on every side for the focus ring and hover glow, and draws its body inside
 * that margin. The three factory functions differ only in the Kind they pass.
 */
#include "kit/panel.h"

#include "theme/app_theme.h"
#include "theme/metrics.h"
#include "theme/palette.h"

#include <QPainter>
#include <QPainterPath>

namespace plodwise {
namespace {

// The space between the button's text and the edge of its body, on each side.
constexpr int kPaddingX = 20;
constexpr int kPaddingY = 10;

} // namespace

void paintPanel(QPainter& painter, const QRectF& rect, qreal radius) {
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset puts the 1-pixel outline on whole pixels, so it does not blur across
    // two.
    path.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(path, theme::dialogBackground);
    painter.setPen(QPen(theme::cardOutline, 1));
    painter.drawPath(path);
}

void Panel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintPanel(p, rect(), m_radius);
}

DialogButton::DialogButton(Kind kind, const QString& text, QWidget* parent)
    : HoverButton(parent)
    , m_kind(kind) {
    setText(text);
    setFont(theme::uiFont(theme::smallFontSize,
                          kind == Kind::outlined ? QFont::Normal : QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize DialogButton::sizeHint() const {
    const QFontMetrics fm(font());
    const int reach = theme::focusRingReach;
    // The width is the text plus the padding plus the ring reach on both sides. For example, text
    // 60 pixels wide gives 60 + 40 + 2 × reach.
    return {fm.horizontalAdvance(text()) + 2 * kPaddingX + 2 * reach,
            fm.height() + 2 * kPaddingY + 2 * reach};
}

QRectF DialogButton::bodyRect() const {
    const qreal reach = theme::focusRingReach;
    return QRectF(rect()).adjusted(reach, reach, -reach, -reach);
}

qreal DialogButton::bodyRadius() const {
    return theme::buttonRadius;
}

void DialogButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(theme::disabledOpacity);
    const QRectF body = bodyRect();
    // A disabled button is drawn with no hover progress at all.
    const qreal t = isEnabled() ? hoverProgress() : 0;
    QPainterPath path;
    if (m_kind != Kind::outlined) {
        const bool danger = m_kind == Kind::danger;
        const QColor start = danger ? theme::dangerGradientStart : theme::primaryGradientStart;
        const QColor end = danger ? theme::dangerGradientEnd : theme::primaryGradientEnd;
        path.addRoundedRect(body, bodyRadius(), bodyRadius());
        if (t > 0) {
            // The soft glow under the pointer, in the button's own colour.
            QColor glow = start;
            glow.setAlphaF(float(0.12 * t));
            // One rounded ring is drawn per pixel of reach, each larger than the last. The
            // translucent rings overlap, so the glow is strongest next to the body.
            for (int i = theme::focusRingReach; i > 0; --i) {
                QPainterPath halo;
                const qreal r = bodyRadius() + i;
                halo.addRoundedRect(body.adjusted(-i, -i, i, i), r, r);
                p.fillPath(halo, glow);
            }
        }
        QLinearGradient g(body.topLeft(), body.bottomRight());
        // Hover changes only the gradient's start stop, mixing it with t toward a lighter blue, or
        // toward red for the danger kind.
        g.setColorAt(0, mixColour(start, danger ? theme::dangerRed : theme::accentBlueLight, t));
        g.setColorAt(1, end);
        p.fillPath(path, g);
        p.setPen(Qt::white);
    } else {
        path.addRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), bodyRadius(), bodyRadius());
        // The outlined button's body stays transparent until hovered.
        p.fillPath(path, mixColour(Qt::transparent, theme::raisedSurface, t));
        p.setPen(QPen(mixColour(theme::cardOutline, theme::hoverOutline, t), 1));
        p.drawPath(path);
        p.setPen(theme::textSecondary);
    }
    p.setFont(font());
    p.drawText(body, Qt::AlignCenter, text());
    // The focus ring is drawn last, over the body and the text.
    paintFocusRing(p);
}

DialogButton* primaryButton(const QString& text, QWidget* parent) {
    return new DialogButton(DialogButton::Kind::primary, text, parent);
}

DialogButton* dangerButton(const QString& text, QWidget* parent) {
    return new DialogButton(DialogButton::Kind::danger, text, parent);
}

DialogButton* outlinedButton(const QString& text, QWidget* parent) {
    return new DialogButton(DialogButton::Kind::outlined, text, parent);
}

} // namespace plodwise
