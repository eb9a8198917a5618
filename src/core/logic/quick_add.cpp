/*
 * Reads a typed quick-add line into a task draft and a cleaned title, and describes a draft back
 * as preview text. parseQuickAdd runs every pattern of the interface language's grammar, then
 * English's, over the line. It skips matches inside quotes and turns each remaining match into a
 * Candidate through read. The candidates are sorted leftmost and longest first. The loop then
 * keeps non-overlapping ones, at most one day or repeat, one time and one count. apply writes each
 * kept candidate into the draft, and titleWithout cuts the kept spans out of the title.
 * describeQuickAdd works from any TaskDraft, not only a parsed one.
 */
#include "logic/quick_add.h"

#include "i18n/date_format.h"
#include "i18n/i18n.h"
#include "logic/dates.h"
#include "logic/month_grid.h"
#include "logic/quick_add_grammar.h"
#include "logic/reminder_logic.h"

#include <QRegularExpression>
#include <algorithm>
#include <optional>

namespace plodwise {
namespace {

using quickadd::Grammar;
using quickadd::Pattern;
using quickadd::Rule;
using quickadd::Slot;
using Kind = QuickAddPart::Kind;

// What one match says.
struct Candidate {
    // start and end are offsets of the whole match in the line; end is exclusive.
    qsizetype start = 0;
    qsizetype end = 0;
    Rule rule = Rule::keep;
    int order = 0; // settles ties: the interface language first, then the rule's order
    std::optional<QDate> date;
    // Which fields are filled depends on the rule: date for days, frequency with weekdays or
    // monthDay for repeats, time for reminders, count for check-offs; the others keep their
    // defaults.
    QString frequency;
    std::set<int> weekdays;
    int monthDay = 1;
    QString time;
    int count = 1;
};

// keep maps to no kind: such a match claims its text so nothing overlapping is read there, but it
// changes neither the draft nor the title.
std::optional<Kind> kindOf(Rule rule) {
    switch (rule) {
    case Rule::keep:
        return std::nullopt;
    case Rule::today:
    case Rule::tomorrow:
    case Rule::dayAfterTomorrow:
    case Rule::weekday:
    case Rule::nextWeekday:
    case Rule::inDays:
    case Rule::onDate:
        return Kind::day;
    case Rule::everyDay:
    case Rule::everyWeekday:
    case Rule::everyWeek:
    case Rule::everyWeekdays:
    case Rule::everyMonth:
    case Rule::everyMonthOn:
        return Kind::repeat;
    case Rule::time:
    case Rule::timeAm:
    case Rule::timePm:
    case Rule::noon:
    case Rule::midnight:
        return Kind::time;
    case Rule::count:
        return Kind::count;
    }
    // Reached only by a value outside the enumerators, since every one is handled above.
    return std::nullopt;
}

// Digits of any script ("１９" as typed on a Japanese keyboard); -1 when there are none.
int numberOf(QStringView text) {
    // More than four digits is refused, which keeps the value within 9999. Empty text from an
    // unfilled slot gives -1, which every range check rejects.
    if (text.isEmpty() || text.size() > 4)
        return -1;
    int value = 0;
    for (const QChar c : text) {
        // digitValue gives the digit's value in any script and -1 for anything that is not a
        // digit.
        const int digit = c.digitValue();
        if (digit < 0)
            return -1;
        value = value * 10 + digit;
    }
    return value;
}

// Group i of pattern.groups is capture i + 1, since capture 0 is the whole match. The Reader holds
// references, so it must not outlive the pattern or the match.
class Reader {
public:
    Reader(const Pattern& pattern, const QRegularExpressionMatch& match)
        : m_pattern(pattern)
        , m_match(match) {}

    QString text(Slot slot) const {
        // The first group for the slot that actually captured wins, so a pattern may place one
        // slot in several alternatives.
        for (qsizetype i = 0; i < m_pattern.groups.size(); ++i) {
            if (m_pattern.groups[i] == slot && m_match.hasCaptured(static_cast<int>(i + 1)))
                return m_match.captured(static_cast<int>(i + 1));
        }
        return {};
    }
    // An empty capture counts as absent.
    bool has(Slot slot) const { return !text(slot).isEmpty(); }
    int number(Slot slot) const { return numberOf(text(slot)); }

private:
    const Pattern& m_pattern;
    const QRegularExpressionMatch& m_match;
};

// The weekday after today (a week on for today's own weekday).
QDate nextWeekday(QDate today, int weekday) {
    // With today a Wednesday (3) and Monday (1) asked for, (1 − 3 + 7) % 7 = 5 days ahead; today's
    // own weekday gives 0, which becomes 7.
    const int ahead = (weekday - weekdayIndex(today) + 7) % 7;
    return today.addDays(ahead == 0 ? 7 : ahead);
}

// The weekday in the week after this one.
QDate weekdayNextWeek(QDate today, int weekday, int firstDayOfWeek) {
    // intoWeek counts the days since the week's first day. With weeks from Monday (1) and today a
    // Wednesday, intoWeek is 2, next week starts 5 days on, and Friday adds (5 − 1) % 7 = 4.
    const int intoWeek = (weekdayIndex(today) - firstDayOfWeek + 7) % 7;
    const QDate nextWeek = today.addDays(7 - intoWeek);
    return nextWeek.addDays((weekday - firstDayOfWeek + 7) % 7);
}

// A written date: with a year, that day unless it is past; without, the next time it comes
// (29 February in the next leap year).
std::optional<QDate> resolveDate(QDate today, int year, int month, int day) {
    // With a year, a day that does not exist, such as 31 April, or one already past gives nothing.
    if (year > 0) {
        const QDate date(year, month, day);
        return date.isValid() && date >= today ? std::optional(date) : std::nullopt;
    }
    // Eight years ahead is the longest gap between leap years, so a written 29 February always
    // finds one. A day that never exists, such as 31 February, ends the loop with nothing.
    for (int y = today.year(); y <= today.year() + 8; ++y) {
        const QDate date(y, month, day);
        if (date.isValid() && date >= today)
            return date;
    }
    return std::nullopt;
}

std::optional<QString> timeOf(Rule rule, const Reader& read) {
    int hour = read.number(Slot::hour);
    // A half slot means 30 minutes; otherwise the minute slot, or 0 when it is absent. A minute
    // slot that is present but unreadable gives -1 and rejects the match.
    int minute = read.has(Slot::half) ? 30 : read.has(Slot::minute) ? read.number(Slot::minute) : 0;
    if (hour < 0 || minute < 0 || minute > 59)
        return std::nullopt;
    if (rule == Rule::time) {
        if (hour > 23)
            return std::nullopt;
    } else {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        // hour % 12 turns 12 into 0, so 12 am is 00 and 12 pm is 12; 7 pm is 7 + 12 = 19.
        hour = hour % 12 + (rule == Rule::timePm ? 12 : 0);
    }
    return two(hour) + QLatin1Char(':') + two(minute);
}

std::set<int> weekdaysOf(const QString& list, const Grammar& grammar) {
    std::set<int> out;
    // The item pattern lets the Reader find the weekday name among the item's own groups while the
    // item expression is matched repeatedly over the list.
    const Pattern item{Rule::keep, grammar.weekdayItem, grammar.itemGroups};
    for (auto it = grammar.weekdayItem.globalMatch(list); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const int weekday = grammar.weekdayOf(Reader(item, match).text(Slot::weekdayName));
        // Unknown names are skipped, and the set drops repeats and orders the days, so Friday,
        // Monday, Friday gives {1, 5}.
        if (weekday >= 0)
            out.insert(weekday);
    }
    return out;
}

// The value of a match; nothing when it names no real day, time or count.
std::optional<Candidate> read(const Pattern& pattern, const QRegularExpressionMatch& match,
                              const Grammar& grammar, QDate today) {
    const Reader in(pattern, match);
    Candidate c;
    c.start = match.capturedStart();
    c.end = match.capturedEnd();
    c.rule = pattern.rule;
    const auto inRange = [](int n, int low, int high) {
        return n >= low && n <= high;
    };
    switch (pattern.rule) {
    case Rule::keep:
        // keep matches are still returned, so they take part in the overlap rule.
        return c;
    case Rule::today:
        c.date = today;
        return c;
    case Rule::tomorrow:
        c.date = today.addDays(1);
        return c;
    case Rule::dayAfterTomorrow:
        c.date = today.addDays(2);
        return c;
    case Rule::weekday:
    case Rule::nextWeekday: {
        const int weekday = grammar.weekdayOf(in.text(Slot::weekdayName));
        if (weekday < 0)
            return std::nullopt;
        // weekday gives the next such day after today; nextWeekday gives that day in the following
        // week, counted from the grammar's first day of the week.
        c.date = pattern.rule == Rule::weekday
                     ? nextWeekday(today, weekday)
                     : weekdayNextWeek(today, weekday, grammar.firstDayOfWeek);
        return c;
    }
    case Rule::inDays: {
        const int days = in.number(Slot::number);
        // Only 1 to 366 days ahead are read; 0 or an unreadable number rejects the match.
        if (!inRange(days, 1, 366))
            return std::nullopt;
        c.date = today.addDays(days);
        return c;
    }
    case Rule::onDate: {
        const int month = in.has(Slot::monthName) ? grammar.monthOf(in.text(Slot::monthName))
                                                  : in.number(Slot::month);
        // A missing year is 0, which resolveDate reads as the next time the day comes. An
        // unreadable year gives -1 and is rejected.
        const int year = in.has(Slot::year) ? in.number(Slot::year) : 0;
        if (!inRange(month, 1, 12) || year < 0)
            return std::nullopt;
        // The day is not range-checked here: resolveDate's date validity rejects days such as 32
        // or an unreadable -1.
        c.date = resolveDate(today, year, month, in.number(Slot::day));
        return c.date ? std::optional(c) : std::nullopt;
    }
    case Rule::everyDay:
        c.frequency = QStringLiteral("daily");
        return c;
    case Rule::everyWeekday:
        c.frequency = QStringLiteral("weekly");
        // Monday to Friday in the Sunday-0 numbering.
        c.weekdays = {1, 2, 3, 4, 5};
        return c;
    case Rule::everyWeek:
        c.frequency = QStringLiteral("weekly");
        // Every week repeats on today's weekday, and every month on today's day of the month.
        c.weekdays = {weekdayIndex(today)};
        return c;
    case Rule::everyWeekdays:
        c.frequency = QStringLiteral("weekly");
        c.weekdays = weekdaysOf(in.text(Slot::weekdayList), grammar);
        // A list with no known weekday name rejects the match.
        return c.weekdays.empty() ? std::nullopt : std::optional(c);
    case Rule::everyMonth:
        c.frequency = QStringLiteral("monthly");
        c.monthDay = today.day();
        return c;
    case Rule::everyMonthOn:
        c.frequency = QStringLiteral("monthly");
        c.monthDay = in.number(Slot::monthDay);
        return inRange(c.monthDay, 1, 31) ? std::optional(c) : std::nullopt;
    case Rule::time:
    case Rule::timeAm:
    case Rule::timePm: {
        const auto time = timeOf(pattern.rule, in);
        if (!time)
            return std::nullopt;
        c.time = *time;
        return c;
    }
    case Rule::noon:
        c.time = QStringLiteral("12:00");
        return c;
    case Rule::midnight:
        c.time = QStringLiteral("00:00");
        return c;
    case Rule::count:
        c.count = in.number(Slot::number);
        // Only 1 to 9 check-offs are read.
        return inRange(c.count, 1, 9) ? std::optional(c) : std::nullopt;
    }
    return std::nullopt;
}

struct Span {
    qsizetype start;
    qsizetype end;
};

// Text in quotes is the user's own: nothing in it is read. An unclosed quote runs to the end.
QList<Span> quotedSpans(const QString& line) {
    // Each opening mark closes with the mark at the same index in closing; the third opening mark
    // also accepts U+201D as its close.
    static const QString opening = QStringLiteral("\"“„«「『＂");
    static const QString closing = QStringLiteral("\"”“»」』＂");
    QList<Span> out;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const qsizetype kind = opening.indexOf(line[i]);
        if (kind < 0)
            continue;
        qsizetype end = i + 1;
        while (end < line.size() && line[end] != closing[kind] &&
               !(kind == 2 && line[end] == QChar(0x201D)))
            ++end;
        // The span includes the closing mark and is capped at the line's end. Setting i to end
        // makes the scan go on after the closing mark.
        out.append({i, std::min(end + 1, line.size())});
        i = end;
    }
    return out;
}

bool overlaps(const Span& a, qsizetype start, qsizetype end) {
    // The spans are half-open, so spans that only touch do not overlap.
    return a.start < end && start < a.end;
}

// Separators met on both sides of a cut collapse into one. End punctuation left at either edge of
// the line by a cut is trimmed. A closing mark attaches to the word before it, so no space is put
// before one.
const QString kSeparators = QStringLiteral(",;、，·");
const QString kEndPunctuation = QStringLiteral(",;:、，·-–—");
const QString kClosing = QStringLiteral(",.;:!?)、。，！？）");

QString trimmedLeft(const QString& s) {
    qsizetype i = 0;
    while (i < s.size() && s[i].isSpace())
        ++i;
    return s.mid(i);
}

QString trimmedRight(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && s[n - 1].isSpace())
        --n;
    return s.left(n);
}

// The line without the parts: pieces joined with one space where a space stood beside the part,
// without one in scripts that write no spaces, and without the commas left orphaned.
QString titleWithout(const QString& line, const QList<Span>& cuts) {
    if (cuts.isEmpty())
        return line.trimmed();
    QStringList pieces;
    qsizetype at = 0;
    for (const Span& cut : cuts) {
        // parseQuickAdd passes cuts in order and without overlap, so n cuts leave n + 1 pieces.
        pieces << line.mid(at, cut.start - at);
        at = cut.end;
    }
    pieces << line.mid(at);

    QString out = pieces.first();
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        // A space is kept at a joint only if whitespace stood on either side of the cut, so
        // scripts written without spaces are joined directly.
        const bool spaced = (!out.isEmpty() && out.back().isSpace()) ||
                            (!pieces[i].isEmpty() && pieces[i].front().isSpace());
        const QString left = trimmedRight(out);
        QString right = trimmedLeft(pieces[i]);
        // For "milk, tomorrow, eggs" with "tomorrow" cut, the pieces "milk," and ", eggs" lose the
        // second comma and join as "milk, eggs".
        if (!left.isEmpty() && !right.isEmpty() && kSeparators.contains(left.back()) &&
            kSeparators.contains(right.front()))
            right = trimmedLeft(right.mid(1));
        const bool space =
            spaced && !left.isEmpty() && !right.isEmpty() && !kClosing.contains(right.front());
        out = left + (space ? QStringLiteral(" ") : QString()) + right;
    }
    out = out.trimmed();
    // A cut at the very start leaves punctuation in front: "tomorrow: call" becomes ": call" and
    // then "call".
    if (pieces.first().trimmed().isEmpty()) {
        while (!out.isEmpty() && (kEndPunctuation.contains(out.front()) || out.front().isSpace()))
            out.remove(0, 1);
    }
    if (pieces.last().trimmed().isEmpty()) {
        while (!out.isEmpty() && (kEndPunctuation.contains(out.back()) || out.back().isSpace()))
            out.chop(1);
    }
    return out;
}

void apply(const Candidate& c, Kind kind, TaskDraft& draft, QDate today) {
    switch (kind) {
    case Kind::day:
        // read sets a date for every day rule. Today becomes "once" and tomorrow "tomorrow",
        // neither with a date; any other day is "scheduled" with its date.
        if (*c.date == today) {
            draft.type = QStringLiteral("once");
        } else if (*c.date == today.addDays(1)) {
            draft.type = QStringLiteral("tomorrow");
        } else {
            draft.type = QStringLiteral("scheduled");
            draft.date = c.date;
        }
        break;
    case Kind::repeat:
        draft.type = QStringLiteral("repeat");
        draft.frequency = c.frequency;
        // weekdays and monthDay are copied for every repeat, including frequencies that do not use
        // them.
        draft.weekdays = c.weekdays;
        draft.monthDay = c.monthDay;
        break;
    case Kind::time:
        draft.reminderOn = true;
        draft.reminderTime = c.time;
        break;
    case Kind::count:
        draft.times = c.count;
        break;
    }
}

} // namespace

QuickAdd parseQuickAdd(const QString& line, const QString& language, const Clock& clock) {
    if (line.trimmed().isEmpty()) {
        // A blank line names nothing. The grammars (ICU's data and the regular expression
        // engine, megabytes once loaded) wait for the first real line, not the empty field
        // at start.
        QuickAdd out;
        out.title = titleWithout(line, {});
        out.draft.title = clipGraphemes(out.title, kQuickAddTitleMax);
        return out;
    }
    const QDate today = clock.now().date();
    QList<const Grammar*> grammars{&quickadd::grammarFor(language)};
    // English is always added as a fallback unless it is already the interface language; its index
    // 1 makes it lose ties.
    if (grammars.first()->code != QLatin1String("en"))
        grammars << &quickadd::grammarFor(QStringLiteral("en"));
    const QList<Span> quoted = quotedSpans(line);

    QList<Candidate> candidates;
    for (qsizetype g = 0; g < grammars.size(); ++g) {
        for (const Pattern& pattern : grammars[g]->patterns) {
            for (auto it = pattern.regex.globalMatch(line); it.hasNext();) {
                const QRegularExpressionMatch match = it.next();
                // An empty match would cut nothing and claim no text, so it is skipped.
                if (match.capturedLength() == 0)
                    continue;
                // A match touching a quoted span at all is dropped, even if it only partly
                // overlaps it.
                const bool inQuotes = std::any_of(quoted.begin(), quoted.end(), [&](const Span& q) {
                    return overlaps(q, match.capturedStart(), match.capturedEnd());
                });
                if (inQuotes)
                    continue;
                if (auto c = read(pattern, match, *grammars[g], today)) {
                    // For example, rule value 3 in the English fallback gives 1 × 100 + 3 = 103,
                    // which sorts after the interface grammar's rule 3 (order 3).
                    c->order = static_cast<int>(g) * 100 + static_cast<int>(pattern.rule);
                    candidates << *c;
                }
            }
        }
    }
    // Leftmost first, then the longest, then the interface language and the rule order.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.start != b.start)
            return a.start < b.start;
        if (a.end - a.start != b.end - b.start)
            return a.end - a.start > b.end - b.start;
        return a.order < b.order;
    });

    QuickAdd out;
    QList<Span> cuts;
    // Candidates come in order of their start, so one overlaps a part taken before it exactly
    // when it starts before the last one taken ends.
    qsizetype takenEnd = 0;
    bool hasWhen = false; // a day or a repeat: a task has one or the other
    bool hasTime = false;
    bool hasCount = false;
    // The pass is greedy: the first candidate in sort order that fits wins its place, and longer
    // alternatives starting later are never weighed against it.
    for (const Candidate& c : std::as_const(candidates)) {
        if (c.start < takenEnd)
            continue;
        const std::optional<Kind> kind = kindOf(c.rule);
        if (kind) {
            // Day and repeat share one flag, so "tomorrow every day" keeps only the earlier of the
            // two; a later one of the same kind is skipped without moving takenEnd.
            bool& seen = *kind == Kind::time ? hasTime : *kind == Kind::count ? hasCount : hasWhen;
            if (seen)
                continue;
            seen = true;
            apply(c, *kind, out.draft, today);
            out.parts << QuickAddPart{*kind, c.start, c.end - c.start};
            cuts << Span{c.start, c.end};
        }
        // A keep candidate moves takenEnd too, so its text blocks later matches while staying in
        // the title.
        takenEnd = c.end;
    }

    out.title = titleWithout(line, cuts);
    out.draft.title = clipGraphemes(out.title, kQuickAddTitleMax);
    // titleClipped compares QString sizes in UTF-16 units, after clipGraphemes has cut the title
    // to kQuickAddTitleMax.
    out.titleClipped = out.draft.title.size() < out.title.size();
    return out;
}

QString describeQuickAdd(const TaskDraft& draft) {
    QStringList parts;
    const auto t = [](const char* key, const QVariantHash& params = {}) {
        return I18n::t(QStringLiteral("quickAdd.preview.") + QLatin1String(key), params);
    };
    if (draft.type == QLatin1String("repeat")) {
        if (draft.frequency == QLatin1String("weekly")) {
            QStringList days;
            // The set gives the days in Sunday-0 order; each short name is formatted from that
            // weekday's sample date.
            for (const int d : draft.weekdays)
                days << dateformat::bySkeleton(weekdaySample(d), QStringLiteral("E"),
                                               I18n::intlLocale());
            parts << t("weekly", {{QStringLiteral("days"), days.join(QStringLiteral(", "))}});
        } else if (draft.frequency == QLatin1String("monthly")) {
            parts << t("monthly", {{QStringLiteral("day"), draft.monthDay}});
        } else {
            parts << t("everyDay");
        }
    } else if (draft.type == QLatin1String("tomorrow")) {
        parts << t("tomorrow");
    } else if (draft.type == QLatin1String("scheduled") && draft.date) {
        parts << t("onDate", {{QStringLiteral("date"),
                               dateformat::bySkeleton(*draft.date, QStringLiteral("MMMEd"),
                                                      I18n::intlLocale())}});
    } else {
        parts << t("today");
    }
    // One check-off is the default and is not described.
    if (draft.times > 1)
        parts << t("checkOffs", {{QStringLiteral("n"), draft.times}});
    if (draft.reminderOn) {
        // A reminder whose time canonicalReminderHHMM does not accept is left out of the preview.
        if (const auto time = canonicalReminderHHMM(draft.reminderTime))
            parts << t("reminder", {{QStringLiteral("time"), *time}});
    }
    return parts.join(QStringLiteral(" · "));
}

} // namespace plodwise
