#pragma once

#include "kit/hover_button.h"
#include "theme/icons.h"

#include <QImage>
#include <QVariantAnimation>

namespace plodwise {

// A square button of a task row: an icon that lights up, on a fill that shows under the
// pointer. Drawn at the opacity of its row. "Active" keeps it lit (the chevron of an open
// description, the edit button while editing); "turned" rotates the icon by half a turn,
// animated (the chevron of an open description).
class RowIconButton : public HoverButton {
    Q_OBJECT

public:
    struct Style {
        icons::Id icon;
        int iconSize = 16;
        QColor icon0;
        QColor iconHot;
        QColor fillHot;
        qreal radius = 6;
    };

    explicit RowIconButton(Style style, QWidget* parent = nullptr);

    void setActive(bool active);
    bool isActive() const { return m_active; }
    void setTurned(bool turned, bool animated);
    // 0 pointing down, 1 turned half round.
    qreal turn() const { return m_turn; }

protected:
    qreal bodyRadius() const override { return m_style.radius; }
    void paintEvent(QPaintEvent* event) override;

private:
    Style m_style;
    bool m_active = false;
    bool m_turned = false;
    qreal m_turn = 0;
    QVariantAnimation m_turnAnimation;
};

// One check box: a dark rounded square, green with a white tick when ticked. The tick fades
// in and grows when it is set.
class CheckBox : public HoverButton {
    Q_OBJECT

public:
    explicit CheckBox(QWidget* parent = nullptr);

    void setTicked(bool ticked, bool animated);
    bool isTicked() const { return m_ticked; }
    // 0 unticked … 1 ticked, following the animation.
    qreal tickProgress() const { return m_tick; }

protected:
    qreal bodyRadius() const override;
    void paintEvent(QPaintEvent* event) override;
    // The box shows the row's count: a tap asks for a new one and changes nothing by itself.
    void nextCheckState() override {}

private:
    bool m_ticked = false;
    qreal m_tick = 0;
    QVariantAnimation m_tickAnimation;
};

// The postpone and pick-up pills: an upper-case label in a rounded outline that takes the
// colour of its action under the pointer (green for the primary pick-up, amber otherwise).
class ActionPill : public HoverButton {
    Q_OBJECT

public:
    ActionPill(bool primary, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    bool isPrimary() const { return m_primary; }
    QSize sizeHint() const override;

protected:
    qreal bodyRadius() const override { return height() / 2.0; }
    void paintEvent(QPaintEvent* event) override;

private:
    void render();

    struct Look {
        QSize size;
        qreal dpr = 0;
        qreal opacity = 0;
        qreal hot = 0;
        QString text;
        QFont font;
        bool operator==(const Look&) const = default;
    };
    bool m_primary;
    QImage m_picture; // the pill as last drawn, for frames that change nothing about it
    Look m_look;
};

// The font of the pills' labels.
QFont pillFont();

} // namespace plodwise
