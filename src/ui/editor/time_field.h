#pragma once

#include "kit/hover_button.h"
#include "kit/overlay_host.h"
#include "logic/picker_rules.h"

#include <QWidget>

namespace plodwise {

class TimePanel;

// The hour or the minute of a time field, two digits; a press opens its panel.
class TimeChip : public HoverButton {
    Q_OBJECT

public:
    explicit TimeChip(bool hours, QWidget* parent = nullptr);
    void setValue(int value);
    int value() const { return m_value; }
    bool isHours() const { return m_hours; }
    QSize sizeHint() const override;

protected:
    QRectF bodyRect() const override;
    qreal bodyRadius() const override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    bool m_hours;
    int m_value = 0;
};

// A compact time-of-day input: an hour chip and a minute chip, each opening a short list of
// the values the validator accepts. It shows the value it is given ("HH:MM", read leniently)
// and reports a picked time through changed(); it does not mend the other part when one
// changes. Disabled, it is drawn faint and opens nothing.
class TimeField : public QWidget {
    Q_OBJECT

public:
    explicit TimeField(QWidget* parent = nullptr);
    ~TimeField() override;

    void setValue(const QString& value);
    QString value() const { return m_value; }
    picker::HourMinute shown() const { return picker::readTime(m_value); }
    void setValidator(picker::TimeValidator isValid);
    // Take the whole width offered instead of the chips' width.
    void setExpand(bool expand);

    TimeChip* hourChip() const { return m_hour; }
    TimeChip* minuteChip() const { return m_minute; }
    void openPanel(bool hours);
    LayerHandle panelLayer() const { return m_panel; }
    TimePanel* panel() const;

    QSize sizeHint() const override;

signals:
    void changed(const QString& value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void placeChips();

    QString m_value;
    picker::TimeValidator m_isValid;
    TimeChip* m_hour = nullptr;
    TimeChip* m_minute = nullptr;
    LayerHandle m_panel;
};

} // namespace plodwise
