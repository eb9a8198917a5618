#pragma once

#include "kit/overlay_host.h"

#include <QString>
#include <functional>

class QWidget;

namespace plodwise {

// Asks whether to delete the task named `taskText`, as a dialog over the deep barrier.
// `onAnswer` runs with true for "Delete", false for "Cancel"; a click beside the dialog or
// Escape closes it without an answer.
LayerHandle openDeleteDialog(QWidget* window, const QString& taskText,
                             std::function<void(bool yes)> onAnswer);

// Width of the question.
inline constexpr int kDeleteDialogWidth = 420;

} // namespace plodwise
