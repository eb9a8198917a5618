#pragma once

#include "kit/overlay_host.h"
#include "theme/metrics.h"

#include <QString>
#include <functional>

class QWidget;

namespace plodwise {

// How an account dialog sits in its modal card.
struct DialogFrame {
    QString title;
    QString subtitle;
    int width = theme::modalWidth;
    bool closeButton = true;
    QWidget* footer = nullptr;
    // Escape and a click beside the card close it.
    bool dismissable = true;
    QWidget* initialFocus = nullptr;
    std::function<void()> onClosed;
};

// Puts `body` (and the footer row) in a modal card over a dimmed barrier on the window
// holding `anyWidget`.
LayerHandle openAccountDialog(QWidget* anyWidget, QWidget* body, DialogFrame frame);
// Changes the title of the card holding `body`.
void setDialogTitle(QWidget* body, const QString& title);
// A footer row aligned right: a plain button, then the primary one.
QWidget* footerRow(QWidget* cancel, QWidget* primary);

} // namespace plodwise
