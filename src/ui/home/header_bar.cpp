#include "home/header_bar.h"

#include "home/lang_pill.h"
#include "i18n/i18n.h"
#include "kit/hover_button.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "theme/metrics.h"
#include "theme/palette.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPainter>
#include <QtMath>

namespace plodwise {
namespace {

constexpr int kSidePadding = 20;
constexpr int kBrandGap = 10;
// The pill and the account button leave this much of the left for the logo and brand.
constexpr int kBrandRoom = 140;
constexpr int kControlSpacing = 10;

// The logo kept at the size it is drawn, not at the asset's 512 px, which holds a megabyte for
// a 26 px picture. It is scaled down once exactly as the header used to draw it (smooth
// transform), so it looks the same, and the full-size decode is freed at once.
QPixmap headerLogo(int size, qreal dpr) {
    static QPixmap cached;
    const int pixels = qCeil(size * dpr);
    if (cached.isNull() || cached.width() != pixels) {
        QImageReader reader(QStringLiteral(":/assets/app_logo.png"), "png");
        // Straight to Qt's own PNG reader: guessing the format would load every image plug-in
        // (jpeg, gif, ico, …) first to ask each one.
        reader.setAutoDetectImageFormat(false);
        const QImage full = reader.read();
        QImage small(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        small.setDevicePixelRatio(dpr);
        small.fill(Qt::transparent);
        QPainter p(&small);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(0, 0, size, size), full);
        p.end();
        cached = QPixmap::fromImage(small);
    }
    return cached;
}

} // namespace

HeaderBar::HeaderBar(AppState& app, QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(theme::headerHeight);
    auto* layout = new QHBoxLayout(this);
    // The controls keep room for their focus rings; the right edge stays where it was.
    const int reach = theme::focusRingReach;
    layout->setContentsMargins(kBrandRoom, 0, kSidePadding - reach, 0);
    layout->setSpacing(kControlSpacing - 2 * reach);
    layout->addStretch();
    m_langPill = new LangPill(app, this);
    layout->addWidget(m_langPill);
    IconButtonStyle style;
    // A small green-tinted circle whose fill and ring strengthen under the pointer.
    style.icon = icons::account;
    style.iconSize = theme::accountIconSize;
    style.iconColour = theme::accentGreenLight;
    style.iconHot = theme::textPrimary;
    style.fill = theme::accountFill;
    style.fillHot = theme::accountFillHot;
    style.outline = theme::accountRing;
    style.outlineHot = theme::accountRingHot;
    style.radius = -1;
    style.inset = reach;
    const int side = theme::accountButtonSide + 2 * reach;
    m_account = new IconButton(style, QSize(side, side), this);
    connect(m_account, &QAbstractButton::clicked, this, &HeaderBar::accountRequested);
    layout->addWidget(m_account);
    retranslate();
}

void HeaderBar::retranslate() {
    m_account->setAccessibleName(I18n::t(QStringLiteral("topbar.account")));
}

void HeaderBar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void HeaderBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(QRect(0, height() - 1, width(), 1), theme::cardOutline);
    const int logoSize = theme::headerLogoSize;
    p.drawPixmap(QRect(kSidePadding, (height() - logoSize) / 2, logoSize, logoSize),
                 headerLogo(logoSize, devicePixelRatioF()));
    const QFont brand = theme::uiFont(theme::brandFontSize, QFont::DemiBold);
    p.setFont(brand);
    const QFontMetrics fm(brand);
    const int baseline = (height() + fm.ascent() - fm.descent()) / 2;
    const int x = kSidePadding + logoSize + kBrandGap;
    p.setPen(theme::textPrimary);
    p.drawText(x, baseline, QStringLiteral("Plod"));
    p.setPen(theme::accentGreen);
    p.drawText(x + fm.horizontalAdvance(QStringLiteral("Plod")), baseline, QStringLiteral("wise"));
}

} // namespace plodwise
