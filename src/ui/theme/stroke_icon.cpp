/*
 * Renders SVG markup into square images and hands them out as pixmaps through QPixmapCache.
 * renderMarkup draws the markup in its own colours, and render then paints one colour over that
 * image so each pixel keeps its alpha but takes the new colour. cachedPixmap and originalPixmap
 * build a key from the markup, size, colour (or "own") and ratio, render only when the cache
 * misses, and store the result. A StrokeIcon only holds its arguments and goes through
 * cachedPixmap.
 */
#include "theme/stroke_icon.h"

#include <QHash>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

namespace plodwise {

namespace {

QImage renderMarkup(const QByteArray& markup, int size, qreal dpr) {
    // The image is ceil(size × dpr) device pixels wide and at least one: size 20 at ratio 1.25
    // gives 25, and size 0 gives 1. Once the ratio is set, the painter works in logical units, so
    // the markup fills size × size.
    const int side = qMax(1, qCeil(size * dpr));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(markup);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, size, size));
    return image;
}

// QPixmapCache keys are strings; interning the markup keeps them short and exact.
QString cacheKey(const QByteArray& markup, int size, const QColor* colour, qreal dpr) {
    // Each distinct markup gets the next number in order of first use and keeps it for the life of
    // the program, so equal markup yields the same key part on every call.
    static QHash<QByteArray, qulonglong> interned;
    auto it = interned.find(markup);
    if (it == interned.end())
        it = interned.insert(markup, qulonglong(interned.size()));
    return QStringLiteral("plodwise.icon/%1/%2/%3/%4")
        .arg(it.value())
        .arg(size)
        .arg(colour ? QString::number(colour->rgba64(), 16) : QStringLiteral("own"))
        .arg(dpr);
}

} // namespace

StrokeIcon::StrokeIcon(QByteArray markup, int size, QColor colour)
    : m_markup(std::move(markup))
    , m_size(size)
    , m_colour(colour) {}

void StrokeIcon::paint(QPainter& painter, QPointF topLeft) const {
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    painter.drawPixmap(topLeft, pixmap(dpr));
}

QPixmap StrokeIcon::pixmap(qreal devicePixelRatio) const {
    return cachedPixmap(m_markup, m_size, m_colour, devicePixelRatio);
}

QImage StrokeIcon::render(const QByteArray& markup, int size, const QColor& colour,
                          qreal devicePixelRatio) {
    QImage image = renderMarkup(markup, size, devicePixelRatio);
    QPainter painter(&image);
    // SourceIn keeps each pixel's coverage from the rendered markup and replaces its colour, so
    // transparent pixels stay transparent.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(0, 0, size, size), colour);
    return image;
}

QPixmap StrokeIcon::cachedPixmap(const QByteArray& markup, int size, const QColor& colour,
                                 qreal devicePixelRatio) {
    const QString key = cacheKey(markup, size, &colour, devicePixelRatio);
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = QPixmap::fromImage(render(markup, size, colour, devicePixelRatio));
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

QPixmap StrokeIcon::originalPixmap(const QByteArray& markup, int size, qreal devicePixelRatio) {
    const QString key = cacheKey(markup, size, nullptr, devicePixelRatio);
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = QPixmap::fromImage(renderMarkup(markup, size, devicePixelRatio));
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

} // namespace plodwise
