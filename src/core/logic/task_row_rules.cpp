/*
 * Decides what a task row shows and does. This covers which controls appear for a task in its
 * section, reordering within a section, check-box ticking for multi-count tasks, edit commits, and
 * the localized schedule, due-date and accessibility text. The functions share no state; text
 * comes from I18n keys and dateformat skeletons in the I18n locale.
 */
#include "logic/task_row_rules.h"

#include "i18n/date_format.h"
#include "i18n/i18n.h"
#include "logic/dates.h"
#include "logic/reminder_logic.h"

#include <algorithm>

namespace plodwise {

RowControls rowControls(const ShownSection& section, const Task& task) {
    const bool once = task->type == QLatin1String("once");
    RowControls c;
    // Postponing applies only to one-off tasks, in the overdue section or in an ordinary section
    // that is neither upcoming nor done.
    c.postpone = once && (section.isOverdue || (!section.isUpcoming && !section.isDoneSection));
    c.pickup = once && section.isUpcoming;
    c.edit = !section.isDoneSection;
    // Reordering needs at least two tasks to move between.
    c.reorder = !section.isDoneSection && section.tasks.size() >= 2;
    c.checkBoxes = !section.isUpcoming;
    c.bell = !section.isDoneSection;
    c.remove = !section.isDoneSection;
    return c;
}

// The first row gets no upward moves and the last no downward ones; a single row gets none.
QStringList reorderChoices(bool isFirst, bool isLast) {
    QStringList out;
    if (!isFirst)
        out << QStringLiteral("top") << QStringLiteral("up");
    if (!isLast)
        out << QStringLiteral("down") << QStringLiteral("bottom");
    return out;
}

// Moves `id` within the section's order, then writes that order back into the slots section
// members hold in `whole`, leaving other ids in place. With whole [a,x,b,c], section [a,b,c] and c
// moved "top", the order becomes [c,a,b] in slots 0, 2, 3, giving [c,x,a,b]. "bottom" and any
// unknown direction go to the end.
QList<qint64> reorderedIds(const QList<qint64>& whole, const QList<qint64>& section, qint64 id,
                           const QString& direction) {
    QList<qint64> order = section;
    const qsizetype old = order.indexOf(id);
    if (old < 0)
        return whole;
    order.removeAt(old);
    qsizetype at = order.size();
    if (direction == QLatin1String("up"))
        at = old - 1;
    else if (direction == QLatin1String("down"))
        at = old + 1;
    else if (direction == QLatin1String("top"))
        at = 0;
    // The clamp keeps "up" on the first row (index -1) at 0 and "down" on the last at the end.
    order.insert(std::clamp<qsizetype>(at, 0, order.size()), id);

    QList<qsizetype> places;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (section.contains(whole[i]))
            places.append(i);
    }
    QList<qint64> out = whole;
    // The min guards against `whole` holding fewer section ids than `section`.
    for (qsizetype k = 0; k < std::min(places.size(), order.size()); ++k)
        out[places[k]] = order[k];
    return out;
}

int checkBoxCount(qint64 target) {
    // A target of 1 or less still gets one box.
    return target > 1 ? int(target) : 1;
}

bool isBoxTicked(qint64 checked, qint64 target, int box) {
    // With several boxes the first `checked` are ticked: checked 2 of 4 ticks boxes 0 and 1.
    return target > 1 ? box < checked : checked > 0;
}

// The count moves by one whichever box is tapped: checked 2 of 4 with box 3 tapped gives 3. A
// single box toggles between 0 and 1.
qint64 checkBoxTap(qint64 checked, qint64 target, int box) {
    if (target > 1)
        return isBoxTicked(checked, target, box) ? checked - 1 : checked + 1;
    return checked > 0 ? 0 : 1;
}

QString trimmedDescription(const Task& task) {
    return task->description ? task->description->trimmed() : QString();
}

EditCommit commitEdit(const Task& task, const QString& title, const QString& count,
                      const QString& description) {
    EditCommit out;
    const QString text = title.trimmed();
    if (text.isEmpty())
        return out;
    bool ok = false;
    // A count that is not a number, or below 1, keeps the current target; the result is then held
    // to 1 … 9.
    qint64 n = count.trimmed().toLongLong(&ok);
    if (!ok || n < 1)
        n = task->targetCount;
    n = std::clamp<qint64>(n, 1, 9);
    const QString desc = description.trimmed();
    // Descriptions are compared trimmed, so an absent description equals an empty one.
    if (text == task->text && n == task->targetCount && desc == trimmedDescription(task)) {
        out.outcome = EditCommit::Outcome::unchanged;
        return out;
    }
    out.outcome = EditCommit::Outcome::send;
    // All three fields are sent even when only one changed, and an empty description is sent as
    // "".
    out.changes = {{QStringLiteral("text"), text},
                   {QStringLiteral("targetCount"), n},
                   {QStringLiteral("description"), desc}};
    return out;
}

std::optional<QString> scheduleLabel(const Task& task) {
    if (!task.isRepeat() || !task->repeat)
        return std::nullopt;
    const TaskRepeat& rule = *task->repeat;
    if (rule.kind == QLatin1String("daily"))
        return I18n::t(QStringLiteral("task.repeat.everyDay"));
    if (rule.kind == QLatin1String("weekly")) {
        if (!rule.weekdays || rule.weekdays->isEmpty())
            return I18n::t(QStringLiteral("task.repeat.weeklyFallback"));
        // Seven or more entries read as every day.
        if (rule.weekdays->size() >= 7)
            return I18n::t(QStringLiteral("task.repeat.everyDay"));
        QList<int> days = *rule.weekdays;
        std::sort(days.begin(), days.end());
        QStringList names;
        // 7 January 2024 was a Sunday, day 0.
        const QDate sunday(2024, 1, 7);
        for (int d : days)
            names << dateformat::bySkeleton(sunday.addDays(((d % 7) + 7) % 7), QStringLiteral("E"),
                                            I18n::intlLocale());
        return names.join(QStringLiteral(", "));
    }
    if (rule.kind == QLatin1String("monthly"))
        return I18n::t(QStringLiteral("task.repeat.monthlyDay"),
                       {{QStringLiteral("day"), rule.monthDay.value_or(1)}});
    return std::nullopt;
}

QString describeDueDate(const QString& dueDate, QDate today) {
    const std::optional<QDate> due = parseIsoDate(dueDate);
    // A due date that does not parse is shown verbatim.
    if (!due)
        return dueDate;
    const int n = daysBetween(dateIso(today), dueDate);
    switch (n) {
    case 0:
        return I18n::t(QStringLiteral("task.due.today"));
    case 1:
        return I18n::t(QStringLiteral("task.due.tomorrow"));
    case -1:
        return I18n::t(QStringLiteral("task.due.yesterday"));
    default:
        break;
    }
    // Two to six days ahead gives the weekday name; anything else, including days before
    // yesterday, gives month and day.
    const QString skeleton = n >= 2 && n <= 6 ? QStringLiteral("EEEE") : QStringLiteral("MMMd");
    return dateformat::bySkeleton(*due, skeleton, I18n::intlLocale());
}

QString rowAccessibleName(const Task& task, const ShownSection& section, QDate today, bool ringing,
                          const Clock& clock) {
    // Parts follow a fixed order: text, progress, schedule, due, overdue, then reminder.
    QStringList parts{task->text};
    if (task->targetCount > 1)
        parts << I18n::t(QStringLiteral("task.a11y.progress"),
                         {{QStringLiteral("done"), task->checkedCount},
                          {QStringLiteral("total"), task->targetCount}});
    else
        parts << I18n::t(task->checkedCount >= task->targetCount
                             ? QStringLiteral("task.a11y.done")
                             : QStringLiteral("task.a11y.notDone"));
    if (const std::optional<QString> schedule = scheduleLabel(task))
        parts << *schedule;
    // A task due today adds no due part.
    if (task->dueDate && parseIsoDate(*task->dueDate)) {
        switch (daysBetween(dateIso(today), *task->dueDate)) {
        case 0:
            break;
        case 1:
            parts << I18n::t(QStringLiteral("task.a11y.dueTomorrow"));
            break;
        case -1:
            parts << I18n::t(QStringLiteral("task.a11y.dueYesterday"));
            break;
        default:
            parts << I18n::t(QStringLiteral("task.a11y.dueOn"),
                             {{QStringLiteral("date"), describeDueDate(*task->dueDate, today)}});
            break;
        }
    }
    if (section.isOverdue)
        parts << I18n::t(QStringLiteral("task.a11y.overdue"));
    // While ringing, the ringing notice replaces the reminder time.
    if (ringing)
        parts << I18n::t(QStringLiteral("task.a11y.ringing"));
    else if (task->reminderAt)
        parts << I18n::t(QStringLiteral("task.a11y.reminderAt"),
                         {{QStringLiteral("time"), formatReminderHHMM(task->reminderAt, clock)}});
    return parts.join(I18n::t(QStringLiteral("task.a11y.separator")));
}

} // namespace plodwise
