/*
 * Builds a modal one-line form in the window's overlay host that creates a single-occurrence task
 * due today from the typed text. openQuickAdd assembles the card and wires cancel, the add button
 * and Enter; the last two share one submit lambda. Submit starts addForToday as a fire-and-forget
 * coroutine, which posts the task and then uses a guarded pointer to the card to decide whether it
 * may still show a failure toast or close the layer.
 */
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
    // The card has the fixed dialog width; only the spacing between its rows comes from the
    // caller.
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

QCoro::Task<void> addForToday(AppState& app, QPointer<QWidget> card, LayerHandle layer,
                              QString text) {
    // The due date is today by the app clock at the moment of submitting, so a form left open past
    // midnight files the task for the new day.
    const QJsonObject body{{QStringLiteral("text"), text},
                           {QStringLiteral("type"), QStringLiteral("once")},
                           {QStringLiteral("targetCount"), 1},
                           {QStringLiteral("dueDate"), dateIso(app.clock().now())}};
    bool failed = false;
    try {
        co_await app.tasks().create(body);
    } catch (...) {
        logFailure("adding a task", std::current_exception());
        failed = true;
    }
    // The card may have been destroyed while the request was pending; nothing may touch it then.
    if (!card) // the form has closed meanwhile
        co_return;
    // On failure the form stays open with its text so it can be sent again; only success closes
    // the layer.
    if (failed)
        AppToast::show(card, I18n::t(QStringLiteral("toast.couldNotAddTask")));
    else
        layer.close();
}

} // namespace

void openQuickAdd(QWidget* window, AppState& app) {
    const auto [card, layout] = dialogCard(14);
    layout->addWidget(titleLabel(I18n::t(QStringLiteral("addModal.title")), card));
    auto* field = new QLineEdit(card);
    field->setMaxLength(120);
    field->setPlaceholderText(I18n::t(QStringLiteral("addModal.taskPlaceholder")));
    field->setAccessibleName(I18n::t(QStringLiteral("addModal.taskPlaceholder")));
    // On focus the border widens to the focus ring's width and the padding drops by a pixel to
    // make room for it.
    field->setStyleSheet(QStringLiteral("QLineEdit{color:%1;background:%2;border:1px solid %3;"
                                        "border-radius:%5px;padding:10px 12px;font-size:%6px;}"
                                        "QLineEdit:focus{border:%7px solid %4;padding:9px 11px;}")
                             .arg(theme::textPrimary.name(), theme::raisedSurface.name(),
                                  theme::cardOutline.name(), theme::focusRing.name())
                             .arg(theme::buttonRadius)
                             .arg(theme::bodyFontSize)
                             .arg(theme::focusRingWidth));
    layout->addWidget(field);
    auto* buttons = new QHBoxLayout;
    auto* cancel = outlinedButton(I18n::t(QStringLiteral("addModal.cancel")), card);
    auto* add = primaryButton(I18n::t(QStringLiteral("addModal.submitAdd")), card);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(add);
    layout->addLayout(buttons);

    LayerOptions options = LayerOptions::dialog();
    options.initialFocus = field;
    // The form opens as a dialog layer with the text field focused.
    const LayerHandle layer = OverlayHost::of(window)->addLayer(card, options);
    // The guarded pointer lets the coroutine learn whether the card still exists after its await.
    const QPointer<QWidget> alive(card);
    const auto submit = [&app, layer, field, alive] {
        const QString text = field->text().trimmed();
        // Empty or whitespace-only text shows a toast and sends nothing.
        if (text.isEmpty()) {
            AppToast::show(field, I18n::t(QStringLiteral("validation.titleRequired")));
            return;
        }
        fireAndForget(addForToday(app, alive, layer, text), "adding a task");
    };
    // Each connection uses the card as its context, so it is dropped when the card is destroyed.
    QObject::connect(cancel, &QAbstractButton::clicked, card, [layer] { layer.close(); });
    QObject::connect(add, &QAbstractButton::clicked, card, submit);
    QObject::connect(field, &QLineEdit::returnPressed, card, submit);
}

} // namespace plodwise
