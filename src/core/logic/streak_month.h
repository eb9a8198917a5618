#pragma once

#include "logic/month_grid.h"
#include "models/streak.h"

#include <QDateTime>

namespace plodwise {

// How the streak calendar draws one day; the first that applies wins.
enum class StreakDayLook {
    completed,      // green, with a tick
    completedToday, // green with the gold ring
    today,          // dashed blue outline, not completed yet
    muted,          // in the future, or before the calendar starts
    breakDay,       // amber: the streak broke here
    plain,          // a past day that counts for nothing
};

// What the streak calendar shows of a snapshot of the streak: its figures, the month on
// view with its navigation bounds (the calendar's first month through the current one), and
// the look of each day.
class StreakMonth {
public:
    // `openedAt` fixes the current month; the view starts there.
    StreakMonth(StreakData data, const QDateTime& openedAt);

    const StreakData& data() const { return m_data; }
    QDate view() const { return m_view; }
    bool hasPrevious() const { return m_view > m_firstMonth; }
    bool hasNext() const { return m_view < m_todayMonth; }
    // Move one month, within the bounds; false when there is nothing that way.
    bool previous();
    bool next();

    int totalDays() const;
    int currentStreak(const QDateTime& now) const;
    int bestStreak(const QDateTime& now) const;

    MonthGrid grid() const { return monthGrid(m_view); }
    // One look per day of the month on view, the 1st first; `now` is read afresh each time.
    QList<StreakDayLook> looks(const QDateTime& now) const;

private:
    StreakData m_data;
    QDate m_todayMonth;
    QDate m_firstMonth;
    QDate m_startDay;
    QDate m_view;
};

} // namespace plodwise
