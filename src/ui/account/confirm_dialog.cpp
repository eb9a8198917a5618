/*
 * Builds a yes-or-no card from a wrapped plain-text message and a footer with cancel and confirm
 * buttons, then opens it through openAccountDialog. Both buttons and the frame's onClosed share
 * one guarded answer function. Whichever path ends the card first reports the result.
 */
#include "account/confirm_dialog.h"

#include "account/account_style.h"
#include "account/dialog_frame.h"
#include "kit/panel.h"
#include "theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <memory>

namespace plodwise {

void showConfirmDialog(QWidget* anyWidget, const ConfirmTexts& texts,
                       std::function<void(bool)> onAnswer) {
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* message = new QLabel(texts.message, body);
    // Plain text, so marks in the message show as typed.
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setFont(theme::uiFont(theme::smallFontSize));
    message->setStyleSheet(QStringLiteral("color:%1;").arg(theme::textSecondary.name()));
    layout->addWidget(message);

    auto* footer = new QWidget;
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    // The focus-ring reach of both facing edges is taken off the spacing, so the visible gap
    // between the button bodies comes out near confirmButtonGap.
    row->setSpacing(account_style::confirmButtonGap - 2 * theme::focusRingReach);
    row->addStretch();
    auto* cancel = outlinedButton(texts.cancelLabel, footer);
    auto* confirm = dangerButton(texts.confirmLabel, footer);
    row->addWidget(cancel);
    row->addWidget(confirm);

    // The first answer wins; closing the card afterwards answers nothing more.
    auto answered = std::make_shared<bool>(false);
    auto answer = [answered, onAnswer = std::move(onAnswer)](bool yes) {
        if (*answered)
            return;
        *answered = true;
        if (onAnswer)
            onAnswer(yes);
    };
    DialogFrame frame;
    frame.title = texts.title;
    // A width of zero or below falls back to the usual modal width.
    frame.width = texts.width > 0 ? texts.width : theme::modalWidth;
    frame.footer = footer;
    // Focus starts on cancel, the choice that changes nothing.
    frame.initialFocus = cancel;
    frame.onClosed = [answer] {
        answer(false);
    };
    const LayerHandle layer = openAccountDialog(anyWidget, body, frame);
    QObject::connect(cancel, &QAbstractButton::clicked, body, [answer, layer] {
        answer(false);
        // The answer is given before closing. If closing calls onClosed, that call finds answered
        // already set and does nothing.
        layer.close();
    });
    QObject::connect(confirm, &QAbstractButton::clicked, body, [answer, layer] {
        answer(true);
        layer.close();
    });
}

} // namespace plodwise
