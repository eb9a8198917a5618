/*
 * Holds one streak snapshot and a month cursor for the streak calendar. Navigation is bounded by
 * the month of the calendar's first day and the month the calendar was opened in. Figures are
 * delegated to the streak:: functions on the stored data, and looks() sorts each day of the viewed
 * month into one display state.
 */
#include "logic/streak_month.h"

#include "logic/dates.h"
#include "logic/streak_stats.h"

namespace plodwise {

StreakMonth::StreakMonth(StreakData data, const QDateTime& openedAt)
    : m_data(std::move(data))
    , m_todayMonth(firstOfMonth(openedAt.date()))
    , m_startDay(streak::calendarStart(m_data, openedAt))
    , m_view(m_todayMonth) {
    // Set in the body because m_firstMonth is declared before m_startDay, so in the initializer
    // list it would be built before m_startDay holds a value.
    m_firstMonth = firstOfMonth(m_startDay);
}

bool StreakMonth::previous() {
    if (!hasPrevious())
        return false;
    m_view = firstOfMonth(m_view, -1);
    return true;
}

bool StreakMonth::next() {
    if (!hasNext())
        return false;
    m_view = firstOfMonth(m_view, 1);
    return true;
}

int StreakMonth::totalDays() const {
    return streak::totalDays(m_data);
}

int StreakMonth::currentStreak(const QDateTime& now) const {
    return streak::currentStreak(m_data.completedDates, now);
}

int StreakMonth::bestStreak(const QDateTime& now) const {
    return streak::bestShown(m_data, now);
}

QList<StreakDayLook> StreakMonth::looks(const QDateTime& now) const {
    const QDate today = now.date();
    const QString todayIso = dateIso(today);
    // Break days are computed once per call instead of once per day of the month.
    const std::set<QString> breaks = streak::streakBreakDates(m_data.completedDates, todayIso);
    QList<StreakDayLook> out;
    const int days = m_view.daysInMonth();
    out.reserve(days);
    for (int d = 0; d < days; ++d) {
        const QDate day = m_view.addDays(d);
        const QString iso = dateIso(day);
        // Check order matters: a completed day shows as completed even before the start, and today
        // shows as today even though it is never muted. Only past days at or after the start can
        // be breaks.
        if (m_data.completedDates.contains(iso))
            out.append(day == today ? StreakDayLook::completedToday : StreakDayLook::completed);
        else if (day == today)
            out.append(StreakDayLook::today);
        else if (day > today || day < m_startDay)
            out.append(StreakDayLook::muted);
        else if (breaks.contains(iso))
            out.append(StreakDayLook::breakDay);
        else
            out.append(StreakDayLook::plain);
    }
    return out;
}

} // namespace plodwise
