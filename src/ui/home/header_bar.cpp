#include "home/header_bar.h"

#include "home/lang_pill.h"
#include "theme/palette.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

namespace plodwise {

HeaderBar::HeaderBar(AppState& app, QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(kHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(140, 0, 20, 0);
    layout->setSpacing(10);
    layout->addStretch();
    layout->addWidget(new LangPill(app, this));
    auto* account = new QPushButton(this);
    account->setFixedSize(34, 34);
    account->setCursor(Qt::PointingHandCursor);
    account->setAccessibleName(QStringLiteral("Account"));
    account->setText(QString::fromUtf8("\u25CF"));
    account->setStyleSheet(QStringLiteral("QPushButton{color:%1;background:%2;border:1px solid %3;"
                                          "border-radius:17px;font-size:12px;}"
                                          "QPushButton:hover{border-color:%4;}")
                               .arg(theme::textSecondary.name(), theme::raisedSurface.name(),
                                    theme::cardOutline.name(), theme::hoverOutline.name()));
    connect(account, &QPushButton::clicked, this, &HeaderBar::accountRequested);
    layout->addWidget(account);
}

void HeaderBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(QRect(0, height() - 1, width(), 1), theme::cardOutline);
    static const QPixmap logo(QStringLiteral(":/assets/app_logo.png"));
    p.drawPixmap(QRect(20, (height() - 26) / 2, 26, 26), logo);
    QFont brand = font();
    brand.setPixelSize(17);
    brand.setWeight(QFont::DemiBold);
    p.setFont(brand);
    const QFontMetrics fm(brand);
    const int baseline = (height() + fm.ascent() - fm.descent()) / 2;
    p.setPen(theme::textPrimary);
    p.drawText(56, baseline, QStringLiteral("Plod"));
    p.setPen(theme::accentGreen);
    p.drawText(56 + fm.horizontalAdvance(QStringLiteral("Plod")), baseline, QStringLiteral("wise"));
}

} // namespace plodwise
