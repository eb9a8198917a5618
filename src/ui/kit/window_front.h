#pragma once

class QWidget;

namespace plodwise {

// Brings a top-level window to the front and gives it the focus: restored when minimised,
// shown again when it was hidden to the tray. Refusals by the window manager are ignored.
void bringWindowToFront(QWidget* window);

} // namespace plodwise
