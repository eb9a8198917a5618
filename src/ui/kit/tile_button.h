#pragma once

#include "kit/hover_button.h"
#include "theme/palette.h"

namespace plodwise {

// The body shared by the hero's tiles (the stat tiles and the streak tile): the value centred
// in a box near the top (an emoji, when given, follows it in the emoji face), and under it the
// label in upper case, small, bold, letter-spaced, on one line.
void paintStatTileBody(QPainter& painter, const QRectF& body, const QString& value,
                       const QString& label, const QColor& valueColour, const QColor& outline,
                       const QColor& fill = theme::pageBackground, const QString& emoji = {});

// The base of the hero's tiles: the stat tile's fixed size, a rounded body inside it and room
// for the focus ring around that body.
class TileButton : public HoverButton {
    Q_OBJECT

public:
    explicit TileButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    QRectF bodyRect() const override;
    qreal bodyRadius() const override;
};

} // namespace plodwise
