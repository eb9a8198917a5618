/*
 * Builds the delete-confirmation card, wires its Cancel and Delete buttons to one shared answer
 * callback and opens the card as a modal layer, returning that layer's handle.
 */
#include "home/delete_dialog.h"

#include "i18n/i18n.h"
#include "kit/modal_card.h"
#include "kit/panel.h"
#include "theme/metrics.h"
#include "theme/palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <memory>

namespace plodwise {

LayerHandle openDeleteDialog(QWidget* window, const QString& taskText,
                             std::function<void(bool yes)> onAnswer) {
    auto* card = new ModalCard(I18n::t(QStringLiteral("confirm.deleteTaskTitle")),
                               kDeleteDialogWidth, false);
    auto* message = new QLabel(
        I18n::t(QStringLiteral("confirm.deleteTaskMessage"), {{QStringLiteral("name"), taskText}}));
    message->setWordWrap(true);
    // Plain text, so a task name containing markup characters is shown as typed rather than
    // interpreted.
    message->setTextFormat(Qt::PlainText);
    message->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;")
                               .arg(theme::textSecondary.name())
                               .arg(theme::bodyFontSize));
    card->setBody(message);
    QHBoxLayout* footer = card->footer();
    footer->addStretch();
    DialogButton* cancel = outlinedButton(I18n::t(QStringLiteral("confirm.defaultCancel")), card);
    DialogButton* confirm =
        dangerButton(I18n::t(QStringLiteral("confirm.deleteTaskConfirm")), card);
    footer->addWidget(cancel);
    footer->addWidget(confirm);

    // Shared, so the answer lambda, which is created before openModal returns, sees the handle
    // assigned below; both button lambdas copy the same pointer.
    auto handle = std::make_shared<LayerHandle>();
    const auto answer = [handle, onAnswer](bool yes) {
        // Once the layer has been closed, later clicks stop here without calling onAnswer; the
        // layer is closed before the callback runs.
        if (!handle->isOpen())
            return;
        handle->close();
        onAnswer(yes);
    };
    QObject::connect(cancel, &QAbstractButton::clicked, card, [answer] { answer(false); });
    QObject::connect(confirm, &QAbstractButton::clicked, card, [answer] { answer(true); });
    ModalOptions options;
    options.dim = DialogDim::deep;
    // Focus starts on Cancel rather than on the destructive button.
    options.initialFocus = cancel;
    *handle = openModal(window, card, options);
    return *handle;
}

} // namespace plodwise
