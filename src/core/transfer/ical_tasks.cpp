#include "transfer/ical_tasks.h"

#include "logic/dates.h"
#include "logic/reminder_logic.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <libical/ical.h>
#include <memory>

namespace plodwise::transfer {
namespace {

// Deleter that lets std::unique_ptr release a libical component with icalcomponent_free; to-dos
// added under the calendar in writeIcs have no owner of their own.
struct ComponentFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

// Turns a null pointer from libical into a null QString, so callers never build a string from
// null.
QString text(const char* utf8) {
    return utf8 ? QString::fromUtf8(utf8) : QString();
}

// --- writing ------------------------------------------------------------------------------

icaltimetype icalDate(QDate date) {
    // icaltime_null_date yields a date-only value, so DTSTART and DUE written from it carry a date
    // and no time of day.
    icaltimetype t = icaltime_null_date();
    t.year = date.year();
    t.month = date.month();
    t.day = date.day();
    return t;
}

// Milliseconds are cut to whole seconds by integer division, e.g. 1500 ms becomes second 1; the
// UTC zone makes the value written with a trailing Z.
icaltimetype icalUtc(qint64 ms) {
    return icaltime_from_timet_with_zone(time_t(ms / 1000), 0, icaltimezone_get_utc_timezone());
}

// An X- property is made from its value first and gets its name set afterwards; readTodo finds it
// again by that name.
void addX(icalcomponent* todo, const char* name, const QString& value) {
    icalproperty* p = icalproperty_new_x(value.toUtf8().constData());
    icalproperty_set_x_name(p, name);
    icalcomponent_add_property(todo, p);
}

// An absent optional writes no property at all, so reading leaves that field unset too.
void addX(icalcomponent* todo, const char* name, const std::optional<QString>& value) {
    if (value)
        addX(todo, name, *value);
}

// Whether a repeating task falls on the date, as the day rules read its rule.
bool ruleHits(const TaskRepeat& rule, QDate date) {
    // A daily rule hits every date.
    if (rule.kind == QLatin1String("daily"))
        return true;
    // QDate counts Monday 1 to Sunday 7; % 7 maps Sunday to 0, so weekdays use 0 for Sunday
    // through 6 for Saturday. A weekly rule with no weekday list never hits.
    if (rule.kind == QLatin1String("weekly"))
        return rule.weekdays && rule.weekdays->contains(date.dayOfWeek() % 7);
    // The month day is clamped to the month's length: monthDay 31 hits the 30th in a 30-day month;
    // an unset day means the 1st.
    if (rule.kind == QLatin1String("monthly"))
        return date.day() == qMin(rule.monthDay.value_or(1), date.daysInMonth());
    // Any other kind never hits.
    return false;
}

// RFC 5545 counts DTSTART as the first occurrence, so it has to be a day the rule hits.
QDate firstOccurrence(const TaskRepeat& rule, QDate from) {
    // Tries at most 366 days from `from`; a rule that never hits, such as weekly with no days,
    // falls back to `from` itself.
    for (int i = 0; i < 366; ++i)
        if (ruleHits(rule, from.addDays(i)))
            return from.addDays(i);
    return from;
}

icalrecurrencetype recurrenceOf(const TaskRepeat& rule) {
    icalrecurrencetype r;
    // Clearing resets every BY list to its end marker and the other fields to their defaults, so
    // only what is set below is written.
    icalrecurrencetype_clear(&r);
    if (rule.kind == QLatin1String("weekly")) {
        r.freq = ICAL_WEEKLY_RECURRENCE;
        int i = 0;
        for (int d : rule.weekdays.value_or(QList<int>()))
            r.by_day[i++] = short(d + 1); // libical: 1 = Sunday
        // ICAL_RECURRENCE_ARRAY_MAX ends a BY list; listOf stops at it when reading.
        r.by_day[i] = ICAL_RECURRENCE_ARRAY_MAX;
    } else if (rule.kind == QLatin1String("monthly")) {
        r.freq = ICAL_MONTHLY_RECURRENCE;
        const int day = rule.monthDay.value_or(1);
        // Days 1 to 28 exist in every month, so a single BYMONTHDAY means the same as ruleHits
        // there.
        if (day <= 28) {
            r.by_month_day[0] = short(day);
            r.by_month_day[1] = ICAL_RECURRENCE_ARRAY_MAX;
        } else {
            // "The 30th, or the last day of a shorter month."
            int i = 0;
            // Lists 28 through the day and keeps only the last one that exists in each month: day
            // 30 becomes BYMONTHDAY=28,29,30;BYSETPOS=-1, which gives the 30th in April and the
            // 28th in a 28-day February, as the clamp in ruleHits does. ruleOf reads back exactly
            // this shape.
            for (int d = 28; d <= day; ++d)
                r.by_month_day[i++] = short(d);
            r.by_month_day[i] = ICAL_RECURRENCE_ARRAY_MAX;
            r.by_set_pos[0] = -1;
            r.by_set_pos[1] = ICAL_RECURRENCE_ARRAY_MAX;
        }
    } else {
        // Any kind that is neither weekly nor monthly is written as a daily rule.
        r.freq = ICAL_DAILY_RECURRENCE;
    }
    return r;
}

icalcomponent* alarmOf(const Task& task, const Clock& clock) {
    const TaskFields& f = *task;
    icaltriggertype trigger{};
    icalproperty* triggerProperty = nullptr;
    if (task.isRepeat()) {
        const QString hhmm = reminderTimeOf(task, clock);
        const QTime time = QTime::fromString(hhmm, QStringLiteral("HH:mm"));
        if (!time.isValid())
            return nullptr;
        trigger.time = icaltime_null_time();
        // DTSTART of a repeating task is a date, so the reminder is an offset after its midnight:
        // "08:30" gives 30600 seconds.
        trigger.duration = icaldurationtype_from_int(time.msecsSinceStartOfDay() / 1000);
        triggerProperty = icalproperty_new_trigger(trigger);
        // RELATED=START ties the offset to DTSTART, which reminderOf uses as its base when
        // reading.
        icalproperty_add_parameter(triggerProperty, icalparameter_new_related(ICAL_RELATED_START));
    } else {
        // A one-off reminder is an absolute UTC instant taken from reminderAt.
        trigger.time = icalUtc(*f.reminderAt);
        trigger.duration = icaldurationtype_null_duration();
        triggerProperty = icalproperty_new_trigger(trigger);
        // VALUE=DATE-TIME marks the trigger as an instant rather than a duration.
        icalproperty_add_parameter(triggerProperty, icalparameter_new_value(ICAL_VALUE_DATETIME));
    }
    icalcomponent* alarm = icalcomponent_new_valarm();
    // A DISPLAY alarm that shows the task text as its description.
    icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
    icalcomponent_add_property(alarm, triggerProperty);
    icalcomponent_add_property(alarm, icalproperty_new_description(f.text.toUtf8().constData()));
    return alarm;
}

// `index` is the task's 1-based place in the export, used only to build a UID for a task whose id
// is 0.
icalcomponent* todoOf(const Task& task, const Clock& clock, int index) {
    const TaskFields& f = *task;
    icalcomponent* todo = icalcomponent_new_vtodo();
    // A task with id 0 gets a UID from the export time and its index, which differs for each task
    // of one export.
    const QString uid = f.id ? QStringLiteral("plodwise-task-%1").arg(f.id)
                             : QStringLiteral("plodwise-item-%1-%2").arg(clock.nowMs()).arg(index);
    icalcomponent_add_property(todo, icalproperty_new_uid(uid.toUtf8().constData()));
    icalcomponent_add_property(todo, icalproperty_new_dtstamp(icalUtc(clock.nowMs())));
    icalcomponent_add_property(todo, icalproperty_new_summary(f.text.toUtf8().constData()));
    if (f.description)
        icalcomponent_add_property(
            todo, icalproperty_new_description(f.description->toUtf8().constData()));

    // A repeating task has no due date: DTSTART anchors the rule, from its created date or today
    // when that is absent or does not parse.
    if (task.isRepeat() && f.repeat) {
        const QDate from =
            parseIsoDate(f.createdDate.value_or(QString())).value_or(clock.now().date());
        icalcomponent_add_property(
            todo, icalproperty_new_dtstart(icalDate(firstOccurrence(*f.repeat, from))));
        icalcomponent_add_property(todo, icalproperty_new_rrule(recurrenceOf(*f.repeat)));
    } else if (f.dueDate) {
        // A due date that does not parse writes no DUE.
        if (const auto due = parseIsoDate(*f.dueDate))
            icalcomponent_add_property(todo, icalproperty_new_due(icalDate(*due)));
    }

    // A repeating task is never written as completed; any other is finished when either completion
    // field is set.
    const bool finished = !task.isRepeat() && (f.completedDate || f.completedAt);
    icalcomponent_add_property(
        todo, icalproperty_new_status(finished ? ICAL_STATUS_COMPLETED : ICAL_STATUS_NEEDSACTION));
    if (finished) {
        qint64 at = f.completedAt.value_or(0);
        // When only the completion date is known, COMPLETED becomes local noon of that day;
        // reading turns the instant back into a local date.
        if (!f.completedAt) {
            const QDate day = *parseIsoDate(*f.completedDate);
            at = atLocal(clock.now(), day, QTime(12, 0)).toMSecsSinceEpoch();
        }
        icalcomponent_add_property(todo, icalproperty_new_completed(icalUtc(at)));
        icalcomponent_add_property(todo, icalproperty_new_percentcomplete(100));
    }
    if (f.updatedAt)
        icalcomponent_add_property(todo, icalproperty_new_lastmodified(icalUtc(*f.updatedAt)));

    // Fields with no iCalendar equal go out as X-PLODWISE- properties, which readTodo reads back
    // by these names; the id is written even when it is 0.
    addX(todo, "X-PLODWISE-TARGET", QString::number(f.targetCount));
    addX(todo, "X-PLODWISE-CHECKED", QString::number(f.checkedCount));
    addX(todo, "X-PLODWISE-ID", QString::number(f.id));
    addX(todo, "X-PLODWISE-CREATED-DATE", f.createdDate);
    addX(todo, "X-PLODWISE-POSTPONED-FROM", f.postponedFromDueDate);
    addX(todo, "X-PLODWISE-COMPLETED-DATE", f.completedDate);
    addX(todo, "X-PLODWISE-LAST-CHECKED", f.lastCheckedDate);
    if (f.sortOrder)
        addX(todo, "X-PLODWISE-SORT-ORDER", QString::number(*f.sortOrder));
    // The reminder time is written as text too, because readTodo prefers it to the time worked out
    // from the alarm.
    if (f.reminderAt) {
        addX(todo, "X-PLODWISE-REMINDER-TIME", reminderTimeOf(task, clock));
        if (icalcomponent* alarm = alarmOf(task, clock))
            icalcomponent_add_component(todo, alarm);
    }
    return todo;
}

// --- reading ------------------------------------------------------------------------------

// Where each BEGIN:VTODO stands, and whether the last one was ever closed. Those lines are
// short enough never to be folded, so the raw lines tell.
struct Outline {
    // Physical line number, from 1, of each BEGIN:VTODO, in file order.
    QList<int> todoLines;
    int todoEnds = 0;
    // Whether the first non-blank line is BEGIN:VCALENDAR.
    bool calendar = false;
    bool closed = false;            // END:VCALENDAR is there
    qsizetype afterLastTodo = -1;   // where the text after the last END:VTODO starts
    qsizetype beforeFirstTodo = -1; // where the first BEGIN:VTODO starts
};

// Splits on LF only; trimming removes the CR of CRLF and surrounding spaces, and upper-casing
// makes the match case-insensitive. Offsets count UTF-16 units of the text.
Outline outlineOf(const QString& text) {
    Outline o;
    int line = 0;
    bool first = true;
    qsizetype offset = 0;
    for (QStringView l : QStringView(text).split(u'\n')) {
        ++line;
        // Start of the following line, the +1 passing over the LF.
        const qsizetype next = offset + l.size() + 1;
        const QString word = l.trimmed().toString().toUpper();
        if (first && !word.isEmpty()) {
            o.calendar = word == QLatin1String("BEGIN:VCALENDAR");
            first = false;
        }
        if (word == QLatin1String("BEGIN:VTODO")) {
            o.todoLines.append(line);
            if (o.beforeFirstTodo < 0)
                o.beforeFirstTodo = offset;
        } else if (word == QLatin1String("END:VTODO")) {
            ++o.todoEnds;
            // The last line has no LF after it, so `next` can pass the end by one: for
            // "A\nEND:VTODO", next is 12 and the size 11, so 11 is kept.
            o.afterLastTodo = qMin(next, text.size());
        } else if (word == QLatin1String("END:VCALENDAR")) {
            o.closed = true;
        }
        offset = next;
    }
    return o;
}

// A time libical marks null, or one with year 0, counts as absent.
bool isNull(const icaltimetype& t) {
    return icaltime_is_null_time(t) || t.year == 0;
}

// The instant of a time; a date is its local midnight, a time without a zone (floating, or a
// TZID nobody defined) is read in the clock's zone.
std::optional<qint64> instantOf(const icaltimetype& t, const Clock& clock) {
    if (isNull(t))
        return std::nullopt;
    // An out-of-range date gives no instant rather than a wrong one.
    const QDate date(t.year, t.month, t.day);
    if (!date.isValid())
        return std::nullopt;
    if (t.is_date)
        return atLocal(clock.now(), date, QTime(0, 0)).toMSecsSinceEpoch();
    // With a known zone libical gives UTC seconds, scaled here to milliseconds.
    if (t.zone)
        return qint64(icaltime_as_timet_with_zone(t, t.zone)) * 1000;
    return atLocal(clock.now(), date, QTime(t.hour, t.minute, t.second)).toMSecsSinceEpoch();
}

// Date values and floating times keep their written date; a zoned time becomes an instant and then
// the clock's local date, so 23:30 UTC can fall on the next day in a zone east of UTC.
std::optional<QDate> localDateOf(const icaltimetype& t, const Clock& clock) {
    if (isNull(t))
        return std::nullopt;
    if (t.is_date || !t.zone)
        return QDate(t.year, t.month, t.day);
    const auto at = instantOf(t, clock);
    return at ? std::optional(clock.toLocal(*at).date()) : std::nullopt;
}

// Copies a fixed-size libical BY array up to its end marker or its size, whichever comes first.
QList<short> listOf(const short* values, int size) {
    QList<short> out;
    for (int i = 0; i < size && values[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        out.append(values[i]);
    return out;
}

// Either a rule, or a problem text naming the part that has no equal.
struct RuleRead {
    std::optional<TaskRepeat> rule;
    QString problem; // what cannot be held, as the rule writes it
};

// Exactly the rule, or the part of it that has no equal here. Never a near miss.
RuleRead ruleOf(const icalrecurrencetype& r, std::optional<QDate> anchor) {
    const auto fail = [](const QString& why) {
        return RuleRead{std::nullopt, why};
    };
    // Only daily, weekly and monthly frequencies have an equal; others fail with their FREQ name.
    if (r.freq != ICAL_DAILY_RECURRENCE && r.freq != ICAL_WEEKLY_RECURRENCE &&
        r.freq != ICAL_MONTHLY_RECURRENCE)
        return fail(QStringLiteral("FREQ=") + text(icalrecur_freq_to_string(r.freq)));
    // Intervals, counts and end dates cannot be held, so any of them rejects the whole rule.
    if (r.interval != 1)
        return fail(QStringLiteral("INTERVAL=%1").arg(r.interval));
    if (r.count > 0)
        return fail(QStringLiteral("COUNT=%1").arg(r.count));
    if (!isNull(r.until))
        return fail(QStringLiteral("UNTIL"));
    if (r.rscale)
        return fail(QStringLiteral("RSCALE"));
    // BY parts with no equal here; a non-empty one fails the rule under its name.
    const struct {
        const short* values;
        int size;
        const char* name;
    } unheld[] = {{r.by_second, ICAL_BY_SECOND_SIZE, "BYSECOND"},
                  {r.by_minute, ICAL_BY_MINUTE_SIZE, "BYMINUTE"},
                  {r.by_hour, ICAL_BY_HOUR_SIZE, "BYHOUR"},
                  {r.by_year_day, ICAL_BY_YEARDAY_SIZE, "BYYEARDAY"},
                  {r.by_week_no, ICAL_BY_WEEKNO_SIZE, "BYWEEKNO"},
                  {r.by_month, ICAL_BY_MONTH_SIZE, "BYMONTH"}};
    for (const auto& u : unheld)
        if (!listOf(u.values, u.size).isEmpty())
            return fail(QLatin1String(u.name));

    const QList<short> byDay = listOf(r.by_day, ICAL_BY_DAY_SIZE);
    QList<short> byMonthDay = listOf(r.by_month_day, ICAL_BY_MONTHDAY_SIZE);
    const QList<short> bySetPos = listOf(r.by_set_pos, ICAL_BY_SETPOS_SIZE);
    QList<int> weekdays;
    for (short d : byDay) {
        // A numbered weekday such as 2MO, the second Monday, has no equal.
        if (icalrecurrencetype_day_position(d) != 0)
            return fail(QStringLiteral("BYDAY=%1").arg(icalrecurrencetype_day_position(d)));
        // Shifts to 0 for Sunday, drops repeats and is sorted below, the same form recurrenceOf
        // writes from.
        const int day = int(icalrecurrencetype_day_day_of_week(d)) - 1; // libical: 1 = Sunday
        if (!weekdays.contains(day))
            weekdays.append(day);
    }
    std::sort(weekdays.begin(), weekdays.end());

    TaskRepeat rule;
    // Day lists for a month make no sense on a daily or weekly rule here, so they fail it.
    if (r.freq == ICAL_DAILY_RECURRENCE || r.freq == ICAL_WEEKLY_RECURRENCE) {
        if (!byMonthDay.isEmpty())
            return fail(QStringLiteral("BYMONTHDAY"));
        if (!bySetPos.isEmpty())
            return fail(QStringLiteral("BYSETPOS"));
        // Plain FREQ=DAILY with no BYDAY is the daily rule.
        if (r.freq == ICAL_DAILY_RECURRENCE && weekdays.isEmpty()) {
            rule.kind = QStringLiteral("daily");
            return {rule, {}};
        }
        // A daily rule limited to some weekdays is the weekly rule of those days.
        if (weekdays.isEmpty()) {
            if (!anchor)
                return fail(QStringLiteral("DTSTART"));
            // FREQ=WEEKLY without BYDAY repeats on the anchor's weekday, e.g. an anchor on a
            // Sunday gives weekday 0.
            weekdays.append(anchor->dayOfWeek() % 7);
        }
        rule.kind = QStringLiteral("weekly");
        rule.weekdays = weekdays;
        return {rule, {}};
    }

    // Monthly.
    if (!weekdays.isEmpty())
        return fail(QStringLiteral("BYDAY"));
    // Monthly rules take a single day; the day list is sorted so the run check below sees it in
    // order.
    rule.kind = QStringLiteral("monthly");
    std::sort(byMonthDay.begin(), byMonthDay.end());
    if (!bySetPos.isEmpty()) {
        // "Day n, or the last day of a shorter month": BYMONTHDAY=28,…,n;BYSETPOS=-1.
        const int last = byMonthDay.isEmpty() ? 0 : byMonthDay.last();
        // Accepts only the shape recurrenceOf writes: BYSETPOS=-1 with BYMONTHDAY running 28, 29,
        // … n for n from 29 to 31. 28,29,30 gives monthDay 30; 28,30 or a repeated day breaks the
        // run and fails.
        bool run = bySetPos == QList<short>{-1} && !byMonthDay.isEmpty() &&
                   byMonthDay.first() == 28 && last >= 29 && last <= 31;
        for (int i = 1; run && i < byMonthDay.size(); ++i)
            run = byMonthDay[i] == byMonthDay[i - 1] + 1;
        if (!run)
            return fail(QStringLiteral("BYSETPOS"));
        rule.monthDay = last;
        return {rule, {}};
    }
    int day = 0;
    if (byMonthDay.isEmpty()) {
        if (!anchor)
            return fail(QStringLiteral("DTSTART"));
        // Without BYMONTHDAY the rule repeats on the anchor's day, e.g. the 15th; an anchor past
        // the 28th fails below.
        day = anchor->day();
    } else if (byMonthDay.size() == 1) {
        day = byMonthDay.first();
    } else {
        return fail(QStringLiteral("BYMONTHDAY"));
    }
    // The last day of every month is day 31 here; any other day past the 28th would be
    // skipped in shorter months there and moved to their last day here.
    if (day == -1)
        day = 31;
    else if (day < 1 || day > 28)
        return fail(QStringLiteral("BYMONTHDAY=%1").arg(day));
    rule.monthDay = day;
    return {rule, {}};
}

// Gathers the properties into a list so callers can loop over them repeatedly without relying on
// libical's single iteration position per component.
QList<icalproperty*> propertiesOf(icalcomponent* c) {
    QList<icalproperty*> out;
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_ANY_PROPERTY))
        out.append(p);
    return out;
}

// Direct subcomponents of the given kind, gathered the same way.
QList<icalcomponent*> componentsOf(icalcomponent* c, icalcomponent_kind kind) {
    QList<icalcomponent*> out;
    for (icalcomponent* k = icalcomponent_get_first_component(c, kind); k;
         k = icalcomponent_get_next_component(c, kind))
        out.append(k);
    return out;
}

// The first parse error libical noted in the to-do or its alarms; empty when none.
QString parseErrorOf(icalcomponent* todo) {
    // The to-do and its direct subcomponents, where libical's parser leaves X-LIC-ERROR properties
    // for what it could not read.
    QList<icalcomponent*> parts{todo};
    parts += componentsOf(todo, ICAL_ANY_COMPONENT);
    for (icalcomponent* part : parts)
        for (icalproperty* p : propertiesOf(part))
            if (icalproperty_isa(p) == ICAL_XLICERROR_PROPERTY)
                return text(icalproperty_get_xlicerror(p));
    return {};
}

// The reminder read from one alarm: its instant and that instant's local HH:mm.
struct Reminder {
    std::optional<qint64> at;
    QString time;        // HH:MM
    bool offDay = false; // a repeating reminder that is not on the occurrence's own day
};

// An absolute trigger is read as it stands; a relative one is an offset from DTSTART, or from DUE
// with RELATED=END, falling back to the other when the preferred one is missing. On a date-only
// DTSTART, -PT15M gives 23:45 local on the day before, which for a repeating task is off its day.
Reminder reminderOf(icalcomponent* alarm, icalcomponent* todo, bool repeat, const Clock& clock) {
    Reminder out;
    icalproperty* p = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
    // An alarm without TRIGGER gives no reminder at all.
    if (!p)
        return out;
    const icaltriggertype trigger = icalproperty_get_trigger(p);
    if (!isNull(trigger.time)) {
        out.at = instantOf(trigger.time, clock);
    } else {
        icalparameter* related = icalproperty_get_first_parameter(p, ICAL_RELATED_PARAMETER);
        const bool toEnd = related && icalparameter_get_related(related) == ICAL_RELATED_END;
        icaltimetype base = toEnd ? icalcomponent_get_due(todo) : icalcomponent_get_dtstart(todo);
        if (isNull(base))
            base = toEnd ? icalcomponent_get_dtstart(todo) : icalcomponent_get_due(todo);
        const auto start = instantOf(base, clock);
        if (!start)
            return out;
        // The duration in seconds, negative before the base time, made milliseconds.
        const qint64 offset = qint64(icaldurationtype_as_int(trigger.duration)) * 1000;
        out.at = *start + offset;
        if (repeat && localDateOf(base, clock) != clock.toLocal(*out.at).date())
            out.offDay = true;
    }
    if (out.at)
        out.time = clock.toLocal(*out.at).toString(QStringLiteral("HH:mm"));
    return out;
}

// Properties a to-do may carry that have no place here, worth telling the user about.
bool isNoted(icalproperty_kind kind) {
    switch (kind) {
    case ICAL_CATEGORIES_PROPERTY:
    case ICAL_LOCATION_PROPERTY:
    case ICAL_URL_PROPERTY:
    case ICAL_ATTENDEE_PROPERTY:
    case ICAL_ORGANIZER_PROPERTY:
    case ICAL_ATTACH_PROPERTY:
    case ICAL_RELATEDTO_PROPERTY:
    case ICAL_COMMENT_PROPERTY:
    case ICAL_CONTACT_PROPERTY:
    case ICAL_RESOURCES_PROPERTY:
    case ICAL_GEO_PROPERTY:
    case ICAL_EXDATE_PROPERTY:
    case ICAL_RDATE_PROPERTY:
    case ICAL_DURATION_PROPERTY:
        return true;
    default:
        return false;
    }
}

// Keeps the text only when it parses as an ISO date; otherwise the field stays absent.
std::optional<QString> dateText(const QString& value) {
    return parseIsoDate(value) ? std::optional(value) : std::nullopt;
}

// One to-do as task fields; a reason key (and its detail) when it cannot be one.
struct TodoRead {
    TaskFields fields;
    QString skipKey;
    QString detail;
};

// Notes added to `result` along the way stay there even when the to-do is skipped afterwards.
TodoRead readTodo(icalcomponent* todo, Position at, ImportResult& result, const Clock& clock) {
    TodoRead out;
    TaskFields& f = out.fields;
    const auto skip = [&out](const char* key, const QString& detail = {}) {
        out.skipKey = QLatin1String(key);
        out.detail = detail;
        return out;
    };
    // Any libical parse error in the to-do or its alarms skips it whole, with the error text as
    // detail.
    if (const QString error = parseErrorOf(todo); !error.isEmpty())
        return skip("transfer.skip.badCalendarData", error);
    const QList<icalproperty*> props = propertiesOf(todo);
    // The first property of a kind in the to-do's snapshot, or null.
    const auto first = [&props](icalproperty_kind kind) -> icalproperty* {
        for (icalproperty* p : props)
            if (icalproperty_isa(p) == kind)
                return p;
        return nullptr;
    };
    // A RECURRENCE-ID changes one occurrence of another to-do, which has no equal here.
    if (first(ICAL_RECURRENCEID_PROPERTY))
        return skip("transfer.skip.occurrenceOverride");
    if (icalcomponent_get_status(todo) == ICAL_STATUS_CANCELLED)
        return skip("transfer.skip.cancelled");

    // The summary is trimmed; the description is kept as written, but only when it is not blank.
    if (icalproperty* p = first(ICAL_SUMMARY_PROPERTY))
        f.text = text(icalproperty_get_summary(p)).trimmed();
    if (icalproperty* p = first(ICAL_DESCRIPTION_PROPERTY)) {
        const QString d = text(icalproperty_get_description(p));
        if (!d.trimmed().isEmpty())
            f.description = d;
    }

    const icaltimetype start = icalcomponent_get_dtstart(todo);
    const icaltimetype due = icalcomponent_get_due(todo);
    const auto startDate = localDateOf(start, clock);
    const auto dueDate = localDateOf(due, clock);

    // More than one RRULE skips the to-do; a single one that ruleOf cannot hold skips it with the
    // part named.
    int rules = 0;
    for (icalproperty* p : props) {
        if (icalproperty_isa(p) != ICAL_RRULE_PROPERTY)
            continue;
        if (++rules > 1)
            return skip("transfer.skip.repeatUnsupported", QStringLiteral("RRULE"));
        const RuleRead rule = ruleOf(icalproperty_get_rrule(p), startDate ? startDate : dueDate);
        if (!rule.rule)
            return skip("transfer.skip.repeatUnsupported", rule.problem);
        f.type = QStringLiteral("repeat");
        f.repeat = rule.rule;
    }
    // A one-off task takes DUE as its due date, or DTSTART when DUE is missing; a repeating one
    // keeps neither.
    if (!f.repeat) {
        if (dueDate)
            f.dueDate = dateIso(*dueDate);
        else if (startDate)
            f.dueDate = dateIso(*startDate);
    }

    // Completion, as other programs mark it: any of the three.
    icalproperty* completed = first(ICAL_COMPLETED_PROPERTY);
    // A to-do counts as finished on STATUS:COMPLETED, on any COMPLETED property, or on 100 percent
    // or more.
    icalproperty* percent = first(ICAL_PERCENTCOMPLETE_PROPERTY);
    const int percentDone = percent ? icalproperty_get_percentcomplete(percent) : 0;
    const bool finished =
        icalcomponent_get_status(todo) == ICAL_STATUS_COMPLETED || completed || percentDone >= 100;
    // Progress between 1 and 99 percent, e.g. 40, has no place here and is noted.
    if (percentDone > 0 && percentDone < 100)
        result.drop(QStringLiteral("PERCENT-COMPLETE"), QStringLiteral("transfer.note.noProgress"),
                    at);
    // Repeating tasks here are never finished, so a finished repeating to-do is skipped.
    if (finished && f.repeat)
        return skip("transfer.skip.finishedRepeat");

    bool hasChecked = false;
    for (icalproperty* p : props) {
        const icalproperty_kind kind = icalproperty_isa(p);
        const QString name = text(icalproperty_get_property_name(p)).toUpper();
        // Names are matched upper-cased, so case does not matter. A number that does not parse
        // skips the to-do with the name as detail, e.g. X-PLODWISE-TARGET:abc; a date that does
        // not parse only leaves its field absent.
        if (kind == ICAL_X_PROPERTY && name.startsWith(QLatin1String("X-PLODWISE-"))) {
            const QString value = text(icalproperty_get_x(p)).trimmed();
            bool ok = true;
            if (name == QLatin1String("X-PLODWISE-TARGET"))
                f.targetCount = value.toLongLong(&ok);
            else if (name == QLatin1String("X-PLODWISE-CHECKED"))
                f.checkedCount = value.toLongLong(&ok), hasChecked = true;
            else if (name == QLatin1String("X-PLODWISE-ID"))
                f.id = value.toLongLong(&ok);
            else if (name == QLatin1String("X-PLODWISE-SORT-ORDER"))
                f.sortOrder = value.toLongLong(&ok);
            else if (name == QLatin1String("X-PLODWISE-CREATED-DATE"))
                f.createdDate = dateText(value);
            else if (name == QLatin1String("X-PLODWISE-POSTPONED-FROM"))
                f.postponedFromDueDate = dateText(value);
            else if (name == QLatin1String("X-PLODWISE-COMPLETED-DATE"))
                f.completedDate = dateText(value);
            else if (name == QLatin1String("X-PLODWISE-LAST-CHECKED"))
                f.lastCheckedDate = dateText(value);
            else if (name == QLatin1String("X-PLODWISE-REMINDER-TIME"))
                f.reminderTime = value;
            if (!ok)
                return skip("transfer.skip.badField", name);
        } else if (kind == ICAL_PRIORITY_PROPERTY) {
            // Priority 0 is undefined in RFC 5545, so only other values are noted.
            if (icalproperty_get_priority(p) != 0)
                result.drop(name, QStringLiteral("transfer.note.noPriority"), at,
                            QString::number(icalproperty_get_priority(p)));
        } else if (kind == ICAL_CLASS_PROPERTY) {
            // Only a class other than PUBLIC is noted.
            if (icalproperty_get_class(p) != ICAL_CLASS_PUBLIC)
                result.drop(name, QStringLiteral("transfer.note.noPrivacy"), at);
        } else if (isNoted(kind)) {
            // Categories get one note per comma-separated value; the other listed kinds, and
            // categories with no value, get one note without a value.
            const QString value =
                kind == ICAL_CATEGORIES_PROPERTY ? text(icalproperty_get_categories(p)) : QString();
            for (const QString& v : value.split(u',', Qt::SkipEmptyParts))
                result.drop(name, QStringLiteral("transfer.note.notKept"), at, v.trimmed());
            if (value.isEmpty())
                result.drop(name, QStringLiteral("transfer.note.notKept"), at);
        }
    }
    // LAST-MODIFIED becomes the update time, absent when it has no valid instant.
    if (icalproperty* p = first(ICAL_LASTMODIFIED_PROPERTY))
        f.updatedAt = instantOf(icalproperty_get_lastmodified(p), clock);
    // A to-do finished elsewhere without a checked count counts as fully checked; its completion
    // date comes from COMPLETED in local time unless an X-PLODWISE date already set one.
    if (finished) {
        if (!hasChecked)
            f.checkedCount = f.targetCount;
        if (completed) {
            f.completedAt = instantOf(icalproperty_get_completed(completed), clock);
            if (!f.completedDate && f.completedAt)
                f.completedDate = dateIso(clock.toLocal(*f.completedAt).date());
        }
    }

    // Only the first alarm is read; a second one adds a single note and ends the loop.
    const QList<icalcomponent*> alarms = componentsOf(todo, ICAL_VALARM_COMPONENT);
    for (int i = 0; i < alarms.size(); ++i) {
        if (i > 0) {
            result.drop(QStringLiteral("VALARM"), QStringLiteral("transfer.note.oneReminder"), at);
            break;
        }
        const Reminder reminder = reminderOf(alarms[i], todo, f.repeat.has_value(), clock);
        // A repeating reminder that falls on another day than its occurrence is dropped with a
        // note.
        if (reminder.offDay) {
            result.drop(QStringLiteral("VALARM"), QStringLiteral("transfer.note.reminderOffDay"),
                        at);
        } else if (reminder.at) {
            f.reminderAt = reminder.at;
            // A time from X-PLODWISE-REMINDER-TIME wins over the one worked out from the alarm.
            if (!f.reminderTime)
                f.reminderTime = reminder.time;
        }
    }
    // A reminder time without a reminder instant is not kept, so the X- property alone sets
    // nothing.
    if (!f.reminderAt)
        f.reminderTime.reset();
    return out;
}

} // namespace

// Each VTODO is added under the calendar, which the Component owner frees at the end.
QByteArray writeIcs(const QList<Task>& tasks, const Clock& clock) {
    Component calendar(icalcomponent_new_vcalendar());
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(),
                               icalproperty_new_prodid("-//Plodwise//Plodwise tasks 1//EN"));
    for (int i = 0; i < tasks.size(); ++i)
        icalcomponent_add_component(calendar.get(), todoOf(tasks[i], clock, i + 1));
    // libical's string buffer is copied into the QByteArray and then freed with libical's own
    // call.
    char* out = icalcomponent_as_ical_string_r(calendar.get());
    QByteArray bytes(out);
    icalmemory_free_buffer(out);
    return bytes;
}

ImportResult readIcs(const QByteArray& bytes, const Clock& clock) {
    // A refusal from decoding the bytes is returned as is.
    DecodedText decoded = decodeFile(bytes);
    if (decoded.refusal)
        return *decoded.refusal;
    const Outline outline = outlineOf(decoded.text);
    // The first non-blank line must open a calendar, or the file is refused as another format.
    if (!outline.calendar)
        return ImportResult::refused(QStringLiteral("transfer.error.notThisFormat"));
    // The limit is checked on raw BEGIN:VTODO lines, before libical parses anything.
    if (outline.todoLines.size() > kMaxTasks)
        return ImportResult::refused(QStringLiteral("transfer.error.tooManyTasks"),
                                     QString::number(outline.todoLines.size()));
    // A file cut off: read the to-dos that are whole and close the calendar after them.
    QString text = decoded.text;
    // Without END:VCALENDAR the text is cut after the last END:VTODO, or before the first
    // BEGIN:VTODO when none closed, then closed; with no to-do at all, the whole text is kept and
    // closed.
    if (!outline.closed) {
        const qsizetype keep =
            outline.afterLastTodo >= 0 ? outline.afterLastTodo : outline.beforeFirstTodo;
        if (keep >= 0)
            text.truncate(keep);
        text += QStringLiteral("\r\nEND:VCALENDAR\r\n");
    }
    const QByteArray utf8 = text.toUtf8();
    // A text libical cannot parse at all is refused as another format.
    Component root(icalparser_parse_string(utf8.constData()));
    if (!root)
        return ImportResult::refused(QStringLiteral("transfer.error.notThisFormat"));

    QList<icalcomponent*> calendars;
    // The root is either the calendar itself or holds several calendars, whose to-dos are all read
    // in order.
    if (icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT)
        calendars.append(root.get());
    else
        calendars = componentsOf(root.get(), ICAL_VCALENDAR_COMPONENT);
    QList<icalcomponent*> todos;
    for (icalcomponent* calendar : calendars)
        todos += componentsOf(calendar, ICAL_VTODO_COMPONENT);

    // A file cut off inside its last to-do: that one is incomplete, whatever libical kept.
    const bool cut = outline.todoEnds < outline.todoLines.size();
    const int complete = cut ? int(outline.todoLines.size()) - 1 : int(todos.size());
    ImportResult result;
    for (int i = 0; i < todos.size() && i < complete; ++i) {
        const Position at{i < outline.todoLines.size() ? outline.todoLines[i] : 0, i + 1};
        const TodoRead read = readTodo(todos[i], at, result, clock);
        if (!read.skipKey.isEmpty())
            result.skip(at, read.skipKey, read.detail);
        else
            addTask(result, at, read.fields, clock);
    }
    // The cut-off to-do is reported once, at its BEGIN line and ordinal.
    if (cut)
        result.skip({outline.todoLines.last(), int(outline.todoLines.size())},
                    QStringLiteral("transfer.skip.truncated"));
    return result;
}

} // namespace plodwise::transfer
