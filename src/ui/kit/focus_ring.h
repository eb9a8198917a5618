#pragma once

#include <QRectF>

class QPainter;

namespace plodwise {

// Draws the keyboard focus ring of a control whose visible body is the rounded rectangle
// `body` (corner `radius`): theme::focusRingGap outside it where `bounds` (the widget) leaves
// room, else hugging it, else just inside its edge, so the ring always follows the body's
// shape and is never cut off.
void paintFocusRing(QPainter& painter, const QRectF& body, qreal radius, const QRectF& bounds);

// The rectangle and corner radius the ring is stroked along (the middle of its line).
struct RingPath {
    QRectF rect;
    qreal radius;
};
RingPath focusRingPath(const QRectF& body, qreal radius, const QRectF& bounds);

} // namespace plodwise
