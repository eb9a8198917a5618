/*
 * Derives streak figures from a set of completed ISO date strings and the local day of `now`.
 * Membership tests use dateIso strings directly. The functions that must order or span days
 * (bestStreak, streakBreakDates, calendarStart) parse entries and skip or fall back on ones that
 * fail.
 */
#include "logic/streak_stats.h"

#include "logic/dates.h"

#include <QList>
#include <algorithm>

namespace plodwise::streak {

int totalDays(const StreakData& streak) {
    return static_cast<int>(streak.completedDates.size());
}

// With no start date the span runs from today to today, giving 1.
int spanDays(const StreakData& streak, const QDateTime& now) {
    const QString today = dateIso(now);
    const QString& start = streak.startDate.isEmpty() ? today : streak.startDate;
    return daysBetween(start, today) + 1;
}

// Compares a count, not each day: at least 3 completed entries, and as many entries as days from
// the start through today.
bool isAlive(const StreakData& streak, const QDateTime& now) {
    const int total = totalDays(streak);
    return total >= 3 && total == spanDays(streak, now);
}

int currentStreak(const std::set<QString>& completedDates, const QDateTime& now) {
    // An open today does not reset the run: if yesterday and the day before are completed but
    // today is not, the result is 2.
    QDate cursor = now.date();
    if (!completedDates.contains(dateIso(cursor)))
        cursor = cursor.addDays(-1);
    int count = 0;
    while (completedDates.contains(dateIso(cursor))) {
        ++count;
        cursor = cursor.addDays(-1);
    }
    return count;
}

int bestStreak(const std::set<QString>& completedDates) {
    QList<QDate> days;
    for (const QString& entry : completedDates) {
        if (const auto day = parseIsoDate(entry))
            days.append(*day);
    }
    if (days.isEmpty())
        return 0;
    // After sorting, a gap of 0 (two strings parsing to the same date) leaves the run as it is. A
    // gap above 1 restarts it at 1.
    std::sort(days.begin(), days.end());
    int best = 1;
    int run = 1;
    for (qsizetype i = 1; i < days.size(); ++i) {
        const qint64 gap = days[i - 1].daysTo(days[i]);
        if (gap == 1)
            best = std::max(best, ++run);
        else if (gap > 1)
            run = 1;
    }
    return best;
}

int bestShown(const StreakData& streak, const QDateTime& now) {
    return std::max(bestStreak(streak.completedDates), currentStreak(streak.completedDates, now));
}

std::set<QString> streakBreakDates(const std::set<QString>& completedDates,
                                   const QString& todayIso) {
    std::set<QString> breaks;
    if (completedDates.empty())
        return breaks;
    // Today is added as an upper endpoint so the stretch after the last completed day counts.
    // Since days strictly before each next entry are scanned, today itself is never a break.
    std::set<QString> all = completedDates;
    all.insert(todayIso);
    // An entry that is not a date has no place on the calendar; skip it.
    std::erase_if(all, [](const QString& d) { return !parseIsoDate(d); });
    for (auto it = all.begin(); it != all.end() && std::next(it) != all.end(); ++it) {
        const QString& until = *std::next(it);
        // The string comparison works because ISO dates sort chronologically. With days 1 and 4
        // completed, days 2 and 3 become breaks. The parse cannot fail here because invalid
        // entries were erased.
        for (QDate day = parseIsoDate(*it)->addDays(1); dateIso(day) < until;
             day = day.addDays(1)) {
            const QString iso = dateIso(day);
            if (!completedDates.contains(iso))
                breaks.insert(iso);
        }
    }
    return breaks;
}

// An unparseable account date falls straight to today, not to startDate.
QDate calendarStart(const StreakData& streak, const QDateTime& now) {
    const QString& from = streak.accountCreatedDate && !streak.accountCreatedDate->isEmpty()
                              ? *streak.accountCreatedDate
                              : streak.startDate;
    return parseIsoDate(from).value_or(now.date());
}

} // namespace plodwise::streak
