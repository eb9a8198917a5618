#include "shell/shell_menu.h"

#include "kit/accessibility.h"
#include "kit/modal_card.h"
#include "kit/panel.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/stroke_icon.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QVBoxLayout>

namespace plodwise {
namespace {

constexpr int kRowInset = 6;
constexpr int kIconLeft = 12;
constexpr int kLabelLeft = 40;
constexpr int kCheckRadius = 4;
constexpr int kTickSize = 12;
// The About box's card: room around its content (the close cross sits nearer the edge).
constexpr QMargins kAboutMargins(22, 16, 16, 24);
constexpr int kAboutGap = 14;
constexpr int kAboutButtonsGap = 12;

} // namespace

// --- ShellMenuRow -----------------------------------------------------------------------

ShellMenuRow::ShellMenuRow(const char* icon, const QString& label, QWidget* parent)
    : HoverButton(parent)
    , m_icon(icon) {
    markAsMenuItem(this);
    setText(label);
    setFont(theme::uiFont(theme::smallFontSize));
}

ShellMenuRow::ShellMenuRow(const QString& label, QWidget* parent)
    : ShellMenuRow(nullptr, label, parent) {
    setCheckable(true);
}

QSize ShellMenuRow::sizeHint() const {
    return {theme::shellMenuMinWidth, theme::shellMenuRowHeight};
}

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
    if (hoverProgress() > 0) {
        QPainterPath hover;
        hover.addRoundedRect(row, bodyRadius(), bodyRadius());
        p.fillPath(hover, mixColour(Qt::transparent, theme::selectedFill, hoverProgress()));
    }
    const int box = theme::checkBoxSize;
    const QPointF iconAt(row.left() + kIconLeft, std::round(row.center().y() - box / 2.0));
    if (isCheckable()) {
        const QRectF square(iconAt, QSizeF(box, box));
        QPainterPath path;
        path.addRoundedRect(square.adjusted(0.5, 0.5, -0.5, -0.5), kCheckRadius, kCheckRadius);
        if (isChecked()) {
            p.fillPath(path, theme::accentBlue);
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
    p.drawText(row.adjusted(kLabelLeft, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    paintFocusRing(p);
}

// --- ShellMenuPanel ---------------------------------------------------------------------

ShellMenuPanel::ShellMenuPanel(bool autostart, QWidget* parent)
    : MenuPanel(parent) {
    // Fixed English texts, like the tray menu and the About box.
    auto* about = new ShellMenuRow(icons::about, QStringLiteral("About"), this);
    auto* updates =
        new ShellMenuRow(icons::checkUpdates, QStringLiteral("Check for Updates"), this);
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

LayerHandle openShellMenu(QWidget* window, QRect button, bool autostart,
                          std::function<void()> about, std::function<void()> updates,
                          std::function<void()> toggleAutostart, std::function<void()> onClosed) {
    OverlayHost* host = OverlayHost::of(window);
    auto* panel = new ShellMenuPanel(autostart);
    const QPoint below = host->mapFromGlobal(button.bottomLeft()) + QPoint(0, theme::shellMenuGap);
    LayerOptions options = LayerOptions::popover([below](QSize, QWidget* content) {
        return QRect(below, content->sizeHint().expandedTo(content->minimumSize()));
    });
    options.key = QStringLiteral("plodwise.shellMenu");
    options.onClosed = std::move(onClosed);
    const LayerHandle layer = host->addLayer(panel, options);
    QObject::connect(panel, &ShellMenuPanel::aboutChosen, panel, [layer, about] {
        layer.close();
        about();
    });
    QObject::connect(panel, &ShellMenuPanel::updatesChosen, panel, [layer, updates] {
        layer.close();
        updates();
    });
    QObject::connect(panel, &ShellMenuPanel::autostartToggled, panel,
                     [toggleAutostart] { toggleAutostart(); });
    return layer;
}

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

    auto* logo = new QLabel(card);
    logo->setPixmap(QPixmap(QStringLiteral(":/assets/app_logo.png"))
                        .scaled(theme::aboutLogoSize, theme::aboutLogoSize, Qt::KeepAspectRatio,
                                Qt::SmoothTransformation));
    layout->addWidget(logo, 0, Qt::AlignHCenter);
    auto* brand = new QLabel(card);
    brand->setTextFormat(Qt::RichText);
    brand->setText(
        QStringLiteral("<span style='color:%1'>Plod</span><span style='color:%2'>wise"
                       "</span><span style='color:%3'> Desktop</span>")
            .arg(theme::textPrimary.name(), theme::accentGreen.name(), theme::textTertiary.name()));
    brand->setStyleSheet(
        QStringLiteral("font-size:%1px;font-weight:700;").arg(theme::figureFontSize));
    layout->addWidget(brand, 0, Qt::AlignHCenter);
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
    const LayerHandle layer = host->addLayer(card, LayerOptions::dialog());
    QObject::connect(close, &QAbstractButton::clicked, card, [layer] { layer.close(); });
    // Opening an address fails silently: there is nothing the box could do about it.
    QObject::connect(site, &QAbstractButton::clicked, card,
                     [webSite] { QDesktopServices::openUrl(webSite); });
    QObject::connect(news, &QAbstractButton::clicked, card, [webSite] {
        QDesktopServices::openUrl(webSite.resolved(QUrl(QStringLiteral("/whats-new"))));
    });
    return layer;
}

} // namespace plodwise
