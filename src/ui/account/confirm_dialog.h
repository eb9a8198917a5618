#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace plodwise {

struct ConfirmTexts {
    QString title;
    QString message;
    QString confirmLabel;
    QString cancelLabel;
    int width = 0; // 0: the usual dialog width
};

// A yes-or-no question over a dimmed barrier. `onAnswer` runs once: true only for the
// confirm button; the cancel button, the close button, Escape and a click beside the card
// all answer false.
void showConfirmDialog(QWidget* anyWidget, const ConfirmTexts& texts,
                       std::function<void(bool)> onAnswer);

} // namespace plodwise
