#pragma once

#include "logic/day_summary.h"
#include "models/task.h"
#include "platform/clock.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What a task row of the day's list offers and shows, decided without widgets.
namespace plodwise {

// The controls a row has. What is absent is not drawn (the handle leaves its slot empty).
struct RowControls {
    bool reorder = false;    // the handle that opens the reorder menu
    bool checkBoxes = false; // one box, or one per check-off of the target
    bool postpone = false;
    bool pickup = false;
    bool edit = false;
    bool bell = false;
    bool remove = false;

    bool operator==(const RowControls&) const = default;
};

// The controls of `task` in `section` (reordering needs at least two tasks in it).
RowControls rowControls(const ShownSection& section, const Task& task);

// The reorder menu's moves, in menu order: "top" and "up" unless first, "down" and "bottom"
// unless last.
QStringList reorderChoices(bool isFirst, bool isLast);

// The whole list's ids after moving `id` in `direction` ("top", "up", "down", "bottom") within
// its section: the section's new order is written into the positions the section holds in the
// whole list, so tasks of other sections keep theirs. Unchanged when `id` is not in `section`.
QList<qint64> reorderedIds(const QList<qint64>& whole, const QList<qint64>& section, qint64 id,
                           const QString& direction);

// The checked count after a tap on box `box` (from 0): a ticked box takes one away, an
// unticked one adds one; a single box toggles between 0 and 1.
qint64 checkBoxTap(qint64 checked, qint64 target, int box);
// How many boxes a row draws, and whether box `box` is ticked.
int checkBoxCount(qint64 target);
bool isBoxTicked(qint64 checked, qint64 target, int box);

// What committing the in-place edit does.
struct EditCommit {
    enum class Outcome { cancel, unchanged, send };
    Outcome outcome = Outcome::cancel;
    // With send: exactly "text", "targetCount" (1 … 9) and "description".
    QJsonObject changes;

    bool operator==(const EditCommit&) const = default;
};

// The edit of `task` with what the user typed: an empty title cancels, a count that is not a
// number or below 1 keeps the task's, any count is limited to 1 … 9, and nothing is sent when
// nothing changed.
EditCommit commitEdit(const Task& task, const QString& title, const QString& count,
                      const QString& description);

// The trimmed description; empty when there is none.
QString trimmedDescription(const Task& task);

// The schedule badge of a repeating task, translated; nothing for other tasks and rules.
std::optional<QString> scheduleLabel(const Task& task);

// The due-date badge: today / tomorrow / yesterday, the weekday within the coming week, else
// month and day; the raw text when `dueDate` is not a date.
QString describeDueDate(const QString& dueDate, QDate today);

// What assistive tools say of a row: the title, its progress, its schedule, when it is due
// (unless today), whether it is overdue, and its reminder; in the current language.
QString rowAccessibleName(const Task& task, const ShownSection& section, QDate today, bool ringing,
                          const Clock& clock);

} // namespace plodwise
