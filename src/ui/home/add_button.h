#pragma once

#include "kit/hover_button.h"

#include <QVariantAnimation>

namespace plodwise {

class AddButtonEffect;

// The add button under the hero: a plus and "Add task" on the blue-to-indigo gradient. Its
// shadow deepens under the pointer; pressed, it shrinks to 97 % and comes back on release.
// The body fills the widget, so it lines up with the hero; the shadow and the focus ring are
// drawn around it, outside the widget.
class AddButton : public HoverButton {
    Q_OBJECT

public:
    static constexpr qreal kPressedScale = 0.97;

    explicit AddButton(QWidget* parent = nullptr);

    // 1 at rest, kPressedScale while held down.
    qreal pressScale() const { return m_scale; }
    // The shadow's blur radius and colour, which follow the hover value.
    qreal shadowBlur() const;
    QColor shadowColour() const;

    QSize sizeHint() const override;
    qreal bodyRadius() const override;
    QRectF ringBounds() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hoverStep() override { updateShadow(); }

private:
    void retranslate();
    void pressTo(qreal scale);
    void updateShadow();

    AddButtonEffect* m_shadow;
    QVariantAnimation m_press;
    qreal m_scale = 1;
};

} // namespace plodwise
