/*
 * Paints a QProgressBar itself as a rounded track with a gradient fill. A range of 0 to 0 means
 * busy: a looping QVariantAnimation runs from 0 to 1, and each value change repaints a piece
 * sliding across the track. Otherwise the fill covers the value's share of the range. followRange
 * runs after each range change and on show and hide, and keeps the animation running only while
 * the bar is both busy and visible.
 */
#include "transfer/transfer_progress.h"

#include "theme/metrics.h"
#include "theme/palette.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace plodwise {
namespace {

// One pass of the busy piece along the track.
constexpr int kSlideDuration = 1400;
// The busy piece's share of the track.
constexpr qreal kSlideShare = 0.3;

} // namespace

// Starts busy; the animation is configured once here and afterwards only started and stopped.
TransferProgress::TransferProgress(QWidget* parent)
    : QProgressBar(parent) {
    setTextVisible(false);
    setFixedHeight(theme::progressBarHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_slide.setStartValue(0.0);
    m_slide.setEndValue(1.0);
    m_slide.setDuration(kSlideDuration);
    // A loop count of -1 repeats until followRange stops it.
    m_slide.setLoopCount(-1);
    connect(&m_slide, &QVariantAnimation::valueChanged, this, [this] { update(); });
    showBusy();
}

void TransferProgress::showBusy() {
    setRange(0, 0);
    followRange();
}

void TransferProgress::showCount(int done, int total) {
    // A total of 0 or less becomes 1, which keeps the maximum above 0 so the bar is never read as
    // busy. For example, showCount(0, 0) gives an empty bar at 0 of 1, and showCount(5, 3) gives a
    // full one at 3 of 3.
    setRange(0, std::max(total, 1));
    setValue(std::clamp(done, 0, std::max(total, 1)));
    followRange();
}

QSize TransferProgress::sizeHint() const {
    return {200, theme::progressBarHeight};
}

QSize TransferProgress::minimumSizeHint() const {
    return {40, theme::progressBarHeight};
}

// The piece slides only while busy and shown, so no timer runs unseen.
void TransferProgress::followRange() {
    const bool slide = isBusy() && isVisible();
    if (slide && m_slide.state() != QAbstractAnimation::Running)
        m_slide.start();
    else if (!slide && m_slide.state() == QAbstractAnimation::Running)
        m_slide.stop();
    update();
}

void TransferProgress::showEvent(QShowEvent* event) {
    QProgressBar::showEvent(event);
    followRange();
}

void TransferProgress::hideEvent(QHideEvent* event) {
    QProgressBar::hideEvent(event);
    followRange();
}

void TransferProgress::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = rect();
    const qreal r = theme::barRadius;
    QPainterPath path;
    path.addRoundedRect(track, r, r);
    p.fillPath(path, theme::raisedSurface);
    QRectF piece;
    if (isBusy()) {
        const qreal width = track.width() * kSlideShare;
        // The piece enters fully left of the track and leaves fully right: on a 200-pixel track
        // the 60-pixel piece moves from -60 at value 0 to 200 at value 1.
        const qreal at = m_slide.currentValue().toReal() * (track.width() + width) - width;
        piece = QRectF(track.left() + at, track.top(), width, track.height());
    } else {
        const int span = maximum() - minimum();
        const qreal fraction = span > 0 ? qreal(value() - minimum()) / span : 0;
        // At zero only the empty track is drawn.
        if (fraction <= 0)
            return;
        piece = QRectF(track.topLeft(),
                       QSizeF(track.width() * std::min(fraction, 1.0), track.height()));
    }
    QPainterPath fill;
    fill.addRoundedRect(piece, r, r);
    // The gradient spans the whole track, so a partial fill shows only its starting colours.
    QLinearGradient g(track.topLeft(), track.topRight());
    g.setColorAt(0, theme::primaryGradientStart);
    g.setColorAt(1, theme::primaryGradientEnd);
    // Intersecting with the track clips the piece where it hangs past either end and keeps it
    // inside the rounded corners.
    p.fillPath(fill.intersected(path), g);
}

} // namespace plodwise
