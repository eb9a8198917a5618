#pragma once

#include "kit/hover_button.h"
#include "kit/overlay_host.h"

#include <QDate>
#include <optional>

namespace plodwise {

class CalendarPanel;
class Clock;

// Where a widget sits in its window's overlay host (the coordinates panels are placed in).
QPoint hostPosition(const QWidget* widget);

// A compact date input: a calendar icon and the date as MM/dd/yyyy, or a dimmed "pick a
// date". A press opens the month panel under the field (above it near the window's bottom).
// It shows the value it is given and reports a picked or cleared date through changed(); the
// owner stores it and gives it back.
class DateField : public HoverButton {
    Q_OBJECT

public:
    explicit DateField(const Clock& clock, QWidget* parent = nullptr);
    ~DateField() override;

    void setValue(std::optional<QDate> value);
    std::optional<QDate> value() const { return m_value; }
    // The first selectable day.
    void setMin(QDate min);
    QDate min() const { return m_min; }
    // What the field shows.
    QString shownText() const;

    void openPanel();
    LayerHandle panelLayer() const { return m_panel; }
    CalendarPanel* panel() const;

    QSize sizeHint() const override;

signals:
    void changed(std::optional<QDate> value);

protected:
    QRectF bodyRect() const override;
    qreal bodyRadius() const override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    const Clock& m_clock;
    std::optional<QDate> m_value;
    QDate m_min;
    LayerHandle m_panel;
};

} // namespace plodwise
