/*
 * Lays out one month as a Sunday-first grid of 42 days for the calendars, with the neighbouring
 * months' days marked as outside it.
 */
#include "logic/month_grid.h"

namespace plodwise {

int weekdayIndex(QDate date) {
    // dayOfWeek runs from Monday 1 to Sunday 7, so % 7 turns Sunday into 0 and leaves Monday to
    // Saturday at 1 to 6.
    return date.dayOfWeek() % 7;
}

QDate firstOfMonth(QDate date, int months) {
    return QDate(date.year(), date.month(), 1).addMonths(months);
}

MonthGrid monthGrid(QDate anyDay) {
    constexpr int kCells = 6 * 7;
    MonthGrid grid;
    grid.first = firstOfMonth(anyDay);
    grid.leading = weekdayIndex(grid.first);
    grid.days = grid.first.daysInMonth();
    grid.cells.reserve(kCells);
    // The grid starts on the Sunday of the 1st's week: a 1st falling on a Wednesday (3) starts the
    // grid three days earlier.
    const QDate start = grid.first.addDays(-grid.leading);
    for (int i = 0; i < kCells; ++i) {
        const QDate date = start.addDays(i);
        grid.cells.append({date, date.month() == grid.first.month()});
    }
    return grid;
}

QDate weekdaySample(int weekday) {
    return QDate(2024, 1, 7).addDays(weekday);
}

} // namespace plodwise
