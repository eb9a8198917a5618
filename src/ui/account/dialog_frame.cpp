/*
 * Wraps account dialog bodies in a modal card. openAccountDialog builds the card from a
 * DialogFrame, opens it on the window and returns the layer handle that the body keeps for closing
 * and relayout. footerRow and setDialogTitle serve bodies that already sit in a card.
 */
#include "account/dialog_frame.h"

#include "account/account_style.h"
#include "kit/modal_card.h"

#include <QHBoxLayout>
#include <QTimer>

namespace plodwise {

LayerHandle openAccountDialog(QWidget* anyWidget, QWidget* body, DialogFrame frame) {
    auto* card = new ModalCard(frame.title, frame.width, frame.closeButton);
    card->setSubtitle(frame.subtitle);
    card->setBody(body);
    // With no footer, the card's footer stays empty; a given footer takes the whole row through
    // stretch factor 1.
    if (frame.footer)
        card->footer()->addWidget(frame.footer, 1);
    card->setDismissable(frame.dismissable);
    ModalOptions options;
    options.initialFocus = frame.initialFocus;
    options.onClosed = std::move(frame.onClosed);
    const LayerHandle layer = openModal(anyWidget->window(), card, std::move(options));
    // The card was measured before its style sheets and fonts applied; measure it again once
    // it has been shown.
    QTimer::singleShot(0, card, [layer] { layer.relayout(); });
    return layer;
}

QWidget* footerRow(QWidget* cancel, QWidget* primary) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The gap is the footer gap less the focus-ring reach of both neighbouring buttons.
    layout->setSpacing(account_style::footerButtonGap - 2 * theme::focusRingReach);
    layout->addStretch();
    cancel->setParent(row);
    primary->setParent(row);
    layout->addWidget(cancel);
    layout->addWidget(primary);
    return row;
}

void setDialogTitle(QWidget* body, const QString& title) {
    // Walks up the parents, so a body nested anywhere inside the card finds it; with no card
    // above, nothing changes.
    for (QWidget* w = body; w; w = w->parentWidget()) {
        if (auto* card = qobject_cast<ModalCard*>(w)) {
            card->setTitle(title);
            return;
        }
    }
}

} // namespace plodwise
