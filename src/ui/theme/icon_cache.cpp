/*
 * Caches rendered stroke icons as pixmaps in one process-wide table, keyed by icon, size, colour
 * and device pixel ratio. pixmap returns a held copy or renders and stores a new one; paint looks
 * up the ratio from the painter's device. count and clear act on the same table.
 */
#include "theme/icon_cache.h"

#include "theme/stroke_icon.h"

#include <QHash>
#include <QPainter>
#include <cmath>

namespace plodwise {
namespace {

// Far more than the screens ever show at once; the fades' in-between colours are what fills
// it, so it starts again empty rather than tracking use.
constexpr qsizetype kMaxIcons = 2048;

QHash<quint64, QPixmap>& iconTable() {
    static QHash<quint64, QPixmap> held;
    return held;
}

} // namespace

quint64 IconCache::key(icons::Id icon, int size, const QColor& colour, qreal dpr) {
    // The ratio is kept in 1/64 steps: 1.5 gives 96. The layout puts the icon in the top 8 bits,
    // the size in 10, the ratio in 14 and the 32-bit RGBA in the low bits.
    const auto ratio = quint64(std::lround(dpr * 64)) & 0x3fff;
    return quint64(icon) << 56 | (quint64(size) & 0x3ff) << 46 | ratio << 32 |
           quint64(colour.rgba());
}

QPixmap IconCache::pixmap(icons::Id icon, int size, const QColor& colour, qreal dpr) {
    QHash<quint64, QPixmap>& held = iconTable();
    const quint64 k = key(icon, size, colour, dpr);
    const auto it = held.constFind(k);
    if (it != held.cend())
        return it.value();
    // Clearing before the insert below keeps the table at no more than 2048 entries.
    if (held.size() >= kMaxIcons)
        held.clear();
    const QByteArray markup =
        QByteArray::fromRawData(icons::markupOf(icon), qsizetype(qstrlen(icons::markupOf(icon))));
    QPixmap made =
        QPixmap::fromImage(StrokeIcon::render(markup, size, QColor::fromRgba(colour.rgba()), dpr));
    held.insert(k, made);
    return made;
}

void IconCache::paint(QPainter& painter, icons::Id icon, int size, const QColor& colour,
                      QPointF topLeft) {
    // A painter with no device draws at ratio 1.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    painter.drawPixmap(topLeft, pixmap(icon, size, colour, dpr));
}

int IconCache::count() {
    return int(iconTable().size());
}

void IconCache::clear() {
    iconTable().clear();
}

} // namespace plodwise
