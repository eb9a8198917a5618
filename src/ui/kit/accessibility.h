#pragma once

#include <QAccessible>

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
// What a control is to assistive tools: for a button, a radio button of an exclusive set, a
// page tab or a check box (a switch); for a container, for example a page tab list. Buttons
// without one are push buttons, or check boxes when they can be checked.
void setAccessibleRole(QWidget* widget, QAccessible::Role role);

} // namespace plodwise
