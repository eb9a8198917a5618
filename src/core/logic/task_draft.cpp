/*
 * Holds the task editor's state and turns it into a JSON creation request, besides checking
 * reminder times and handling number fields and grapheme counts. The TaskDraft mutators keep
 * related fields in step: a date for "scheduled", and a weekday for "weekly". buildCreateRequest
 * runs its checks in a fixed order, returns the first failure's translation key, and otherwise
 * builds the body. Reminder instants come from reminder_logic, and every reading of now goes
 * through the Clock.
 */
#include "logic/task_draft.h"

#include "logic/dates.h"
#include "logic/reminder_logic.h"

#include <QJsonArray>
#include <QTextBoundaryFinder>
#include <algorithm>

namespace plodwise {
namespace {

// Sent as the type of every non-repeating kind, so "tomorrow" and "scheduled" reach the server as
// "once" with a dueDate.
const QString kOnce = QStringLiteral("once");

// Tomorrow and the day after are the next calendar days, not now + 24 h, which stays on the
// same date early on a day whose clocks go back.
QDate todayOf(const Clock& clock) {
    return clock.now().date();
}

// "scheduled" without a date, "once", and any unknown kind all fall back to today.
QDate dayOfKind(const TaskDraft& draft, const Clock& clock) {
    if (draft.type == QLatin1String("tomorrow"))
        return todayOf(clock).addDays(1);
    if (draft.type == QLatin1String("scheduled") && draft.date)
        return *draft.date;
    return todayOf(clock);
}

QList<int> sortedWeekdays(const TaskDraft& draft) {
    return QList<int>(draft.weekdays.begin(), draft.weekdays.end()); // a std::set is sorted
}

} // namespace

void TaskDraft::chooseType(const QString& kind, const Clock& clock) {
    type = kind;
    // A date is filled in only when none exists, so switching kinds and back keeps the chosen
    // date.
    if (kind == QLatin1String("scheduled") && !date)
        date = firstScheduledDay(clock);
}

void TaskDraft::setRepeatKind(const QString& kind, const Clock& clock) {
    frequency = kind;
    // % 7 maps Qt's Sunday (7) to 0, the draft's Sunday.
    if (kind == QLatin1String("weekly") && weekdays.empty())
        weekdays.insert(todayOf(clock).dayOfWeek() % 7);
}

void TaskDraft::toggleWeekday(int weekday) {
    // erase returns the number removed; 0 means the day was absent, so it is added, which makes
    // this a toggle.
    if (!weekdays.erase(weekday))
        weekdays.insert(weekday);
}

QDate firstScheduledDay(const Clock& clock) {
    return todayOf(clock).addDays(2);
}

DraftRequest buildCreateRequest(const TaskDraft& draft, const Clock& clock) {
    // A failure carries an empty body and the error key.
    const auto fail = [](const char* key) {
        return DraftRequest{{}, QString::fromLatin1(key)};
    };
    const QString title = draft.title.trimmed();
    if (title.isEmpty())
        return fail("validation.titleRequired");
    QJsonObject body{{QStringLiteral("text"), title}, {QStringLiteral("targetCount"), draft.times}};
    const QString description = draft.description.trimmed();
    if (!description.isEmpty())
        body.insert(QStringLiteral("description"), description);

    const bool repeat = draft.type == QLatin1String("repeat");
    // Checks run title, date, then weekday, and the first failure is the one reported.
    if (draft.type == QLatin1String("scheduled") && !draft.date)
        return fail("toast.pickDate");
    if (repeat) {
        if (draft.frequency == QLatin1String("weekly") && draft.weekdays.empty())
            return fail("toast.pickWeekday");
        QJsonObject rule{{QStringLiteral("kind"), draft.frequency}};
        if (draft.frequency == QLatin1String("weekly")) {
            QJsonArray days;
            for (int d : draft.weekdays)
                days.append(d);
            rule.insert(QStringLiteral("weekdays"), days);
        } else if (draft.frequency == QLatin1String("monthly")) {
            // Only monthly rules carry monthDay and only weekly ones carry weekdays; a daily rule
            // sends its kind alone.
            rule.insert(QStringLiteral("monthDay"), draft.monthDay);
        }
        body.insert(QStringLiteral("type"), QStringLiteral("repeat"));
        body.insert(QStringLiteral("repeat"), rule);
    } else {
        body.insert(QStringLiteral("type"), kOnce);
        // The due date is resolved now: "tomorrow" becomes a concrete date one day after today.
        body.insert(QStringLiteral("dueDate"), dateIso(dayOfKind(draft, clock)));
    }

    if (draft.reminderOn) {
        const QDateTime now = clock.now();
        std::optional<qint64> reminder;
        if (repeat) {
            std::optional<int> monthDay;
            std::optional<QList<int>> weekdays;
            if (draft.frequency == QLatin1String("monthly"))
                monthDay = draft.monthDay;
            if (draft.frequency == QLatin1String("weekly"))
                weekdays = sortedWeekdays(draft);
            // From the time of day itself: today's reading of it may be one the clocks skip.
            reminder = nextRepeatReminderAtTime(draft.frequency, monthDay, draft.reminderTime,
                                                weekdays, clock);
        } else {
            // Noon of the due day supplies the date; computeReminderAt replaces the time with
            // reminderTime.
            const QDateTime day = atLocal(now, dayOfKind(draft, clock), QTime(12, 0));
            reminder = computeReminderAt(day, draft.reminderTime);
            // A one-off reminder at or before now is refused: "08:00" for today at 09:00 fails.
            if (reminder && clock.nowMs() >= *reminder)
                return fail("addModal.reminderInPast");
        }
        // An invalid time, or a repeat rule that finds no day, sends no reminder at all rather
        // than failing.
        if (reminder) {
            body.insert(QStringLiteral("reminderAt"), *reminder);
            // Kept with the task: a repeating reminder comes back to it after a snooze or a
            // day whose clocks skip it.
            if (const auto time = canonicalReminderHHMM(draft.reminderTime))
                body.insert(QStringLiteral("reminderTime"), *time);
        }
    }
    return {body, {}};
}

bool isValidReminderTime(const TaskDraft& draft, int hour, int minute, const Clock& clock) {
    // Any time suits a repeat, since the next-occurrence search skips times already past.
    if (draft.type == QLatin1String("repeat"))
        return true;
    if (draft.type == QLatin1String("scheduled") && !draft.date)
        return true;
    const QDateTime now = clock.now();
    const QDateTime day = atLocal(now, dayOfKind(draft, clock), QTime(12, 0));
    const auto at = computeReminderAt(day, two(hour) + QLatin1Char(':') + two(minute));
    return at && clock.nowMs() < *at;
}

std::optional<int> numFieldValue(const QString& text, int max) {
    bool ok = false;
    const int n = text.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    // Clamped into 1 … max: "0" and "-3" give 1, and "42" with max 9 gives 9.
    return std::clamp(n, 1, max);
}

int numFieldSettled(const QString& text, int max) {
    return numFieldValue(text, max).value_or(1);
}

int graphemeCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // toNextBoundary returns -1 at the end, so each boundary counts one cluster and empty text
    // gives 0.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString clipGraphemes(const QString& text, int max) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    // Fewer than `max` clusters returns the text whole; a max of 0 or less leaves end at 0 and
    // returns an empty string.
    for (int i = 0; i < max; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text;
        end = next;
    }
    return text.left(end);
}

} // namespace plodwise
