/*
 * Builds the reminder popover: a caption, a TimeField seeded from the task's reminder and limited
 * by a validator, a Set button, and a Clear button when the task already has a reminder. Set and
 * Clear both run apply(), which disables the controls, sends the rewritten task to the task store
 * and emits finished() on success. showReminderPopover() adds the panel as an overlay layer placed
 * by reminderPopoverRect() and closes that layer on finished(). A failure is logged and the
 * controls are enabled again so the user can retry.
 */
#include "reminders/reminder_popover.h"

#include "editor/time_field.h"
#include "i18n/i18n.h"
#include "kit/app_toast.h"
#include "kit/hover_button.h"
#include "kit/panel.h"
#include "logic/reminder_choice.h"
#include "state/app_state.h"
#include "state/fire_and_forget.h"
#include "theme/app_theme.h"
#include "theme/metrics.h"
#include "theme/palette.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace plodwise {
namespace {

using namespace theme;

// The popover's width and the height its placement assumes.
constexpr int kWidth = 170;
// Placement uses this fixed height because the panel's real height is known only after layout.
constexpr int kAssumedHeight = 176;
// Its distance from the bell and from the window's edges.
constexpr int kBellGap = 6;
constexpr int kEdgeGap = 8;

// The colours of a button in one state; hover progress blends the rest look into the hot one.
struct ButtonLook {
    QColor fill;
    QColor text;
    QColor border;
};

// Set and Clear: a look at rest and one under the pointer; disabled, the rest look, faded.
class PopoverButton : public HoverButton {
public:
    PopoverButton(ButtonLook rest, ButtonLook hot, QWidget* parent)
        : HoverButton(parent)
        , m_rest(rest)
        , m_hot(hot) {
        setFont(uiFont(smallFontSize, QFont::DemiBold));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override {
        const QFontMetrics fm(font());
        // 12 px of padding beside the text and 6 px above and below, plus the focus ring's reach
        // on every side so the ring fits inside the widget.
        return {fm.horizontalAdvance(text()) + 24 + 2 * focusRingReach,
                fm.height() + 12 + 2 * focusRingReach};
    }
    QRectF bodyRect() const override {
        // The body is inset by the focus ring's reach, leaving that margin for paintFocusRing().
        return QRectF(rect()).adjusted(focusRingReach, focusRingReach, -focusRingReach,
                                       -focusRingReach);
    }
    qreal bodyRadius() const override { return highlightRadius; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled())
            p.setOpacity(disabledOpacity);
        // A disabled button ignores hover and paints its rest look at reduced opacity.
        const qreal t = isEnabled() ? hoverProgress() : 0;
        // The half-pixel inset puts the 1 px border on whole pixels.
        const QRectF body = bodyRect().adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(body, bodyRadius(), bodyRadius());
        p.fillPath(path, mixColour(m_rest.fill, m_hot.fill, t));
        p.setPen(QPen(mixColour(m_rest.border, m_hot.border, t), 1));
        p.drawPath(path);
        p.setPen(mixColour(m_rest.text, m_hot.text, t));
        p.setFont(font());
        p.drawText(body, Qt::AlignCenter, text());
        paintFocusRing(p);
    }

private:
    ButtonLook m_rest;
    ButtonLook m_hot;
};

// Returns a copy with the alpha set; the colour passed in is unchanged.
QColor withAlpha(QColor colour, qreal alpha) {
    colour.setAlphaF(float(alpha));
    return colour;
}

} // namespace

QRect reminderPopoverRect(const QRect& anchor, const QSize& window) {
    // Centres the panel on the bell and clamps it 8 px inside both sides; the inner max keeps the
    // range valid when the window is narrower than the panel. Example: a bell at x 300–323 in an
    // 800 px window has centre 311, so left is 311 + 1 − 85 = 227, inside 8…622.
    const int left = std::clamp(anchor.center().x() + 1 - kWidth / 2, kEdgeGap,
                                std::max(kEdgeGap, window.width() - kWidth - kEdgeGap));
    int top = anchor.bottom() + 1 + kBellGap;
    // Below the bell is tried first; if 176 px would cross the bottom margin, the panel goes
    // above. Example: bell rows 500–523 in a 600 px window give top 530, and 706 > 592, so top
    // becomes 500 − 6 − 176 = 318, inside 8…416.
    if (top + kAssumedHeight > window.height() - kEdgeGap)
        top = std::clamp(anchor.top() - kBellGap - kAssumedHeight, kEdgeGap,
                         std::max(kEdgeGap, window.height() - kAssumedHeight - kEdgeGap));
    return {left, top, kWidth, kAssumedHeight};
}

ReminderPopover::ReminderPopover(AppState& app, Task task, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_task(std::move(task)) {
    setFixedWidth(kWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);

    m_caption = new QLabel(this);
    m_caption->setFont(uiFont(sectionFontSize, QFont::DemiBold));
    m_caption->setStyleSheet(QStringLiteral("color:%1;").arg(textTertiary.name()));
    layout->addWidget(m_caption);

    m_time = new TimeField(this);
    m_time->setExpand(true);
    m_time->setValue(initialReminderTime(m_task, m_app.clock()));
    // The validator keeps its own copy of the task and refuses any time reminderTimeAllowed()
    // rejects for it at the clock's current time.
    m_time->setValidator([task = m_task, clock = &m_app.clock()](int hour, int minute) {
        return reminderTimeAllowed(task, hour, minute, *clock);
    });
    connect(m_time, &TimeField::changed, this,
            [this](const QString& value) { m_time->setValue(value); });
    layout->addWidget(m_time);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    m_set = new PopoverButton({accentBlue, Qt::white, accentBlue},
                              {primaryGradientEnd, Qt::white, primaryGradientEnd}, this);
    connect(m_set, &QAbstractButton::clicked, this, &ReminderPopover::onSet);
    buttons->addWidget(m_set);
    // Clear exists only when the task has a reminder; otherwise m_clear stays null and every use
    // checks it.
    if (m_task->reminderAt) {
        m_clear = new PopoverButton(
            {Qt::transparent, withAlpha(dangerRed, 0.8), withAlpha(dangerRed, 0.45)},
            {withAlpha(dangerRed, 0.12), dangerRed, dangerRed}, this);
        connect(m_clear, &QAbstractButton::clicked, this, [this] {
            // The busy check keeps a second click from starting another update while one is in
            // flight.
            if (!m_busy)
                fireAndForget(apply(std::nullopt), "clearing a reminder");
        });
        buttons->addWidget(m_clear);
    }
    layout->addLayout(buttons);
    retranslate();
}

QSize ReminderPopover::sizeHint() const {
    // Never reported shorter than half the assumed height, whatever the layout asks.
    return {kWidth, std::max(kAssumedHeight / 2, layout()->sizeHint().height())};
}

void ReminderPopover::retranslate() {
    m_caption->setText(I18n::t(QStringLiteral("task.reminderPopoverLabel")).toUpper());
    m_set->setText(I18n::t(QStringLiteral("task.reminderSet")));
    if (m_clear)
        m_clear->setText(I18n::t(QStringLiteral("task.reminderClear")));
    setAccessibleName(I18n::t(QStringLiteral("task.reminderPopoverLabel")));
}

void ReminderPopover::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void ReminderPopover::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintPanel(p, rect(), tileRadius);
}

void ReminderPopover::onSet() {
    if (m_busy)
        return;
    // reminderToSet() gives no value when the chosen time is already past; then a toast explains
    // and the panel stays open.
    const auto at = reminderToSet(m_task, m_time->value(), m_app.clock());
    if (!at) {
        AppToast::show(this, I18n::t(QStringLiteral("addModal.reminderInPast")));
        return;
    }
    fireAndForget(apply(at), "setting a reminder");
}

void ReminderPopover::setBusy(bool busy) {
    m_busy = busy;
    m_set->setEnabled(!busy);
    if (m_clear)
        m_clear->setEnabled(!busy);
    m_time->setEnabled(!busy);
}

QCoro::Task<void> ReminderPopover::apply(std::optional<qint64> at) {
    // The popover can be destroyed while the update is awaited, so after the await members are
    // reached only through this guard.
    const QPointer<ReminderPopover> self(this);
    setBusy(true);
    try {
        // The rewrite gets the field's current text along with the instant, which is empty when
        // clearing.
        co_await m_app.tasks().updateTask(m_task->id, reminderRewrite(m_task, at, m_time->value()));
    } catch (...) {
        // No message: the popover stays for another try.
        logFailure("changing a task's reminder", std::current_exception());
        if (self)
            self->setBusy(false);
        co_return;
    }
    // On success the controls stay disabled, since the layer closes on finished().
    if (self)
        emit self->finished();
}

LayerHandle showReminderPopover(QWidget* anyWidgetInWindow, AppState& app, const Task& task,
                                const QRect& anchor) {
    OverlayHost* host = OverlayHost::of(anyWidgetInWindow);
    if (!host)
        return {};
    auto* popover = new ReminderPopover(app, task);
    // Placed for the window's size when it opens.
    const QRect place = reminderPopoverRect(anchor, host->size());
    LayerOptions options = LayerOptions::popover([place, anchor](QSize, QWidget* content) {
        // The height follows the content's size hint, while the top and width keep the computed
        // place.
        QRect r(place.topLeft(), QSize(place.width(), content->sizeHint().height()));
        // Above the bell it hangs from the bell, however tall it turned out.
        if (place.top() < anchor.top())
            r.moveBottom(std::max(place.top() + r.height() - 1, anchor.top() - kBellGap - 1));
        return r;
    });
    const LayerHandle layer = host->addLayer(popover, std::move(options));
    // The connection's context is the popover, so it ends with the popover.
    QObject::connect(popover, &ReminderPopover::finished, popover, [layer] { layer.close(); });
    return layer;
}

} // namespace plodwise
