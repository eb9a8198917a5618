#pragma once

#include "platform/clock.h"

#include <QDate>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <set>

namespace plodwise {

// What the task editor holds while the user fills it in, and the rules that turn it into a
// creation request. Kinds: "once" (today), "tomorrow", "scheduled" (on `date`), "repeat".
struct TaskDraft {
    QString title;
    QString description;
    QString type = QStringLiteral("once");
    int times = 1;
    std::optional<QDate> date;
    QString frequency = QStringLiteral("daily"); // "daily", "weekly", "monthly"
    std::set<int> weekdays;                      // 0 = Sunday … 6 = Saturday
    int monthDay = 1;
    bool reminderOn = false;
    QString reminderTime = QStringLiteral("09:00");

    // Chooses the kind; "scheduled" picks the day after tomorrow when no date is chosen yet.
    void chooseType(const QString& kind, const Clock& clock);
    // Chooses the repeat kind; "weekly" starts with today's weekday when none is chosen.
    void setRepeatKind(const QString& kind, const Clock& clock);
    void toggleWeekday(int weekday);
};

// Either the request body or the translation key of the first check that failed.
struct DraftRequest {
    QJsonObject body;
    QString errorKey; // empty when the body is good to send

    bool ok() const { return errorKey.isEmpty(); }
};

// The checks of saving, in order, and the request they build.
DraftRequest buildCreateRequest(const TaskDraft& draft, const Clock& clock);

// Whether a reminder at this time of day may be chosen for the draft's day: any time for a
// repeating task, or a scheduled one without a date; otherwise a time still ahead.
bool isValidReminderTime(const TaskDraft& draft, int hour, int minute, const Clock& clock);

// The first selectable day of a scheduled task: the day after tomorrow.
QDate firstScheduledDay(const Clock& clock);

// A small number field: the value its text stands for while typing (nothing for a text that
// is no number), and the value Enter settles on (1 for no number); both within 1 … max.
std::optional<int> numFieldValue(const QString& text, int max);
int numFieldSettled(const QString& text, int max);

// Characters as people count them (grapheme clusters): "👍🏽" is one.
int graphemeCount(const QString& text);
// The text cut after `max` characters as people count them.
QString clipGraphemes(const QString& text, int max);

} // namespace plodwise
