#pragma once

#include "kit/chevron_button.h"
#include "kit/hover_button.h"

#include <QDate>
#include <QWidget>
#include <optional>

namespace plodwise {

// One day of the month panel: a button, dimmed and inert before the first selectable day.
class DayCell : public HoverButton {
    Q_OBJECT

public:
    explicit DayCell(QWidget* parent = nullptr);

    void setDay(QDate date, bool selected, bool today, bool disabled);
    QDate date() const { return m_date; }
    bool isSelected() const { return m_selected; }
    bool isToday() const { return m_today; }

protected:
    QRectF bodyRect() const override;
    qreal bodyRadius() const override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QDate m_date;
    bool m_selected = false;
    bool m_today = false;
};

// A flat text button of a panel's footer.
class PanelTextButton : public HoverButton {
    Q_OBJECT

public:
    PanelTextButton(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    QRectF bodyRect() const override;
    qreal bodyRadius() const override;
    void paintEvent(QPaintEvent* event) override;
};

// The month panel of a date field: the month's name with arrows to the months around it,
// the weekday names, six weeks of days (grey ones of the neighbouring months cannot be
// picked), and Clear and Today. Arrow keys move between days (into the next or previous
// month at the ends), Page Up and Page Down move by a month, Enter picks.
class CalendarPanel : public QWidget {
    Q_OBJECT

public:
    CalendarPanel(std::optional<QDate> selected, QDate min, QDate today, QWidget* parent = nullptr);

    QDate view() const { return m_view; }
    void showMonth(QDate month);
    // The days of the month shown, the 1st first.
    QList<DayCell*> days() const;
    DayCell* cellFor(QDate date) const;
    // The day the keyboard starts on: the selected day, else the first selectable one.
    DayCell* startCell() const;
    ChevronButton* previousButton() const { return m_previous; }
    ChevronButton* nextButton() const { return m_next; }
    PanelTextButton* clearButton() const { return m_clear; }
    PanelTextButton* todayButton() const { return m_todayButton; }
    QSize sizeHint() const override;

signals:
    void picked(QDate date);
    void cleared();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void layoutCells();
    void retranslate();
    void moveFocusTo(QDate date);
    QRect cellRect(int index) const;

    std::optional<QDate> m_selected;
    QDate m_min;
    QDate m_today;
    QDate m_view;
    QList<DayCell*> m_cells; // 42, those outside the month hidden
    ChevronButton* m_previous = nullptr;
    ChevronButton* m_next = nullptr;
    PanelTextButton* m_clear = nullptr;
    PanelTextButton* m_todayButton = nullptr;
};

} // namespace plodwise
