#pragma once

#include <QPushButton>
#include <QWidget>

class QPainter;

namespace plodwise {

// The rounded dark surface of dialogs, menus and pop-ups, with its thin outline.
void paintPanel(QPainter& painter, const QRectF& rect, qreal radius);

// A widget drawn as such a panel; its layout holds the content.
class Panel : public QWidget {
public:
    explicit Panel(qreal radius = 16, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_radius(radius) {}

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qreal m_radius;
};

// The filled blue-to-indigo button of a dialog's main action.
QPushButton* primaryButton(const QString& text, QWidget* parent);
// An outlined button for the other actions.
QPushButton* outlinedButton(const QString& text, QWidget* parent);

} // namespace plodwise
