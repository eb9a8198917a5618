#pragma once

#include "logic/task_draft.h"
#include "platform/clock.h"

#include <QList>
#include <QString>

// A task typed as one line ("Water the plants every Mon and Thu at 7pm x2"): which words say
// when, how often, when to remind and how many check-offs, and the rest as its title.
namespace plodwise {

// The editor's title field stops at this many characters (as people count them).
constexpr int kQuickAddTitleMax = 120;

struct QuickAddPart {
    enum class Kind { day, repeat, time, count };
    Kind kind = Kind::day;
    // Where it stands in the line, in UTF-16 code units as text fields count them.
    qsizetype start = 0;
    qsizetype length = 0;

    bool operator==(const QuickAddPart&) const = default;
};

struct QuickAdd {
    QString title;             // the line without its parts, trimmed
    QList<QuickAddPart> parts; // in the order of the line
    // What the editor would hold for the same task; buildCreateRequest turns it into the
    // request and applies the editor's checks. Its title is cut to kQuickAddTitleMax.
    TaskDraft draft;
    bool titleClipped = false;
};

// Reads a line in the grammar of the interface language `language`, and in English's, which
// is always understood. Recognised anywhere in the line, at most one of each kind:
//  - a day: today, tomorrow, the day after, a weekday name (the next one after today),
//    "next <weekday>" (that day in the next week, weeks starting as the language's calendar
//    starts them), "in N days", a date in the language's short forms or as 2025-03-14 (without
//    a year, the next time it comes; a date already past stays in the title);
//  - or a repeat: every day, every weekday (Monday to Friday), every week (on today's
//    weekday), every <weekday>[, <weekday> and <weekday>], every month (on today's day of
//    the month) or on a given day of the month;
//  - a time of day for the reminder;
//  - a target count of 1 to 9.
// Whatever is not recognised stays in the title; so does anything in quotes (the quotes
// too), the second of two parts of one kind, and a day after a repeat or a repeat after a day.
QuickAdd parseQuickAdd(const QString& line, const QString& language, const Clock& clock);

// What the draft will make, in the current interface language, e.g.
// "Weekly on Mon, Thu · 2 check-offs · reminder 19:00".
QString describeQuickAdd(const TaskDraft& draft);

} // namespace plodwise
