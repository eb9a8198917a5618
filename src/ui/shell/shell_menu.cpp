#include "shell/shell_menu.h"

#include "kit/panel.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "theme/palette.h"
#include "theme/stroke_icon.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace plodwise {
namespace {

const char* const kLabels[] = {"About", "Check for Updates", "Launch at startup"};

} // namespace

ShellMenuPanel::ShellMenuPanel(bool autostart, QWidget* parent)
    : QWidget(parent)
    , m_autostart(autostart) {
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("Menu"));
}

void ShellMenuPanel::setAutostart(bool on) {
    m_autostart = on;
    update();
}

QSize ShellMenuPanel::sizeHint() const {
    return {kMinWidth, 3 * kRowHeight + 12};
}

int ShellMenuPanel::rowAt(QPoint pos) const {
    const int row = (pos.y() - 6) / kRowHeight;
    return pos.y() >= 6 && row >= 0 && row < 3 ? row : -1;
}

void ShellMenuPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintPanel(p, rect(), 12);
    for (int i = 0; i < 3; ++i) {
        const QRectF row(6, 6 + i * kRowHeight, width() - 12, kRowHeight);
        if (i == m_hovered) {
            QPainterPath hover;
            hover.addRoundedRect(row, 8, 8);
            p.fillPath(hover, theme::selectedFill);
        }
        const QPointF iconAt(row.left() + 12, row.center().y() - 8);
        if (i == 2) {
            const QRectF box(iconAt, QSizeF(16, 16));
            QPainterPath square;
            square.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
            if (m_autostart) {
                p.fillPath(square, theme::accentBlue);
                StrokeIcon(icons::check, 12, Qt::white).paint(p, box.topLeft() + QPointF(2, 2));
            } else {
                p.setPen(QPen(theme::textMuted, 1.5));
                p.drawPath(square);
            }
        } else {
            StrokeIcon(i == 0 ? icons::about : icons::checkUpdates, 16, theme::textTertiary)
                .paint(p, iconAt);
        }
        p.setFont(theme::uiFont(13));
        p.setPen(theme::textSecondary);
        p.drawText(row.adjusted(40, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   QLatin1String(kLabels[i]));
    }
}

void ShellMenuPanel::mouseMoveEvent(QMouseEvent* e) {
    const int row = rowAt(e->position().toPoint());
    setCursor(row >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (row != m_hovered) {
        m_hovered = row;
        update();
    }
}

void ShellMenuPanel::leaveEvent(QEvent*) {
    m_hovered = -1;
    update();
}

void ShellMenuPanel::mouseReleaseEvent(QMouseEvent* e) {
    switch (rowAt(e->position().toPoint())) {
    case 0:
        emit aboutChosen();
        break;
    case 1:
        emit updatesChosen();
        break;
    case 2:
        emit autostartToggled();
        break;
    default:
        break;
    }
}

LayerHandle openShellMenu(QWidget* window, QRect button, bool autostart,
                          std::function<void()> about, std::function<void()> updates,
                          std::function<void()> toggleAutostart) {
    OverlayHost* host = OverlayHost::of(window);
    auto* panel = new ShellMenuPanel(autostart);
    const QPoint below = host->mapFromGlobal(button.bottomLeft()) + QPoint(0, 2);
    LayerOptions options = LayerOptions::popover(
        [below](QSize, QWidget* content) { return QRect(below, content->sizeHint()); });
    options.key = QStringLiteral("plodwise.shellMenu");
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
    card->setFixedWidth(380);
    card->setAccessibleName(QStringLiteral("About"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(22, 16, 16, 24);
    auto* top = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("About"), card);
    title->setStyleSheet(
        QStringLiteral("color:%1;font-size:16px;font-weight:600;").arg(theme::textPrimary.name()));
    auto* close = new QPushButton(QString::fromUtf8("\u2715"), card);
    close->setFixedSize(28, 28);
    close->setCursor(Qt::PointingHandCursor);
    close->setAccessibleName(QStringLiteral("Close"));
    close->setStyleSheet(QStringLiteral("QPushButton{color:%1;background:transparent;border:none;"
                                        "border-radius:8px;}QPushButton:hover{color:white;"
                                        "background:%2;}")
                             .arg(theme::textTertiary.name(), theme::dangerRedDeep.name()));
    top->addWidget(title);
    top->addStretch();
    top->addWidget(close);
    layout->addLayout(top);
    auto* divider = new QWidget(card);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background:%1;").arg(theme::cardOutline.name()));
    layout->addWidget(divider);
    layout->addSpacing(14);

    auto* logo = new QLabel(card);
    logo->setPixmap(QPixmap(QStringLiteral(":/assets/app_logo.png"))
                        .scaled(60, 60, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    layout->addWidget(logo, 0, Qt::AlignHCenter);
    auto* brand = new QLabel(card);
    brand->setTextFormat(Qt::RichText);
    brand->setText(
        QStringLiteral("<span style='color:%1'>Plod</span><span style='color:%2'>wise"
                       "</span><span style='color:%3'> Desktop</span>")
            .arg(theme::textPrimary.name(), theme::accentGreen.name(), theme::textTertiary.name()));
    brand->setStyleSheet(QStringLiteral("font-size:22px;font-weight:700;"));
    layout->addWidget(brand, 0, Qt::AlignHCenter);
    auto* versionLine = new QLabel(QStringLiteral("Version ") +
                                       (version.isEmpty() ? QString::fromUtf8("\u2014") : version),
                                   card);
    versionLine->setStyleSheet(
        QStringLiteral("color:%1;font-size:13px;").arg(theme::textTertiary.name()));
    layout->addWidget(versionLine, 0, Qt::AlignHCenter);
    auto* tagLine = new QLabel(QStringLiteral("Turn tasks into lasting habits."), card);
    tagLine->setStyleSheet(
        QStringLiteral("color:%1;font-size:13px;").arg(theme::textSecondary.name()));
    layout->addWidget(tagLine, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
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
    QObject::connect(close, &QPushButton::clicked, card, [layer] { layer.close(); });
    QObject::connect(site, &QPushButton::clicked, card,
                     [webSite] { QDesktopServices::openUrl(webSite); });
    QObject::connect(news, &QPushButton::clicked, card, [webSite] {
        QDesktopServices::openUrl(webSite.resolved(QUrl(QStringLiteral("/whats-new"))));
    });
    return layer;
}

} // namespace plodwise
