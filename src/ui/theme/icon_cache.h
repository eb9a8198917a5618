#pragma once

#include "theme/icons.h"

#include <QColor>
#include <QPixmap>
#include <QPointF>

class QPainter;

namespace plodwise {

// Line icons rasterised once per (icon, size, colour, device pixel ratio) and looked up by a
// 64-bit number made of those four, so drawing one costs a hash lookup, never a look at its
// markup. Colours count to 8 bits a channel: the frames of a hover fade share their icons.
class IconCache {
public:
    static QPixmap pixmap(icons::Id icon, int size, const QColor& colour, qreal dpr);
    // Draws the icon with its top-left corner at `topLeft`, sharp on the painter's device.
    static void paint(QPainter& painter, icons::Id icon, int size, const QColor& colour,
                      QPointF topLeft);

    static quint64 key(icons::Id icon, int size, const QColor& colour, qreal dpr);
    // Icons held now.
    static int count();
    static void clear();
};

} // namespace plodwise
