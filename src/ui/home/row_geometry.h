#pragma once

#include "logic/task_row_rules.h"
#include "models/task.h"

#include <QDate>
#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>
#include <memory>

class QTextLayout;

namespace plodwise {

// What a row shows of its task and section; a row is drawn again only when these change.
struct RowInputs {
    Task task;
    RowControls controls;
    bool showDate = false;
    bool isOverdue = false;
    bool isUpcoming = false;
    bool isDoneSection = false;
    bool isFirst = false;
    bool isLast = false;
    bool ringing = false;
    QDate today;

    bool isDone() const { return task->checkedCount >= task->targetCount; }
    bool hasDescription() const { return !trimmedDescription(task).isEmpty(); }
    // Equal inputs draw the same row (the task compared by record, then by fields).
    bool sameAs(const RowInputs& other) const;
};

// A row's view state, kept per task id while the list changes under it.
struct RowViewState {
    bool expanded = false;
    bool editing = false;
    bool hovered = false;
    QString titleEdit;
    QString countEdit;
    QString descEdit;
};

// The fonts of a row in the current language.
struct RowFonts {
    QFont title;
    QFont titleDone; // struck through
    QFont count;
    QFont badge;
    QFont description;
    QFont pill;
    // Widths of the two pills, whose labels are the same on every row.
    int postponeWidth = 0;
    int pickupWidth = 0;

    // Made again when the language changes.
    static const RowFonts& current();
};

// One badge after the title.
struct RowBadge {
    enum class Kind { schedule, due };
    Kind kind;
    QString text; // upper case, as drawn
    QRect rect;   // in row coordinates
};

// Where everything of a row goes at a width. Computed from font metrics alone, so the list
// knows every row's height without making a widget for it.
struct RowGeometry {
    int height = 0;
    QRect handle;
    QRect boxes;
    QRect body; // the title and badges, or the edit form while editing
    QRect chevron;
    QRect postpone;
    QRect pickup;
    QRect edit;
    QRect bell;
    QRect remove;
    QRect description; // the open description's panel; empty when closed
    // The title's first line's top, its line height, and how it wraps (none: one line).
    int titleTop = 0;
    int lineHeight = 0;
    std::shared_ptr<QTextLayout> titleLayout;
    std::shared_ptr<QTextLayout> descriptionLayout;
    QList<RowBadge> badges;
    QString title;
    QString countSuffix; // "  × N", or empty
};

// The geometry of a row at `width`; `forPainting` also keeps the text layouts.
RowGeometry layoutRow(const RowInputs& inputs, const RowViewState& state, int width,
                      bool forPainting);

} // namespace plodwise
