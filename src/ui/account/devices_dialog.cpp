/*
 * Shows the account's signed-in devices as a list of cards and lets the user sign out any device
 * except the current one. DevicesDialog keeps four pieces of state: loading, load failed, the
 * device list and the id being signed out. rebuild derives everything shown from them and throws
 * away and recreates every card each time. runLoad fetches the list through the session's
 * services; revoke asks for confirmation, and runRevoke signs the device out and then reloads. The
 * coroutines reach the dialog through QPointer, since it can close while a request is out.
 */
#include "account/devices_dialog.h"

#include "account/account_style.h"
#include "account/confirm_dialog.h"
#include "account/dialog_frame.h"
#include "auth/account_actions.h"
#include "i18n/i18n.h"
#include "kit/app_toast.h"
#include "logic/device_lines.h"
#include "state/app_state.h"
#include "state/fire_and_forget.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "theme/stroke_icon.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace plodwise {
namespace {

namespace st = account_style;

constexpr int kCardPadding = 12;
constexpr int kRevokePaddingX = 12;
constexpr int kBadgePadding = 8;

// Looks up the translation for a Latin-1 key.
QString tx(const char* key) {
    return I18n::t(QString::fromLatin1(key));
}

// Computers, and any kind the switch does not name, share the desktop icon.
const char* iconFor(DeviceKind kind) {
    switch (kind) {
    case DeviceKind::phone:
        return icons::phoneDevice;
    case DeviceKind::tablet:
        return icons::tabletDevice;
    case DeviceKind::computer:
        break;
    }
    return icons::desktopDevice;
}

// The device's icon on its tile.
class DeviceTile : public QWidget {
public:
    DeviceTile(DeviceKind kind, bool current, QWidget* parent)
        : QWidget(parent)
        , m_kind(kind)
        , m_current(current) {
        setFixedSize(st::deviceTileSize, st::deviceTileSize);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), theme::highlightRadius, theme::highlightRadius);
        p.fillPath(path, m_current ? st::currentDeviceFill : theme::raisedSurface);
        const int icon = st::deviceIconSize;
        // Centres the icon in the tile; for example, a tile of 40 and an icon of 20 put it at 10,
        // 10.
        const qreal at = (st::deviceTileSize - icon) / 2.0;
        StrokeIcon(iconFor(m_kind), icon, m_current ? theme::accentGreenLight : theme::textTertiary)
            .paint(p, QPointF(at, at));
    }

private:
    DeviceKind m_kind;
    bool m_current;
};

// One line of text that ends in an ellipsis when it does not fit.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget* parent)
        : QLabel(parent) {
        setTextFormat(Qt::PlainText);
        // An ignored width lets the layout give the label any width, so long text shrinks and
        // elides instead of widening the card.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    void setFullText(const QString& text) {
        m_full = text;
        // The accessible name keeps the whole text even when the shown text is cut.
        setAccessibleName(text);
        elide();
    }
    const QString& fullText() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // Re-elided at each new width, since the cut depends on it.
        elide();
    }

private:
    // Elides the full text, not the shown one, so widening the label brings back what was cut.
    void elide() { setText(fontMetrics().elidedText(m_full, Qt::ElideRight, width())); }
    QString m_full;
};

QLabel* badge(QWidget* parent) {
    auto* label = new QLabel(tx("devicesModal.thisDevice").toUpper(), parent);
    QFont f = theme::uiFont(theme::tileLabelFontSize, QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    label->setFont(f);
    // HexArgb keeps the alpha of the fill and outline colours, which plain name() would drop. The
    // three strings fill %1 to %3, and the two ints then fill %4 and %5.
    label->setStyleSheet(QStringLiteral("color:%1;background:%2;border:1px solid %3;"
                                        "border-radius:%4px;padding:2px %5px;")
                             .arg(theme::accentGreenLight.name(),
                                  st::currentDeviceFill.name(QColor::HexArgb),
                                  st::currentDeviceOutline.name(QColor::HexArgb))
                             .arg(theme::highlightRadius)
                             .arg(kBadgePadding));
    return label;
}

} // namespace

// --- RevokeButton -----------------------------------------------------------------------

RevokeButton::RevokeButton(QWidget* parent)
    : HoverButton(parent) {
    setText(tx("devicesModal.signOut"));
    setFont(theme::uiFont(theme::smallFontSize - 1, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void RevokeButton::setBusy(bool busy) {
    // Busy only swaps the label for an ellipsis; enabling and disabling are left to rebuild.
    m_busy = busy;
    update();
}

QSize RevokeButton::sizeHint() const {
    const QFontMetrics fm(font());
    const int reach = theme::focusRingReach;
    return {fm.horizontalAdvance(text()) + 2 * kRevokePaddingX + 2 * reach,
            fm.height() + 10 + 2 * reach};
}

QRectF RevokeButton::bodyRect() const {
    const qreal reach = theme::focusRingReach;
    return QRectF(rect()).adjusted(reach, reach, -reach, -reach);
}

qreal RevokeButton::bodyRadius() const {
    return theme::highlightRadius;
}

void RevokeButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The running one stays clear; the others fade while they cannot be used.
    if (!isEnabled() && !m_busy)
        p.setOpacity(st::revokeDisabledOpacity);
    // No hover colouring while disabled.
    const qreal t = isEnabled() ? hoverProgress() : 0;
    QPainterPath path;
    path.addRoundedRect(bodyRect().adjusted(0.5, 0.5, -0.5, -0.5), bodyRadius(), bodyRadius());
    p.fillPath(path, mixColour(Qt::transparent, st::errorFill, t));
    p.setPen(QPen(mixColour(st::errorOutline, theme::dangerRed, t), 1));
    p.drawPath(path);
    p.setPen(theme::dangerRed);
    p.setFont(font());
    // The ellipsis keeps the button's size, because sizeHint always measures the label.
    p.drawText(bodyRect(), Qt::AlignCenter, m_busy ? QStringLiteral("…") : text());
    p.setOpacity(1);
    paintFocusRing(p);
}

// --- DeviceCard -------------------------------------------------------------------------

DeviceCard::DeviceCard(const DeviceItem& device, const QString& subLine, QWidget* parent)
    : QFrame(parent)
    , m_device(device) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    row->setSpacing(12);
    // The tile comes first, then the text column; only the column stretches, so the tile and the
    // badge or button keep their size.
    row->addWidget(new DeviceTile(deviceKind(device.deviceType), device.isCurrent, this));
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    m_main = new ElidedLabel(this);
    m_main->setFont(theme::uiFont(theme::smallFontSize, QFont::DemiBold));
    m_main->setStyleSheet(QStringLiteral("color:%1;").arg(theme::textPrimary.name()));
    m_sub = new ElidedLabel(this);
    m_sub->setFont(theme::uiFont(theme::smallFontSize - 1));
    m_sub->setStyleSheet(QStringLiteral("color:%1;").arg(theme::textMuted.name()));
    lines->addWidget(m_main);
    lines->addWidget(m_sub);
    // The casts hold because both labels are created as ElidedLabel just above.
    static_cast<ElidedLabel*>(m_main)->setFullText(deviceMainLine(device));
    static_cast<ElidedLabel*>(m_sub)->setFullText(subLine);
    row->addLayout(lines, 1);
    // The current device gets a badge and no revoke button, so it cannot be signed out from here.
    if (device.isCurrent) {
        row->addWidget(badge(this));
    } else {
        m_revoke = new RevokeButton(this);
        // The device's name is joined to the action, so each revoke button reads apart from the
        // others.
        m_revoke->setAccessibleName(
            QStringLiteral("%1: %2").arg(tx("devicesModal.signOut"), deviceMainLine(device)));
        row->addWidget(m_revoke);
    }
}

QString DeviceCard::mainLine() const {
    return static_cast<ElidedLabel*>(m_main)->fullText();
}

QString DeviceCard::subLine() const {
    return static_cast<ElidedLabel*>(m_sub)->fullText();
}

void DeviceCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), theme::tileRadius,
                        theme::tileRadius);
    // The current device's card takes the same green-tinted fill and outline as its badge.
    p.fillPath(path, m_device.isCurrent ? st::currentDeviceFill : theme::pageBackground);
    p.setPen(QPen(m_device.isCurrent ? st::currentDeviceOutline : theme::cardOutline, 1));
    p.drawPath(path);
}

// --- DevicesDialog ----------------------------------------------------------------------

DevicesDialog::DevicesDialog(AppState& app, QWidget* parent)
    : QWidget(parent)
    , m_app(app) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_state = new QLabel(this);
    m_state->setAlignment(Qt::AlignCenter);
    m_state->setWordWrap(true);
    m_state->setMinimumHeight(80);
    m_state->setFont(theme::uiFont(theme::smallFontSize));
    m_state->setStyleSheet(QStringLiteral("color:%1;").arg(theme::textTertiary.name()));
    layout->addWidget(m_state);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Capped so a long list scrolls inside the dialog; rebuild sets the exact height under this
    // cap.
    m_scroll->setMaximumHeight(st::devicesBodyMaxHeight);
    m_scroll->setFocusPolicy(Qt::NoFocus); // Tab goes to the devices' buttons
    // Transparent backgrounds let the dialog's surface show between the cards.
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    theme::styleScrollBars(m_scroll);
    m_list = new QWidget;
    m_list->setAutoFillBackground(false);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(st::deviceCardGap);
    m_scroll->setWidget(m_list);
    m_scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_scroll);
    // Built once before any load, so the dialog has content from the start.
    rebuild();
}

// Loading wins over error, and both win over the list, so a reload hides even a list already
// shown.
QString DevicesDialog::shownState() const {
    if (m_loading)
        return QStringLiteral("loading");
    if (m_loadFailed)
        return QStringLiteral("error");
    if (!m_devices || m_devices->isEmpty())
        return QStringLiteral("empty");
    return QStringLiteral("list");
}

QString DevicesDialog::stateText() const {
    return m_state->isHidden() ? QString() : m_state->text();
}

QList<DeviceCard*> DevicesDialog::cards() const {
    return m_list->findChildren<DeviceCard*>(Qt::FindDirectChildrenOnly);
}

void DevicesDialog::rebuild() {
    const QString shown = shownState();
    // Either the state text or the list shows, never both.
    m_state->setVisible(shown != QLatin1String("list"));
    m_scroll->setVisible(shown == QLatin1String("list"));
    if (shown == QLatin1String("loading"))
        m_state->setText(tx("devicesModal.loading"));
    else if (shown == QLatin1String("error"))
        m_state->setText(tx("devicesModal.loadError"));
    else if (shown == QLatin1String("empty"))
        m_state->setText(tx("devicesModal.empty"));

    // The focus may sit on a button about to go: keep it in the dialog.
    const bool hadFocus = m_list->isAncestorOf(QApplication::focusWidget());
    // Cards are deleted at once, not later, so the layout and findChildren no longer see them when
    // the new ones are added.
    for (DeviceCard* card : cards())
        delete card;
    if (shown == QLatin1String("list")) {
        // orderDevices decides the order of the cards.
        for (const DeviceItem& device : orderDevices(*m_devices)) {
            auto* card = new DeviceCard(device, deviceSubLine(device, m_app.clock()), m_list);
            m_listLayout->addWidget(card);
            // Shown now, not from the event loop, so that the list is measured with it.
            card->show();
            if (RevokeButton* button = card->revokeButton()) {
                // While any device is being signed out, every revoke button is disabled; the
                // button of that device is also marked busy.
                button->setEnabled(!m_signingOut);
                button->setBusy(m_signingOut == device.id);
                // The device is copied into the slot, because the list it comes from is a
                // temporary of this loop.
                connect(button, &QAbstractButton::clicked, this,
                        [this, device] { revoke(device); });
            }
        }
        m_list->adjustSize();
        // The scroll area takes the list's height up to the cap. A wanted 240 against a cap of 360
        // gives 240 and no scrolling; a wanted 500 gives 360 and a scroll bar.
        const int wanted = m_list->sizeHint().height();
        m_scroll->setFixedHeight(std::min(wanted, st::devicesBodyMaxHeight));
    }
    // Focus goes to the dialog itself, since the widget that held it was just deleted.
    if (hadFocus)
        setFocus();
    // The layer is asked to fit again, because the dialog's height can change with each rebuild.
    m_layer.relayout();
}

void DevicesDialog::load() {
    fireAndForget(runLoad(), "loading the devices");
}

QCoro::Task<void> DevicesDialog::runLoad() {
    const QPointer<DevicesDialog> self(this);
    // Taken before the first suspension; after it the dialog is reached only through self.
    AppState& app = m_app;
    m_loading = true;
    m_loadFailed = false;
    // Shows the loading text at once, before the request goes out.
    rebuild();
    try {
        const ServicesPtr services = co_await requireSession(app);
        QList<DeviceItem> devices = co_await services->devices.list();
        if (self) {
            self->m_devices = devices;
            self->m_loading = false;
        }
    } catch (...) {
        // Any failure, whether a missing session or a failed list, ends in the error text.
        logFailure("loading the devices", std::current_exception());
        if (self) {
            self->m_loadFailed = true;
            self->m_loading = false;
        }
    }
    if (self) {
        self->rebuild();
        // loaded fires after a failure too, once the dialog shows the outcome.
        emit self->loaded();
    }
}

void DevicesDialog::revoke(const DeviceItem& device) {
    // Only one sign-out runs at a time.
    if (m_signingOut)
        return;
    const QPointer<DevicesDialog> self(this);
    showConfirmDialog(this,
                      {tx("devicesModal.confirmTitle"), tx("devicesModal.confirmSignOut"),
                       tx("devicesModal.signOut"), tx("feedbackModal.cancel"),
                       st::revokeConfirmWidth},
                      [self, device](bool yes) {
                          // Checked again when the answer comes, since the dialog may have closed,
                          // or another sign-out begun, while the question was open.
                          if (yes && self && !self->m_signingOut)
                              fireAndForget(self->runRevoke(device), "signing a device out");
                      });
}

QCoro::Task<void> DevicesDialog::runRevoke(DeviceItem device) {
    const QPointer<DevicesDialog> self(this);
    AppState& app = m_app;
    // The toasts still show when the dialog has closed meanwhile.
    const QPointer<QWidget> window(this->window());
    // Set before the first suspension, so this rebuild disables every revoke button at once.
    m_signingOut = device.id;
    rebuild();
    bool failed = false;
    try {
        const ServicesPtr services = co_await requireSession(app);
        co_await services->devices.revoke(device.id);
        if (window)
            AppToast::show(window, tx("devicesModal.signedOutToast"));
        if (self)
            co_await self->runLoad();
    } catch (...) {
        logFailure("signing a device out", std::current_exception());
        failed = true;
    }
    if (failed && window)
        AppToast::show(window, tx("devicesModal.signedOutFailed"));
    if (self) {
        // Cleared last, after success or failure, which enables the buttons again.
        self->m_signingOut.reset();
        self->rebuild();
    }
}

DevicesDialog* showDevicesDialog(QWidget* anyWidget, AppState& app) {
    // Created without a parent; the dialog is handed to openAccountDialog together with the frame.
    auto* dialog = new DevicesDialog(app);
    DialogFrame frame;
    frame.title = tx("devicesModal.title");
    frame.subtitle = tx("devicesModal.subtitle");
    frame.width = st::devicesWidth;
    // The layer is set before load, so the rebuilds of the first load can make it fit again.
    dialog->setLayer(openAccountDialog(anyWidget, dialog, frame));
    dialog->load();
    return dialog;
}

} // namespace plodwise
