#pragma once

#include "platform/clock.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

// Calendar-date helpers shared by every layer. Dates travel as "yyyy-MM-dd" strings of the
// local calendar; "local" always means the zone of the QDateTime passed in.
namespace plodwise {

// Decimal text of n, left-padded with "0" to at least two characters.
QString two(int n);

// The local calendar date of the instant, e.g. "2025-03-07".
QString dateIso(const QDateTime& instant);
QString dateIso(QDate date);

// A date string ("2025-03-07", optionally followed by "T" or a space and a time of day) as a
// date; nothing when the date or the time does not exist (2025-02-30, 24:30).
std::optional<QDate> parseIsoDate(const QString& text);

// Whole calendar days from a to b, positive when b is later; 0 when either does not parse.
// Counted on the calendar, so a day with a daylight-saving change is still one day.
int daysBetween(const QString& a, const QString& b);

// Number of days of the month (28 … 31).
int daysInMonth(int year, int month);

// Local midnight of the instant's calendar date; on a day whose clocks skip midnight, the first
// instant of that date.
QDateTime startOfLocalDay(const QDateTime& instant);

} // namespace plodwise
