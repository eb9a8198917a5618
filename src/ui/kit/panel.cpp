#include "kit/panel.h"

#include "theme/palette.h"

#include <QPainter>
#include <QPainterPath>

namespace plodwise {

void paintPanel(QPainter& painter, const QRectF& rect, qreal radius) {
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(path, theme::dialogBackground);
    painter.setPen(QPen(theme::cardOutline, 1));
    painter.drawPath(path);
}

void Panel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintPanel(p, rect(), m_radius);
}

QPushButton* primaryButton(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(
        QStringLiteral("QPushButton{color:white;border:none;border-radius:10px;"
                       "padding:10px 20px;font-weight:600;background:qlineargradient("
                       "x1:0,y1:0,x2:1,y2:1,stop:0 %1,stop:1 %2);}")
            .arg(theme::primaryGradientStart.name(), theme::primaryGradientEnd.name()));
    return b;
}

QPushButton* outlinedButton(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(
        QStringLiteral("QPushButton{color:%1;background:transparent;border:1px solid %2;"
                       "border-radius:10px;padding:9px 18px;font-size:13px;}"
                       "QPushButton:hover{background:%3;}")
            .arg(theme::textSecondary.name(), theme::cardOutline.name(),
                 theme::raisedSurface.name()));
    return b;
}

} // namespace plodwise
