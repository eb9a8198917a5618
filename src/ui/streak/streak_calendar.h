#pragma once

#include "kit/overlay_host.h"
#include "logic/streak_month.h"

#include <QWidget>

class QLabel;

namespace plodwise {

class ChevronButton;
class Clock;

// The month grid of the streak calendar: weekday names, then one cell per day drawn in its
// look (completed, today, muted, break or plain).
class StreakMonthGrid : public QWidget {
    Q_OBJECT

public:
    StreakMonthGrid(const StreakMonth& month, const Clock& clock, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // The cell of a day of the month shown, in this widget's coordinates.
    QRect cellRect(int day) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int rows() const;

    const StreakMonth& m_month;
    const Clock& m_clock;
};

// The body of the streak calendar: the three figures, the month with its arrows (only
// towards months that hold the streak: from the account's first month to the current one)
// and the month grid. It shows the streak as it was when it opened.
class StreakCalendarView : public QWidget {
    Q_OBJECT

public:
    StreakCalendarView(StreakData data, const Clock& clock, QWidget* parent = nullptr);

    const StreakMonth& month() const { return m_month; }
    ChevronButton* previousButton() const { return m_previous; }
    ChevronButton* nextButton() const { return m_next; }
    StreakMonthGrid* grid() const { return m_grid; }
    QString monthTitle() const;
    // The three figures as shown: total days, current streak, best streak.
    QStringList figures() const;

signals:
    // The month changed: the card may take a new height.
    void monthChanged();

protected:
    void changeEvent(QEvent* event) override;

private:
    void showMonth();
    void retranslate();

    StreakMonth m_month;
    const Clock& m_clock;
    QList<QLabel*> m_numbers;
    QList<QLabel*> m_labels;
    QLabel* m_title = nullptr;
    ChevronButton* m_previous = nullptr;
    ChevronButton* m_next = nullptr;
    StreakMonthGrid* m_grid = nullptr;
};

// Opens the streak calendar for a snapshot of the streak over the deep barrier; the cross,
// Escape and a click beside it close it.
LayerHandle showStreakCalendar(QWidget* window, const StreakData& data, const Clock& clock);

} // namespace plodwise
