/*
 * Raises the top-level window of any widget: clears its minimised flag, shows it, raises it and
 * asks for activation, in that order.
 */
#include "kit/window_front.h"

#include <QWidget>

namespace plodwise {

void bringWindowToFront(QWidget* window) {
    if (!window)
        return;
    window = window->window();
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace plodwise
