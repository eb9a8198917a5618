#pragma once

#include "logic/task_sections.h"
#include "models/streak.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantHash>
#include <optional>

namespace plodwise {

enum class SectionKind { overdue, today, done, tomorrow, upcoming };

// One section of the day's list as it is shown, with the flags its rows are built from.
struct ShownSection {
    SectionKind kind;
    QString titleKey; // "sections.overdueTitle" …
    QList<Task> tasks;
    bool redHeader = false;  // the overdue section's header is red
    bool isOverdue = false;  // rows may be postponed from the past
    bool isUpcoming = false; // rows may be picked up for today
    bool isDoneSection = false;
    bool showDate = false;  // rows show their date
    bool showEmpty = false; // an empty list shows the placeholder instead of nothing
};

// A translated text to show: its key and the placeholders to fill.
struct KeyedText {
    QString key;
    QVariantHash params;

    bool operator==(const KeyedText&) const = default;
};

// Everything the home screen shows of a day, decided without widgets.
struct DaySummary {
    DaySections sections;
    int overdue = 0; // sizes of the overdue, today and done lists
    int todo = 0;
    int done = 0;
    int total = 0; // overdue + to do + done; tomorrow and upcoming do not count
    int pct = 0;
    bool dayComplete = false;
    // The streak as the motivation sees it: 0 and 0 until a streak with a start is loaded.
    int completedDays = 0;
    int spanDays = 0;
    Motivation motivation;
    KeyedText progress; // the line above the progress bar
    // The streak tile: "—" until a streak is loaded, else completed days "/" days since the
    // start (a streak without a start counts from today); alive puts the flame on it.
    QString streakValue;
    bool streakAlive = false;
    // The sections in the order they are shown; empty ones are left out but for to-do.
    QList<ShownSection> shown;
};

// The day of `now` for the list in server order and the streak (nullptr while none is loaded).
DaySummary summarizeDay(const QList<Task>& tasks, const StreakData* streak, const QDateTime& now);

// The sections of the day that are shown, in order, with their flags.
QList<ShownSection> shownSections(const DaySections& sections);

// Whether a change of the list finishes the day: only a change from a known incomplete day
// to a complete one does, so the first list seen never celebrates.
bool celebratesDayComplete(std::optional<bool> wasComplete, bool isComplete);

} // namespace plodwise
