#pragma once

#include "models/task.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace plodwise {

// The day's view of the task list. Every list holds the very Task objects passed in.
struct DaySections {
    QList<Task> overdue;  // unfinished one-off tasks dated before today
    QList<Task> today;    // unfinished one-off tasks of today (or undated), repeats occurring today
    QList<Task> done;     // one-off tasks finished today, finished repeats occurring today
    QList<Task> tomorrow; // unfinished one-off tasks dated tomorrow
    QList<Task> upcoming; // unfinished one-off tasks dated after tomorrow, earliest first

    // Share of the day's tasks (overdue + today + done) that is done, 0 … 100.
    int pct() const;
    // At least one task is done and nothing of today or before is left.
    bool isDayComplete() const;
};

struct Motivation {
    QString emoji;
    QString message; // English; the screen shows the translation of "motivation." + id
    QString tier;    // visual tier, see tierStyle
    QString id;

    bool operator==(const Motivation&) const = default;
};

// Whether a repeating task occurs on the given calendar day.
bool repeatOccursOn(const Task& task, QDate day);

// Sorts the list (in server order) into the sections of the day of `now` (local time).
DaySections categorize(const QList<Task>& tasks, const QDateTime& now);

// The encouraging line for the day's figures; completedDays and spanDays come from the
// streak (0 while it is not loaded).
Motivation pickMotivation(int total, int done, int overdue, int completedDays, int spanDays);

} // namespace plodwise
