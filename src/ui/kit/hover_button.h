#pragma once

#include <QAbstractButton>
#include <QByteArray>
#include <QColor>
#include <QVariantAnimation>

namespace plodwise {

// Blends two colours: `t` 0 gives `from`, 1 gives `to`.
QColor mixColour(QColor from, QColor to, qreal t);

// The opacity a small control is drawn with: that of the card it sits in (the nearest widget
// above it with a "rowOpacity" property, as a fading task row), else 1.
qreal inheritedOpacity(const QWidget* widget);

// The base of every small button: a hand cursor, a hover value that eases in and out over
// theme::hoverDuration (read it in paintEvent), Enter and Space to press, and the one focus
// ring, drawn around the body that the subclass reports. Being a button, it is a named,
// pressable control for assistive tools (its accessible name, else its text).
class HoverButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit HoverButton(QWidget* parent = nullptr);

    // 0 at rest, 1 under the pointer.
    qreal hoverProgress() const { return m_hoverValue; }
    // The ring shows while the button has a focus the keyboard gave it (Tab, or a layer that
    // hands the focus over after a key), not one that a click or the window's activation gave.
    bool showsFocusRing() const { return hasFocus() && m_ringVisible; }

    // The visible body in widget coordinates, and its corner radius; the ring follows them.
    virtual QRectF bodyRect() const { return rect(); }
    virtual qreal bodyRadius() const { return 0; }
    // Where the ring may be drawn, in widget coordinates: the widget unless it draws outside.
    virtual QRectF ringBounds() const { return rect(); }

protected:
    // Draws the focus ring when the button has the keyboard focus; call last in paintEvent.
    void paintFocusRing(QPainter& painter) const;
    // Runs on every step of the hover fade, before the repaint it asks for.
    virtual void hoverStep() {}

    // Only the body takes clicks, not the room kept around it for the ring.
    bool hitButton(const QPoint& pos) const override { return bodyRect().contains(pos); }
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // A disabled button shows a plain cursor.
    void changeEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);

    QVariantAnimation m_hover;
    qreal m_hoverValue = 0;
    bool m_hovered = false;
    bool m_ringVisible = false;
};

// How an IconButton looks at rest and under the pointer.
struct IconButtonStyle {
    QByteArray icon; // inline SVG markup, drawn through StrokeIcon
    int iconSize = 16;
    QColor iconColour;
    QColor iconHot;
    QColor fill = Qt::transparent;
    QColor fillHot = Qt::transparent;
    QColor outline = Qt::transparent;
    QColor outlineHot = Qt::transparent;
    qreal radius = 0; // corner radius; a negative one makes the body round
    int inset = 0;    // room left around the body (for the focus ring)
};

// A button that is only an icon: the title bar's buttons, dialog close crosses, the account
// button. "Active" keeps it looking hot, for a button whose menu is open.
class IconButton : public HoverButton {
    Q_OBJECT

public:
    IconButton(IconButtonStyle style, QSize size, QWidget* parent = nullptr);

    void setIcon(const QByteArray& markup);
    void setActive(bool active);
    bool isActive() const { return m_active; }
    // How hot it is drawn: the hover value, or 1 while active.
    qreal heat() const;

    QSize sizeHint() const override { return m_size; }

protected:
    QRectF bodyRect() const override;
    qreal bodyRadius() const override;
    void paintEvent(QPaintEvent* event) override;

private:
    IconButtonStyle m_style;
    QSize m_size;
    bool m_active = false;
};

} // namespace plodwise
