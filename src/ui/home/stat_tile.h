#pragma once

#include "kit/hover_button.h"
#include "logic/day_summary.h"
#include "theme/palette.h"

namespace plodwise {

// The body shared by the stat tiles and the streak tile: the value centred in a box near the
// top (an emoji, when given, follows it in the emoji face), and under it the label in upper
// case, small, bold, letter-spaced, on one line.
void paintStatTileBody(QPainter& painter, const QRectF& body, const QString& value,
                       const QString& label, const QColor& valueColour, const QColor& outline,
                       const QColor& fill = theme::pageBackground, const QString& emoji = {});

// A stat tile's size, with room for the focus ring around its body.
QSize statTileSize();
// The body of a stat tile of that size.
QRectF statTileBody(const QWidget* tile);

// One of the hero's counts (overdue, to do, done). Pressing it brings its section into view.
class StatTile : public HoverButton {
    Q_OBJECT

public:
    StatTile(SectionKind kind, const char* labelKey, const QColor& colour,
             QWidget* parent = nullptr);

    SectionKind kind() const { return m_kind; }
    void setValue(int value);
    int value() const { return m_value; }
    QString label() const;

    QSize sizeHint() const override;

signals:
    void sectionRequested(SectionKind kind);

protected:
    QRectF bodyRect() const override;
    qreal bodyRadius() const override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    SectionKind m_kind;
    const char* m_labelKey;
    QColor m_colour;
    int m_value = 0;
};

} // namespace plodwise
