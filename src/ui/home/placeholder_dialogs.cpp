#include "home/placeholder_dialogs.h"

#include "i18n/i18n.h"
#include "kit/app_toast.h"
#include "kit/overlay_host.h"
#include "kit/panel.h"
#include "logic/dates.h"
#include "state/app_state.h"
#include "state/fire_and_forget.h"
#include "theme/metrics.h"
#include "theme/palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace plodwise {
namespace {

// A dialog panel and the column its content goes in.
std::pair<Panel*, QVBoxLayout*> dialogCard(int spacing) {
    auto* card = new Panel;
    card->setFixedWidth(theme::dialogWidth);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(theme::dialogPaddingX, theme::dialogPaddingY, theme::dialogPaddingX,
                               theme::dialogPaddingY);
    layout->setSpacing(spacing);
    return {card, layout};
}

QLabel* titleLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;font-weight:600;")
                             .arg(theme::textPrimary.name())
                             .arg(theme::dialogTitleFontSize));
    return label;
}

} // namespace

void openSignInPlaceholder(QWidget* window, AppState& app) {
    const auto [card, layout] = dialogCard(12);
    layout->addWidget(titleLabel(I18n::t(QStringLiteral("auth.titleSignIn")), card));
    auto* note = new QLabel(I18n::t(QStringLiteral("auth.guestNote")), card);
    note->setWordWrap(true);
    note->setTextFormat(Qt::RichText);
    note->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;")
                            .arg(theme::textTertiary.name())
                            .arg(theme::smallFontSize));
    layout->addWidget(note);
    auto* guest = primaryButton(I18n::t(QStringLiteral("auth.guestBtn")), card);
    layout->addWidget(guest);
    const LayerHandle layer = OverlayHost::of(window)->addLayer(card, LayerOptions::dialog());
    QObject::connect(guest, &QAbstractButton::clicked, card, [&app, layer] {
        layer.close();
        try {
            app.continueAsGuest();
        } catch (...) {
            logFailure("going on as a guest", std::current_exception());
        }
    });
}

} // namespace plodwise
