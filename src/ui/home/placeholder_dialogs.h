#pragma once

class QWidget;

namespace plodwise {

class AppState;

// A stand-in until the account screens exist: a first-start prompt that lets the user go on
// as a guest.
void openSignInPlaceholder(QWidget* window, AppState& app);

} // namespace plodwise
