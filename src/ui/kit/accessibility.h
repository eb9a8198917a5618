#pragma once

class QWidget;

namespace plodwise {

// How assistive tools see the program's own kinds of widget: the main window as a frame
// whose page drops out of the tree while a modal layer covers it, modal overlay layers as
// dialogs and menus, and menu rows as menu items. Installed once; safe to call again.
void installAccessibility();

// Marks `window` as the program's main window (a frame holding the page and its overlays).
void markAsFrame(QWidget* window);
// Marks a button as a row of a menu.
void markAsMenuItem(QWidget* button);

} // namespace plodwise
