#pragma once

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// How one interface language writes the parts of a quick-add line. The connecting words come
// from the "quickAdd.words" group of the language's translation table; weekday and month names,
// the first day of the week and the shapes of a short date come from ICU for its locale.
//
// Each word entry is a small template, matched in any letter case:
//   a|b      alternatives        [a]   optional        (a|b)  a group
//   <slot>   a slot (below)      " "   any whitespace, also none
// anything else stands for itself. Slots: <n> (a number), <monthDay>, <h>, <mm> (two digits),
// <m> (one or two), <half> (the "half" words: half an hour), <weekday> (wide name),
// <weekdayShort>, <weekdayNarrow>, <weekdayStem> (the wide name's first word), <weekdays>
// (a list of "weekdayItem" joined by the "and" words or whitespace), <date>.
namespace plodwise::quickadd {

// What a word entry recognises, in the order ties are settled (keep wins a tie).
enum class Rule {
    keep, // words that only look like a part: they stay in the title
    today,
    tomorrow,
    dayAfterTomorrow,
    weekday,
    nextWeekday,
    inDays,
    onDate,
    everyDay,
    everyWeekday,
    everyWeek,
    everyWeekdays,
    everyMonth,
    everyMonthOn,
    // Before the other times: in a tie ("a las 12 de la noche") the named hour wins.
    noon,
    midnight,
    time,
    timeAm,
    timePm,
    count,
};

// What a capture group of a compiled pattern holds.
enum class Slot {
    number,
    monthDay,
    hour,
    minute,
    half,
    weekdayName,
    weekdayList,
    year,
    month,
    monthName,
    day
};

struct Pattern {
    Rule rule = Rule::keep;
    QRegularExpression regex;
    QList<Slot> groups; // the slot of capture group i + 1
};

struct Grammar {
    QString code;
    QList<Pattern> patterns; // one per alternative of each entry, in Rule order
    // One item of a weekday list, its name in a group of `itemGroups`.
    QRegularExpression weekdayItem;
    QList<Slot> itemGroups;
    int firstDayOfWeek = 0; // 0 = Sunday … 6 = Saturday
    // Entries that are missing or do not compile, as "key: what is wrong".
    QStringList problems;

    // 0 = Sunday … 6 = Saturday, or -1 for a name the locale does not have (or shares).
    int weekdayOf(const QString& name) const;
    // 1 … 12, or -1.
    int monthOf(const QString& name) const;

    QHash<QString, int> weekdays; // case-folded name → weekday
    QHash<QString, int> months;   // case-folded name → month
};

// The grammar of a supported interface language ("en" for any other code), built on first use
// from the shipped translation table. User-interface thread only.
const Grammar& grammarFor(const QString& code);

} // namespace plodwise::quickadd
