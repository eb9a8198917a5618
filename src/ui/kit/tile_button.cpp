/*
 * Paints the body shared by the hero's tiles and gives TileButton a fixed size with a margin of
 * the focus ring's reach on every side. bodyRect takes that margin back off, so the body is
 * exactly the stat tile's minimum width by its height. Together with bodyRadius, this reports the
 * body and its corners to the HoverButton base.
 */
#include "kit/tile_button.h"

#include "theme/app_theme.h"
#include "theme/metrics.h"

#include <QPainter>
#include <QPainterPath>

namespace plodwise {
namespace {

// Offsets from the body's top: the value box starts 12 down and the label box 44 down. The label's
// letters are spread by 0.8 px of absolute spacing.
constexpr qreal kValueTop = 12;
constexpr qreal kLabelTop = 44;
constexpr qreal kLabelHeight = 16;
constexpr qreal kLabelSpacing = 0.8;

// The stat tile's body plus the focus ring's reach on each side, so the ring drawn around the body
// stays inside the widget.
QSize tileSize() {
    const int reach = theme::focusRingReach;
    return {theme::statTileMinWidth + 2 * reach, theme::statTileHeight + 2 * reach};
}

} // namespace

void paintStatTileBody(QPainter& p, const QRectF& r, const QString& value, const QString& label,
                       const QColor& valueColour, const QColor& outline, const QColor& fill,
                       const QString& emoji) {
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Inset by half a pixel so the 1 px outline falls on whole pixels inside the body.
    path.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), theme::tileRadius, theme::tileRadius);
    p.fillPath(path, fill);
    p.setPen(QPen(outline, 1));
    p.drawPath(path);
    p.setPen(valueColour);
    const QFont figure = theme::uiFont(theme::figureFontSize, QFont::Bold);
    const QRectF valueBox(r.left(), r.top() + kValueTop, r.width(), theme::statValueHeight);
    if (emoji.isEmpty()) {
        p.setFont(figure);
        p.drawText(valueBox, Qt::AlignCenter, value);
    } else {
        // The value and the emoji centred together, each in its own face.
        const QFont face = theme::emojiFont(theme::figureFontSize - 6);
        const qreal valueWidth = QFontMetricsF(figure).horizontalAdvance(value);
        const qreal emojiWidth = QFontMetricsF(face).horizontalAdvance(emoji);
        // The value and the emoji are centred as one run. For example, a value 40 wide and an
        // emoji 20 wide in a box centred at x 60 start at 30, and the emoji at 70.
        const qreal left = valueBox.center().x() - (valueWidth + emojiWidth) / 2;
        p.setFont(figure);
        p.drawText(QRectF(left, valueBox.top(), valueWidth + 1, valueBox.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, value);
        p.setFont(face);
        p.drawText(QRectF(left + valueWidth, valueBox.top(), emojiWidth + 1, valueBox.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, emoji);
    }
    QFont small = theme::uiFont(theme::tileLabelFontSize, QFont::Bold);
    small.setLetterSpacing(QFont::AbsoluteSpacing, kLabelSpacing);
    p.setFont(small);
    p.setPen(theme::textTertiary);
    // Inset 4 px on each side; the label is upper-cased and held to one line.
    p.drawText(QRectF(r.left() + 4, r.top() + kLabelTop, r.width() - 8, kLabelHeight),
               Qt::AlignCenter | Qt::TextSingleLine, label.toUpper());
}

TileButton::TileButton(QWidget* parent)
    : HoverButton(parent) {
    // Fixed, so a layout cannot stretch the tile; sizeHint reports the same size.
    setFixedSize(tileSize());
}

QSize TileButton::sizeHint() const {
    return tileSize();
}

QRectF TileButton::bodyRect() const {
    const qreal reach = theme::focusRingReach;
    // The widget's rectangle less the ring's reach on each side, which is exactly statTileMinWidth
    // by statTileHeight.
    return QRectF(rect()).adjusted(reach, reach, -reach, -reach);
}

qreal TileButton::bodyRadius() const {
    return theme::tileRadius;
}

} // namespace plodwise
