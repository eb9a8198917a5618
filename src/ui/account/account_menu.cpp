/*
 * Builds the account popover: a header naming who is signed in and a column of icon rows, whose
 * set depends on whether the user is a guest. openAccountMenu places it as a keyed overlay layer
 * under its button, after closing any earlier layer with the same key, and sends the id of the
 * chosen row to handleAccountChoice, which opens the matching dialog or runs the action.
 * AccountMenuItem paints its own hover fill, icon and label, blending colours by hover progress.
 * accountMenuRect holds the placement arithmetic, working only from rectangles and sizes.
 */
#include "account/account_menu.h"

#include "account/account_style.h"
#include "account/auth_dialog.h"
#include "account/confirm_dialog.h"
#include "account/devices_dialog.h"
#include "account/feedback_dialog.h"
#include "account/password_dialogs.h"
#include "auth/account_actions.h"
#include "i18n/i18n.h"
#include "kit/accessibility.h"
#include "kit/app_toast.h"
#include "state/app_state.h"
#include "state/fire_and_forget.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "theme/stroke_icon.h"
#include "transfer/calendar_link_dialog.h"
#include "transfer/transfer_icons.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace plodwise {
namespace {

namespace st = account_style;

// sizeHint and paintEvent share these, so the painted layout fits the requested size.
constexpr int kRowInset = 6;
constexpr int kIconLeft = 12;
constexpr int kLabelGap = 10;
constexpr int kRowHeight = 38;
constexpr int kHeaderPadding = 12;

QString tx(const char* key) {
    return I18n::t(QString::fromLatin1(key));
}

QString layerKey() {
    return QStringLiteral("plodwise.accountMenu");
}

} // namespace

AccountMenuItem::AccountMenuItem(const char* icon, const QString& label, bool danger,
                                 QWidget* parent)
    : HoverButton(parent)
    , m_icon(icon)
    , m_danger(danger) {
    markAsMenuItem(this);
    setText(label);
    setFont(theme::uiFont(theme::smallFontSize));
}

// Example: with a label 100 px wide and icon size s, the width is 12 + 12 + s + 10 + 100 + 16 =
// 150 + s.
QSize AccountMenuItem::sizeHint() const {
    const int width = kRowInset * 2 + kIconLeft + st::menuItemIconSize + kLabelGap +
                      QFontMetrics(font()).horizontalAdvance(text()) + 16;
    return {width, kRowHeight};
}

QRectF AccountMenuItem::bodyRect() const {
    return QRectF(rect()).adjusted(kRowInset, 0, -kRowInset, 0);
}

qreal AccountMenuItem::bodyRadius() const {
    return theme::highlightRadius;
}

void AccountMenuItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF row = bodyRect();
    const qreal t = hoverProgress();
    // The hover fill fades in from transparent as t goes from 0 to 1, and nothing is filled at
    // rest.
    if (t > 0) {
        QPainterPath hover;
        hover.addRoundedRect(row, bodyRadius(), bodyRadius());
        p.fillPath(hover, mixColour(Qt::transparent, theme::raisedSurface, t));
    }
    // A danger row stays red whatever the hover state, while other rows brighten from tertiary to
    // primary text colour.
    const QColor colour =
        m_danger ? theme::dangerRed : mixColour(theme::textTertiary, theme::textPrimary, t);
    const int icon = st::menuItemIconSize;
    StrokeIcon(m_icon, icon, colour)
        .paint(p, QPointF(row.left() + kIconLeft, std::round(row.center().y() - icon / 2.0)));
    p.setFont(font());
    p.setPen(colour);
    // The label starts right of the icon and gap and keeps an 8 px right margin.
    p.drawText(row.adjusted(kIconLeft + icon + kLabelGap, 0, -8, 0),
               Qt::AlignVCenter | Qt::AlignLeft, text());
    paintFocusRing(p);
}

AccountMenu::AccountMenu(const AccountMenuUser& user, QWidget* parent)
    : MenuPanel(parent) {
    setAccessibleName(tx("topbar.account"));
    auto* header = new QWidget(this);
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(kHeaderPadding, kHeaderPadding - 4, kHeaderPadding, 6);
    column->setSpacing(2);
    // The caption is shown in upper case with extra letter spacing.
    auto* caption = new QLabel(tx("account.signedInAs").toUpper(), header);
    QFont small = theme::uiFont(theme::sectionFontSize, QFont::DemiBold);
    small.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    caption->setFont(small);
    caption->setStyleSheet(QStringLiteral("color:%1;").arg(theme::textMuted.name()));
    column->addWidget(caption);
    const QString who = user.guest ? tx("topbar.syncGuest") : user.email;
    m_who = new QLabel(header);
    // Plain text, so an address containing markup is shown literally.
    m_who->setTextFormat(Qt::PlainText);
    m_who->setFont(theme::uiFont(theme::smallFontSize, QFont::DemiBold));
    m_who->setStyleSheet(QStringLiteral("color:%1;").arg(theme::textPrimary.name()));
    // One line, cut with an ellipsis so that the menu stays within its widest.
    const int room = st::menuMaxWidth - 2 * kHeaderPadding - 2 * theme::menuPadding;
    m_who->setText(QFontMetrics(m_who->font()).elidedText(who, Qt::ElideRight, room));
    // The tooltip carries the full name when the label is cut.
    m_who->setToolTip(who);
    column->addWidget(m_who);
    layout()->addWidget(header);

    // m_items keeps the rows in the order they were added, which is the order itemIds returns; a
    // click emits chosen with the row's id.
    auto add = [this](const char* id, const char* icon, const QString& label, bool danger) {
        auto* item = new AccountMenuItem(icon, label, danger, this);
        addRow(item);
        m_items.append({QString::fromLatin1(id), item});
        connect(item, &QAbstractButton::clicked, this,
                [this, id = QString::fromLatin1(id)] { emit chosen(id); });
    };
    // A guest gets only the register row; otherwise signout is the one danger row.
    if (user.guest) {
        add("register", icons::signIn, tx("account.signInOrRegister"), false);
    } else {
        add("changePassword", icons::password,
            user.hasPassword ? tx("account.changePassword") : tx("account.setPassword"), false);
        add("refresh", icons::refresh, tx("account.refresh"), false);
        add("devices", icons::devices, tx("account.manageDevices"), false);
        add("calendarLink", icons::calendarLink, tx("calendarLink.menu"), false);
        add("feedback", icons::feedback, tx("account.feedback"), false);
        add("signout", icons::signOut, tx("account.signOut"), true);
    }
    setMaximumWidth(st::menuMaxWidth);
}

QString AccountMenu::headerLine() const {
    return m_who->text();
}

QStringList AccountMenu::itemIds() const {
    QStringList ids;
    for (const auto& [id, item] : m_items)
        ids.append(id);
    return ids;
}

// A linear search that returns nullptr for an unknown id.
AccountMenuItem* AccountMenu::item(const QString& id) const {
    for (const auto& [itemId, item] : m_items) {
        if (itemId == id)
            return item;
    }
    return nullptr;
}

QRect accountMenuRect(QRect button, QSize menu, int windowWidth) {
    // The right edge sits menuRightOverhang past the button's right edge, clamped so that it stays
    // menuEdgeMargin inside the window but never goes left of menuMinRight, even in a narrow
    // window. The menu hangs left from that edge, menuGapBelow below the button.
    const int right = std::clamp(button.right() + 1 + st::menuRightOverhang, st::menuMinRight,
                                 std::max(st::menuMinRight, windowWidth - st::menuEdgeMargin));
    return {right - menu.width(), button.bottom() + 1 + st::menuGapBelow, menu.width(),
            menu.height()};
}

AccountMenuUser currentAccountUser(AppState& app) {
    const AsyncValue<ServicesPtr>& session = app.session().value();
    // Without session data or services, a default-constructed user is returned.
    if (!session.hasData() || !*session.valueOrNull())
        return {};
    const CurrentUser& user = (*session.valueOrNull())->user;
    return {user.isGuest, user.email, user.hasPassword};
}

LayerHandle openAccountMenu(QWidget* button, AppState& app) {
    OverlayHost* host = OverlayHost::of(button);
    // Closing any layer with this key first leaves at most one account menu open.
    host->layer(layerKey()).close();
    auto* menu = new AccountMenu(currentAccountUser(app));
    const QPointer<QWidget> anchor(button);
    const QPointer<OverlayHost> overlay(host);
    LayerOptions options = LayerOptions::popover([anchor, overlay](QSize size, QWidget* content) {
        // The wanted size is the size hint clamped to the content's minimum and maximum.
        const QSize wanted = content->sizeHint()
                                 .expandedTo(content->minimumSize())
                                 .boundedTo(content->maximumSize());
        // The QPointers guard against a button or host that is gone when the layer is laid out;
        // the menu then falls back to the top-left corner.
        if (!anchor || !overlay)
            return QRect(QPoint(0, 0), wanted);
        // Maps the button's top-left corner through global coordinates into the overlay's
        // coordinates.
        const QRect box(overlay->mapFromGlobal(anchor->mapToGlobal(QPoint(0, 0))), anchor->size());
        return accountMenuRect(box, wanted, size.width());
    });
    options.key = layerKey();
    const LayerHandle layer = host->addLayer(menu, options);
    // The menu closes if its button is destroyed while it is open.
    QObject::connect(button, &QObject::destroyed, menu, [layer] { layer.close(); });
    // The layer closes first, and the choice is handled only while the button exists, because
    // handleAccountChoice finds the window through it.
    QObject::connect(menu, &AccountMenu::chosen, menu, [layer, anchor, &app](const QString& id) {
        layer.close();
        if (anchor)
            handleAccountChoice(anchor, app, id);
    });
    return layer;
}

// An id matching no branch does nothing.
void handleAccountChoice(QWidget* anyWidget, AppState& app, const QString& id) {
    // The user is read again when the choice is made, so changePassword sees the current
    // hasPassword.
    const AccountMenuUser user = currentAccountUser(app);
    QWidget* window = anyWidget->window();
    if (id == QLatin1String("register")) {
        showAuthDialog(window, app, {true, std::nullopt});
    } else if (id == QLatin1String("changePassword")) {
        showChangePasswordDialog(window, app, user.hasPassword);
    } else if (id == QLatin1String("refresh")) {
        refreshAccountData(app);
        AppToast::show(window, tx("toast.refreshed"));
    } else if (id == QLatin1String("devices")) {
        showDevicesDialog(window, app);
    } else if (id == QLatin1String("calendarLink")) {
        showCalendarLinkDialog(window, app);
    } else if (id == QLatin1String("feedback")) {
        showFeedbackDialog(window, app);
    } else if (id == QLatin1String("signout")) {
        // Signing out starts only after the user confirms, and runs without being awaited.
        showConfirmDialog(window,
                          {tx("confirm.signOutTitle"), tx("confirm.signOutMessage"),
                           tx("confirm.signOutConfirm"), tx("confirm.signOutCancel"),
                           st::dialogWidth},
                          [&app](bool yes) {
                              if (yes)
                                  fireAndForget(accountSignOut(app), "signing out");
                          });
    }
}

} // namespace plodwise
