#pragma once

#include "models/streak.h"

#include <QDateTime>
#include <set>

// Statistics of a streak record for the local day of `now`. Entries of completedDates that
// are not valid dates are skipped wherever a date must be parsed.
namespace plodwise::streak {

int totalDays(const StreakData& streak);
// Calendar days from the start through today, today included (1 when there is no start).
int spanDays(const StreakData& streak, const QDateTime& now);
// Every day since the start, today included, is completed, and there are at least three.
bool isAlive(const StreakData& streak, const QDateTime& now);
// The run of completed days ending today, or yesterday while today is still open.
int currentStreak(const std::set<QString>& completedDates, const QDateTime& now);
// The longest run of consecutive completed days.
int bestStreak(const std::set<QString>& completedDates);
// The larger of the best and the current streak.
int bestShown(const StreakData& streak, const QDateTime& now);
// Days not completed that lie between two completed days, or between the last one and today.
std::set<QString> streakBreakDates(const std::set<QString>& completedDates,
                                   const QString& todayIso);
// First day of the calendar: account creation, else the start, else today.
QDate calendarStart(const StreakData& streak, const QDateTime& now);

} // namespace plodwise::streak
