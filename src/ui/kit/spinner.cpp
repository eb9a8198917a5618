/*
 * Draws a three-quarter arc that turns while the widget is shown. The animation starts on show and
 * stops on hide, and each of its steps triggers a repaint.
 */
#include "kit/spinner.h"

#include "theme/metrics.h"
#include "theme/palette.h"

#include <QPainter>

namespace plodwise {

Spinner::Spinner(QWidget* parent, int size)
    : QWidget(parent)
    , m_size(size) {
    m_turn.setStartValue(0.0);
    m_turn.setEndValue(360.0);
    m_turn.setDuration(theme::spinnerTurnDuration);
    m_turn.setLoopCount(-1);
    connect(&m_turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void Spinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_turn.start();
}

void Spinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_turn.stop();
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = m_size;
    // The circle keeps its given size and stays centred, whatever the widget's own size.
    const QRectF r(width() / 2.0 - s / 2, height() / 2.0 - s / 2, s, s);
    // The stroke keeps its proportion to the circle (3.5 at the usual size).
    p.setPen(QPen(theme::accentGreen, 3.5 * s / theme::spinnerSize, Qt::SolidLine, Qt::RoundCap));
    // Qt measures angles in sixteenths of a degree, counter-clockwise, so negating the value turns
    // the 270° arc clockwise.
    p.drawArc(r, int(-m_turn.currentValue().toDouble() * 16), 270 * 16);
}

} // namespace plodwise
