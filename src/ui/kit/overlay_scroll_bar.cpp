/*
 * Shows a floating vertical scroll bar over the right edge of a scroll area, mirroring the area's
 * own bar, which is switched off. The area's bar stays the source of the range, step and value,
 * and this bar's value is sent back to it. Each value change from the area shows this bar and
 * restarts the linger timer, and the bar hides when the timer runs out.
 */
#include "kit/overlay_scroll_bar.h"

#include "theme/app_theme.h"
#include "theme/metrics.h"

#include <QAbstractScrollArea>
#include <QEvent>

namespace plodwise {

OverlayScrollBar::OverlayScrollBar(QAbstractScrollArea* area)
    : QScrollBar(Qt::Vertical, area)
    , m_area(area) {
    // With the policy set to off, the area's bar is hidden but still tracks the content.
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScrollBar* inner = area->verticalScrollBar();
    setRange(inner->minimum(), inner->maximum());
    setPageStep(inner->pageStep());
    setSingleStep(inner->singleStep());
    setValue(inner->value());
    connect(inner, &QScrollBar::rangeChanged, this, [this, inner](int min, int max) {
        setRange(min, max);
        setPageStep(inner->pageStep());
        setSingleStep(inner->singleStep());
        // An empty range hides the bar. A later range change alone never shows it again; only a
        // change of value does.
        if (max <= min)
            hide();
    });
    connect(inner, &QScrollBar::valueChanged, this, [this](int v) {
        setValue(v);
        reveal();
    });
    // These two setValue links cannot loop, because valueChanged is emitted only when the value
    // actually changes.
    connect(this, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
    connect(this, &QScrollBar::sliderReleased, &m_linger, qOverload<>(&QTimer::start));
    m_linger.setSingleShot(true);
    m_linger.setInterval(theme::scrollBarLingerDuration);
    connect(&m_linger, &QTimer::timeout, this, &OverlayScrollBar::lingerOver);
    area->installEventFilter(this);
    theme::styleScrollBar(this);
    hide();
    place();
}

void OverlayScrollBar::place() {
    if (!m_area)
        return;
    const int w = sizeHint().width();
    // The bar spans the full height of the area, flush with its right edge. For example, a 300×500
    // area with a 10-pixel hint gives x 290 and height 500.
    setGeometry(m_area->width() - w, 0, w, m_area->height());
}

void OverlayScrollBar::reveal() {
    if (maximum() <= minimum())
        return;
    if (isHidden()) {
        place();
        show();
        raise();
    }
    m_linger.start();
}

void OverlayScrollBar::lingerOver() {
    // Held by the pointer or a drag: stay until let go.
    if (underMouse() || isSliderDown())
        return;
    hide();
}

void OverlayScrollBar::enterEvent(QEnterEvent* event) {
    QScrollBar::enterEvent(event);
    m_linger.stop();
}

void OverlayScrollBar::leaveEvent(QEvent* event) {
    QScrollBar::leaveEvent(event);
    if (isVisible())
        m_linger.start();
}

bool OverlayScrollBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_area && event->type() == QEvent::Resize)
        place();
    return QScrollBar::eventFilter(watched, event);
}

} // namespace plodwise
