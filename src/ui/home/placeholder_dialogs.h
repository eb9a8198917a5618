#pragma once

class QWidget;

namespace plodwise {

class AppState;

// Stand-ins until the account and editor screens exist: a first-start prompt that lets the
// user go on as a guest, and a one-line form that adds a task for today.
void openSignInPlaceholder(QWidget* window, AppState& app);
void openQuickAdd(QWidget* window, AppState& app);

} // namespace plodwise
