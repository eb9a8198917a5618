#pragma once

#include "kit/hover_button.h"

namespace plodwise {

// A month arrow: a chevron in a rounded square whose fill and outline brighten under the
// pointer; dimmed and inert when disabled.
class ChevronButton : public HoverButton {
    Q_OBJECT

public:
    ChevronButton(const char* icon, int size, int iconSize, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    QRectF bodyRect() const override;
    qreal bodyRadius() const override;
    void paintEvent(QPaintEvent* event) override;

private:
    QByteArray m_icon;
    int m_size;
    int m_iconSize;
};

} // namespace plodwise
