#include "account/dialog_frame.h"

#include "kit/panel.h"
#include "theme/app_theme.h"
#include "theme/palette.h"

#include <QLabel>
#include <QVBoxLayout>

namespace plodwise {

LayerHandle openAccountDialog(QWidget* anyWidget, QWidget* body, DialogFrame frame) {
    auto* card = new Panel;
    card->setFixedWidth(frame.width);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    auto* title = new QLabel(frame.title, card);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setFont(theme::uiFont(theme::dialogTitleFontSize, QFont::DemiBold));
    title->setStyleSheet(QStringLiteral("color:%1;").arg(theme::textPrimary.name()));
    layout->addWidget(title);
    layout->addWidget(body);
    if (frame.footer)
        layout->addWidget(frame.footer);
    LayerOptions options = LayerOptions::dialog();
    options.dismissOnBarrierClick = frame.dismissable;
    options.dismissOnEscape = frame.dismissable;
    options.initialFocus = frame.initialFocus;
    options.onClosed = frame.onClosed;
    return OverlayHost::of(anyWidget->window())->addLayer(card, options);
}

void setDialogTitle(QWidget* body, const QString& title) {
    if (auto* label = body->parentWidget()->findChild<QLabel*>(QStringLiteral("dialogTitle")))
        label->setText(title);
}

} // namespace plodwise
