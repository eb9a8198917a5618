#pragma once

#include <QDate>
#include <QList>

// One month laid out as the calendars show it: weeks start on Sunday, six rows of seven.
namespace plodwise {

struct MonthCell {
    QDate date;
    bool inMonth = false; // false for the grey days of the months before and after
};

struct MonthGrid {
    QDate first;     // first day of the month
    int leading = 0; // days before the 1st in its week: its weekday, Sunday 0 … Saturday 6
    int days = 0;    // days of the month
    // Always 42: the leading days of the month before, the month, then the month after.
    QList<MonthCell> cells;
};

// Sunday 0 … Saturday 6.
int weekdayIndex(QDate date);

// The grid of the month holding `anyDay`.
MonthGrid monthGrid(QDate anyDay);

// First day of the month holding `date`, moved by `months` (negative: back).
QDate firstOfMonth(QDate date, int months = 0);

// 7 … 13 January 2024, a Sunday to a Saturday: the dates weekday names are formatted from.
QDate weekdaySample(int weekday);

} // namespace plodwise
