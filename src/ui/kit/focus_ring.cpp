/*
 * Computes where the focus ring is stroked and paints it. focusRingPath sets the line's offset
 * from the room that `bounds` leaves on the body's tightest side. paintFocusRing strokes the
 * result inside a painter save and restore.
 */
#include "kit/focus_ring.h"

#include "theme/metrics.h"
#include "theme/palette.h"

#include <QPainter>
#include <algorithm>

namespace plodwise {

RingPath focusRingPath(const QRectF& body, qreal radius, const QRectF& bounds) {
    const qreal w = theme::focusRingWidth;
    const qreal room = std::min({body.left() - bounds.left(), body.top() - bounds.top(),
                                 bounds.right() - body.right(), bounds.bottom() - body.bottom()});
    // How far the middle of the ring's line lies outside the body (negative: inside).
    qreal out;
    // For example, with a width of 2 and a gap of 2: a room of 5 gives an offset of 3, a room of 3
    // gives 2 with the line's outer edge on the bounds, and a room of 1 gives -1, inside the body.
    if (room >= w + theme::focusRingGap)
        out = theme::focusRingGap + w / 2;
    else if (room >= w)
        out = room - w / 2;
    else
        out = -w / 2;
    return {body.adjusted(-out, -out, out, out), std::max<qreal>(0, radius + out)};
}

void paintFocusRing(QPainter& painter, const QRectF& body, qreal radius, const QRectF& bounds) {
    const RingPath ring = focusRingPath(body, radius, bounds);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(theme::focusRing, theme::focusRingWidth));
    painter.drawRoundedRect(ring.rect, ring.radius, ring.radius);
    painter.restore();
}

} // namespace plodwise
