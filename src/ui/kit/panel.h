#pragma once

#include "kit/hover_button.h"
#include "theme/metrics.h"

#include <QWidget>

class QPainter;

namespace plodwise {

// The rounded dark surface of dialogs, menus and pop-ups, with its thin outline.
void paintPanel(QPainter& painter, const QRectF& rect, qreal radius);

// A widget drawn as such a panel; its layout holds the content.
class Panel : public QWidget {
public:
    explicit Panel(qreal radius = theme::panelRadius, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_radius(radius) {}

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qreal m_radius;
};

// A dialog's text button: the filled blue-to-indigo main action, a red one for an action that
// destroys or signs out, or an outlined one for the other actions whose background lights up
// under the pointer. Disabled, it fades to 55 % and ignores taps.
class DialogButton : public HoverButton {
    Q_OBJECT

public:
    enum class Kind { primary, danger, outlined };

    DialogButton(Kind kind, const QString& text, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    QSize sizeHint() const override;

protected:
    QRectF bodyRect() const override;
    qreal bodyRadius() const override;
    void paintEvent(QPaintEvent* event) override;

private:
    Kind m_kind;
};

// The filled blue-to-indigo button of a dialog's main action.
DialogButton* primaryButton(const QString& text, QWidget* parent);
// The red button of an action that destroys something or signs out.
DialogButton* dangerButton(const QString& text, QWidget* parent);
// An outlined button for the other actions.
DialogButton* outlinedButton(const QString& text, QWidget* parent);

} // namespace plodwise
