#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QRectF>

class QPainter;

namespace plodwise {

// Small line icons from inline SVG markup. The markup is rendered at size × size and every
// painted pixel is recoloured to one colour, keeping its coverage, so strokes and fills
// alike take that colour whatever the markup itself says.
class StrokeIcon {
public:
    StrokeIcon(QByteArray markup, int size, QColor colour);

    // Draws the icon with its top-left corner at `topLeft`, sharp on the painter's device.
    void paint(QPainter& painter, QPointF topLeft) const;
    // The icon for a device pixel ratio, from the shared cache.
    QPixmap pixmap(qreal devicePixelRatio = 1.0) const;

    int size() const { return m_size; }

    // Renders and recolours without touching the cache.
    static QImage render(const QByteArray& markup, int size, const QColor& colour,
                         qreal devicePixelRatio = 1.0);
    // Cached render, keyed by markup, size, colour and device pixel ratio.
    static QPixmap cachedPixmap(const QByteArray& markup, int size, const QColor& colour,
                                qreal devicePixelRatio = 1.0);
    // Renders markup in its own colours (the logo, the Google mark), cached the same way.
    static QPixmap originalPixmap(const QByteArray& markup, int size, qreal devicePixelRatio = 1.0);

private:
    QByteArray m_markup;
    int m_size;
    QColor m_colour;
};

} // namespace plodwise
