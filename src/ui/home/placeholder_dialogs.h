#pragma once

class QWidget;

namespace plodwise {

class AppState;

// A stand-in until the editor exists: a one-line form that adds a task for today.
void openQuickAdd(QWidget* window, AppState& app);

} // namespace plodwise
