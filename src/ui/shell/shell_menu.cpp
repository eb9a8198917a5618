/*
 * Builds the title bar's drop-down menu and the About box as layers of the window's OverlayHost.
 * openShellMenu makes a new ShellMenuPanel of ShellMenuRow buttons on each opening. It adds the
 * quick-add switch and the import and export rows only when the window carries the dynamic
 * property left by offerQuickAddShortcut or offerTaskTransfer. It then wires each row's signal to
 * close the layer and run the caller's callback, or to start a transfer. Switch rows never flip
 * their own box: their check state is written from outside, by setAutostart or from the quick-add
 * controller. openAboutBox lays out a fixed card, opens it as a dialog layer, and its two buttons
 * open the web site.
 */
#include "shell/shell_menu.h"

#include "i18n/i18n.h"
#include "kit/accessibility.h"
#include "kit/app_toast.h"
#include "kit/modal_card.h"
#include "kit/panel.h"
#include "state/fire_and_forget.h"
#include "state/quick_add_shortcut.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/stroke_icon.h"
#include "transfer/transfer_actions.h"
#include "transfer/transfer_icons.h"

#include <QDebug>
#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace plodwise {
namespace {

// Row geometry in pixels: the body is inset kRowInset from each side of the row, and the icon or
// check box starts kIconLeft into the body while the label starts kLabelLeft into it, so labels
// line up whether a row has an icon, a box or neither.
constexpr int kRowInset = 6;
constexpr int kIconLeft = 12;
constexpr int kLabelLeft = 40;
// Corner radius of a switch's check box, and the size of the tick, which is centred in the box by
// an offset of half the difference between theme::checkBoxSize and kTickSize.
constexpr int kCheckRadius = 4;
constexpr int kTickSize = 12;
// The About box's card: room around its content (the close cross sits nearer the edge).
constexpr QMargins kAboutMargins(22, 16, 16, 24);
// Vertical space in the About card below the divider, and above the row of link buttons.
constexpr int kAboutGap = 14;
constexpr int kAboutButtonsGap = 12;
// Room between a row's label and its hint, and after the hint.
constexpr int kHintGap = 24;
constexpr int kHintRight = 14;

// Names of dynamic properties on the window; offerQuickAddShortcut and offerTaskTransfer store
// their objects here, and openShellMenu reads them each time it builds a fresh panel.
const char* const kQuickAddProperty = "plodwise.quickAddShortcut";
const char* const kTransferProperty = "plodwise.taskTransfer";

// A key combination in the platform's native form; it is used both as the switch row's hint and
// inside the "taken" message.
QString keyText(QKeyCombination key) {
    return QKeySequence(key).toString(QKeySequence::NativeText);
}

// The switch's press: turning on may fail (the key is another program's), which the user
// hears of in their language while the switch stays off.
QCoro::Task<void> flipQuickAddShortcut(QuickAddShortcutController& controller,
                                       QPointer<QWidget> window) {
    // The wanted state and the key are read before the await, so a failure message names the key
    // that was asked for, even if the controller changes while the request runs.
    const bool on = !controller.isOn();
    const QKeyCombination key = controller.key();
    const GlobalShortcut::Result result = co_await controller.setOn(on);
    if (result.ok())
        co_return;
    qDebug() << "turning on the quick-add key failed:" << result.reason;
    // The window is held by a QPointer; if it was destroyed while the request ran, the failure is
    // only logged and no toast is shown.
    if (!window)
        co_return;
    // A key that is taken gets a message naming the key, an unavailable shortcut gets its own
    // text, and every other failure gets a general text.
    const QString message = result.failure == GlobalShortcut::Failure::taken
                                ? I18n::t(QStringLiteral("quickAdd.shortcut.taken"),
                                          {{QStringLiteral("key"), keyText(key)}})
                            : result.failure == GlobalShortcut::Failure::unavailable
                                ? I18n::t(QStringLiteral("quickAdd.shortcut.unavailable"))
                                : I18n::t(QStringLiteral("quickAdd.shortcut.failed"));
    AppToast::show(window, message);
}

} // namespace

// --- ShellMenuRow -----------------------------------------------------------------------

ShellMenuRow::ShellMenuRow(const char* icon, const QString& label, QWidget* parent)
    : HoverButton(parent)
    , m_icon(icon) {
    markAsMenuItem(this);
    setText(label);
    setFont(theme::uiFont(theme::smallFontSize));
}

// A switch row has no icon; being checkable makes paintEvent draw a check box where the icon would
// be.
ShellMenuRow::ShellMenuRow(const QString& label, QWidget* parent)
    : ShellMenuRow(nullptr, label, parent) {
    setCheckable(true);
}

// Without a hint, a row uses the theme's minimum width. With a hint, the row widens to fit inset,
// label offset, label, gap, hint, right room and inset. For example, 60 px of label and 50 px of
// hint give 6+40+60+24+50+14+6 = 200, which is used if it exceeds shellMenuMinWidth.
QSize ShellMenuRow::sizeHint() const {
    int width = theme::shellMenuMinWidth;
    if (!m_hint.isEmpty()) {
        const QFontMetrics metrics(font());
        width =
            std::max(width, kRowInset + kLabelLeft + metrics.horizontalAdvance(text()) + kHintGap +
                                metrics.horizontalAdvance(m_hint) + kHintRight + kRowInset);
    }
    return {width, theme::shellMenuRowHeight};
}

// A new hint changes sizeHint, so updateGeometry lets the panel's layout widen the row; the hint
// also becomes the accessible description, so the key is read out with the row.
void ShellMenuRow::setHint(const QString& hint) {
    m_hint = hint;
    setAccessibleDescription(hint);
    updateGeometry();
    update();
}

// The hover fill is drawn in this rectangle, and the icon and label positions are measured from
// its left edge.
QRectF ShellMenuRow::bodyRect() const {
    return QRectF(rect()).adjusted(kRowInset, 0, -kRowInset, 0);
}

qreal ShellMenuRow::bodyRadius() const {
    return theme::highlightRadius;
}

void ShellMenuRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF row = bodyRect();
    // The hover fill fades in with hoverProgress by mixing from transparent to the selected fill;
    // at zero progress nothing is painted.
    if (hoverProgress() > 0) {
        QPainterPath hover;
        hover.addRoundedRect(row, bodyRadius(), bodyRadius());
        p.fillPath(hover, mixColour(Qt::transparent, theme::selectedFill, hoverProgress()));
    }
    const int box = theme::checkBoxSize;
    // The icon or box starts kIconLeft into the body and is centred vertically, with its top
    // rounded to a whole pixel.
    const QPointF iconAt(row.left() + kIconLeft, std::round(row.center().y() - box / 2.0));
    // Checkable rows draw a box instead of any icon. A checked box is filled with the accent and
    // carries a white tick; an unchecked box is only outlined. The half-pixel inset keeps the
    // outline's stroke inside the square.
    if (isCheckable()) {
        const QRectF square(iconAt, QSizeF(box, box));
        QPainterPath path;
        path.addRoundedRect(square.adjusted(0.5, 0.5, -0.5, -0.5), kCheckRadius, kCheckRadius);
        if (isChecked()) {
            p.fillPath(path, theme::accentBlue);
            // With a box of 18 px, for example, the 12 px tick would start 3 px in on each axis.
            const qreal off = (box - kTickSize) / 2.0;
            StrokeIcon(icons::check, kTickSize, Qt::white).paint(p, iconAt + QPointF(off, off));
        } else {
            p.setPen(QPen(theme::textMuted, 1.5));
            p.drawPath(path);
        }
    } else if (m_icon) {
        StrokeIcon(m_icon, theme::menuIconSize, theme::textTertiary).paint(p, iconAt);
    }
    p.setFont(font());
    p.setPen(theme::textSecondary);
    // The label is left-aligned and the hint right-aligned within the same span; sizeHint reserves
    // kHintGap between them when the hint is set.
    p.drawText(row.adjusted(kLabelLeft, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (!m_hint.isEmpty()) {
        p.setPen(theme::textMuted);
        p.drawText(row.adjusted(kLabelLeft, 0, -kHintRight, 0), Qt::AlignVCenter | Qt::AlignRight,
                   m_hint);
    }
    paintFocusRing(p);
}

// --- ShellMenuPanel ---------------------------------------------------------------------

ShellMenuPanel::ShellMenuPanel(bool autostart, QWidget* parent)
    : MenuPanel(parent) {
    // Fixed English texts, like the tray menu and the About box.
    auto* about = new ShellMenuRow(icons::about, QStringLiteral("About"), this);
    auto* updates =
        new ShellMenuRow(icons::checkUpdates, QStringLiteral("Check for Updates"), this);
    // The autostart row is a switch. Because nextCheckState does nothing, a press only emits
    // autostartToggled, and the box changes only through setAutostart.
    m_autostart = new ShellMenuRow(QStringLiteral("Launch at startup"), this);
    m_autostart->setChecked(autostart);
    addRow(about);
    addRow(updates);
    addRow(m_autostart);
    connect(about, &QAbstractButton::clicked, this, &ShellMenuPanel::aboutChosen);
    connect(updates, &QAbstractButton::clicked, this, &ShellMenuPanel::updatesChosen);
    connect(m_autostart, &QAbstractButton::clicked, this, &ShellMenuPanel::autostartToggled);
    setMinimumWidth(theme::shellMenuMinWidth);
    setAccessibleName(QStringLiteral("Menu"));
}

void ShellMenuPanel::setAutostart(bool on) {
    m_autostart->setChecked(on);
}

// The row starts with empty text and is filled by showQuickAddShortcut, then refreshed on each
// changed signal of the controller. The row is the connection's context, so the connection ends
// with the row. The lambdas hold the controller by reference, so the controller must outlive the
// panel.
void ShellMenuPanel::addQuickAddShortcut(QuickAddShortcutController& controller) {
    m_quickAdd = new ShellMenuRow(QString(), this);
    addRow(m_quickAdd);
    showQuickAddShortcut(controller);
    connect(&controller, &QuickAddShortcutController::changed, m_quickAdd,
            [this, &controller] { showQuickAddShortcut(controller); });
    // Texts follow the language; the row has no retranslation of its own.
    connect(m_quickAdd, &QAbstractButton::clicked, this, [this, &controller] {
        // The press asks the controller for the opposite state; the box changes later through the
        // changed signal, not on the press itself.
        fireAndForget(flipQuickAddShortcut(controller, window()), "switching the quick-add key");
    });
}

// The whole row is read from the controller: text in the current language, key as hint, box from
// isOn. The row is disabled while the controller is busy, so a second press cannot start during a
// change.
void ShellMenuPanel::showQuickAddShortcut(const QuickAddShortcutController& controller) {
    m_quickAdd->setText(I18n::t(QStringLiteral("quickAdd.shortcut.menu")));
    m_quickAdd->setHint(keyText(controller.key()));
    m_quickAdd->setChecked(controller.isOn());
    m_quickAdd->setEnabled(!controller.isBusy());
}

// Labels are read from I18n when the panel is built, and openShellMenu builds a new panel on each
// opening, so a new language shows the next time the menu opens.
void ShellMenuPanel::addTransferRows() {
    auto* import =
        new ShellMenuRow(icons::importTasks, I18n::t(QStringLiteral("transfer.menu.import")), this);
    auto* exportRow =
        new ShellMenuRow(icons::exportTasks, I18n::t(QStringLiteral("transfer.menu.export")), this);
    addRow(import);
    addRow(exportRow);
    connect(import, &QAbstractButton::clicked, this, &ShellMenuPanel::importChosen);
    connect(exportRow, &QAbstractButton::clicked, this, &ShellMenuPanel::exportChosen);
}

// The state is stored as a void*, so openShellMenu casts it back without a type check; the
// AppState must outlive the window's menus.
void offerTaskTransfer(QWidget* window, AppState* app) {
    window->setProperty(kTransferProperty, QVariant::fromValue(static_cast<void*>(app)));
}

// The controller is stored as a QObject* so openShellMenu can check it with qobject_cast; a null
// or different object gives no switch row.
void offerQuickAddShortcut(QWidget* window, QuickAddShortcutController* controller) {
    window->setProperty(kQuickAddProperty, QVariant::fromValue<QObject*>(controller));
}

LayerHandle openShellMenu(QWidget* window, QRect button, bool autostart,
                          std::function<void()> about, std::function<void()> updates,
                          std::function<void()> toggleAutostart, std::function<void()> onClosed) {
    OverlayHost* host = OverlayHost::of(window);
    auto* panel = new ShellMenuPanel(autostart);
    // The button's global bottom-left is mapped into the host and moved down by shellMenuGap, so
    // the menu opens just under the button.
    const QPoint below = host->mapFromGlobal(button.bottomLeft()) + QPoint(0, theme::shellMenuGap);
    // The popover takes the panel's size hint, grown to at least its minimum width, at the fixed
    // point below the button.
    LayerOptions options = LayerOptions::popover([below](QSize, QWidget* content) {
        return QRect(below, content->sizeHint().expandedTo(content->minimumSize()));
    });
    options.key = QStringLiteral("plodwise.shellMenu");
    options.onClosed = std::move(onClosed);
    if (auto* quickAdd = qobject_cast<QuickAddShortcutController*>(
            window->property(kQuickAddProperty).value<QObject*>()))
        panel->addQuickAddShortcut(*quickAdd);
    // A null pointer here means transfer was never offered, so neither the rows nor their
    // connections are made.
    auto* app = static_cast<AppState*>(window->property(kTransferProperty).value<void*>());
    if (app)
        panel->addTransferRows();
    // The layer is created before the import and export connections, because their lambdas capture
    // this handle.
    const LayerHandle layer = host->addLayer(panel, options);
    if (app) {
        const QPointer<QWidget> shell(window);
        // The menu goes first, and the file dialog (a loop of its own) waits until the press
        // that chose it has ended.
        QObject::connect(panel, &ShellMenuPanel::importChosen, panel, [layer, shell, app] {
            layer.close();
            // The shell is checked both here and through the timer's context object, so a window
            // destroyed before the timer fires starts nothing.
            if (shell)
                QTimer::singleShot(0, shell, [shell, app] { startImport(shell, *app); });
        });
        QObject::connect(panel, &ShellMenuPanel::exportChosen, panel, [layer, shell, app] {
            layer.close();
            if (shell)
                QTimer::singleShot(0, shell, [shell, app] { startExport(shell, *app); });
        });
    }
    // About and Check for Updates first close the menu and then run the caller's callback.
    QObject::connect(panel, &ShellMenuPanel::aboutChosen, panel, [layer, about] {
        layer.close();
        about();
    });
    QObject::connect(panel, &ShellMenuPanel::updatesChosen, panel, [layer, updates] {
        layer.close();
        updates();
    });
    // Toggling autostart leaves the menu open and only runs the callback; the row's box does not
    // change by itself.
    QObject::connect(panel, &ShellMenuPanel::autostartToggled, panel,
                     [toggleAutostart] { toggleAutostart(); });
    return layer;
}

// Builds the card top to bottom: a title row with a close cross, a one-pixel divider, then the
// centred logo, brand, version, tag line and link buttons.
LayerHandle openAboutBox(QWidget* window, const QString& version, const QUrl& webSite) {
    auto* card = new Panel;
    card->setFixedWidth(theme::aboutWidth);
    card->setAccessibleName(QStringLiteral("About"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(kAboutMargins);
    auto* top = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("About"), card);
    title->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;font-weight:600;")
                             .arg(theme::textPrimary.name())
                             .arg(theme::aboutTitleFontSize));
    auto* close = modalCloseButton(card);
    top->addWidget(title);
    top->addStretch();
    top->addWidget(close);
    layout->addLayout(top);
    auto* divider = new QWidget(card);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background:%1;").arg(theme::cardOutline.name()));
    layout->addWidget(divider);
    layout->addSpacing(kAboutGap);

    // The logo is scaled smoothly to fit a square of aboutLogoSize, keeping its aspect ratio.
    auto* logo = new QLabel(card);
    logo->setPixmap(QPixmap(QStringLiteral(":/assets/app_logo.png"))
                        .scaled(theme::aboutLogoSize, theme::aboutLogoSize, Qt::KeepAspectRatio,
                                Qt::SmoothTransformation));
    layout->addWidget(logo, 0, Qt::AlignHCenter);
    auto* brand = new QLabel(card);
    brand->setTextFormat(Qt::RichText);
    // The brand is rich text in three colours: primary text, the green accent, then tertiary text.
    brand->setText(
        QStringLiteral("<span style='color:%1'>Plod</span><span style='color:%2'>wise"
                       "</span><span style='color:%3'> Desktop</span>")
            .arg(theme::textPrimary.name(), theme::accentGreen.name(), theme::textTertiary.name()));
    brand->setStyleSheet(
        QStringLiteral("font-size:%1px;font-weight:700;").arg(theme::figureFontSize));
    layout->addWidget(brand, 0, Qt::AlignHCenter);
    // An empty version shows an em dash instead of a number.
    auto* versionLine = new QLabel(QStringLiteral("Version ") +
                                       (version.isEmpty() ? QString::fromUtf8("\u2014") : version),
                                   card);
    versionLine->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;")
                                   .arg(theme::textTertiary.name())
                                   .arg(theme::smallFontSize));
    layout->addWidget(versionLine, 0, Qt::AlignHCenter);
    auto* tagLine = new QLabel(QStringLiteral("Turn tasks into lasting habits."), card);
    tagLine->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;")
                               .arg(theme::textSecondary.name())
                               .arg(theme::smallFontSize));
    layout->addWidget(tagLine, 0, Qt::AlignHCenter);
    layout->addSpacing(kAboutButtonsGap);
    auto* buttons = new QHBoxLayout;
    auto* site = outlinedButton(QStringLiteral("Website"), card);
    auto* news = outlinedButton(QStringLiteral("What's new"), card);
    buttons->addStretch();
    buttons->addWidget(site);
    buttons->addWidget(news);
    buttons->addStretch();
    layout->addLayout(buttons);

    OverlayHost* host = OverlayHost::of(window);
    // The card opens as a dialog layer; its close cross closes that same layer through the
    // captured handle.
    const LayerHandle layer = host->addLayer(card, LayerOptions::dialog());
    QObject::connect(close, &QAbstractButton::clicked, card, [layer] { layer.close(); });
    // Opening an address fails silently: there is nothing the box could do about it.
    QObject::connect(site, &QAbstractButton::clicked, card,
                     [webSite] { QDesktopServices::openUrl(webSite); });
    // A path that starts with a slash replaces the site's whole path but keeps its scheme and
    // host; for example, a site path of /app/ gives the same host with the path /whats-new.
    QObject::connect(news, &QAbstractButton::clicked, card, [webSite] {
        QDesktopServices::openUrl(webSite.resolved(QUrl(QStringLiteral("/whats-new"))));
    });
    return layer;
}

} // namespace plodwise
