/*
 * Draws the program's progress bar from a QProgressBar's range and value. A range of 0…0 means
 * busy: a looping animation from 0 to 1 slides a piece across the track. Any other range fills the
 * track up to fraction(). followRange runs after each range change and on show and hide. It keeps
 * the animation running only while the bar is busy and visible.
 */
#include "kit/progress_track.h"

#include "theme/metrics.h"
#include "theme/palette.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <limits>

namespace plodwise {
namespace {

// One pass of the busy piece along the track.
constexpr int kSlideDuration = 1400;
// The busy piece's share of the track.
constexpr qreal kSlideShare = 0.3;

} // namespace

ProgressTrack::ProgressTrack(QWidget* parent)
    : QProgressBar(parent) {
    setTextVisible(false);
    setFixedHeight(theme::progressBarHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_slide.setStartValue(0.0);
    m_slide.setEndValue(1.0);
    m_slide.setDuration(kSlideDuration);
    // A loop count of -1 repeats the animation until it is stopped.
    m_slide.setLoopCount(-1);
    connect(&m_slide, &QVariantAnimation::valueChanged, this, [this] { update(); });
    showBusy();
}

void ProgressTrack::showBusy() {
    setRange(0, 0);
    followRange();
}

void ProgressTrack::showCount(qint64 done, qint64 total) {
    // The total becomes at least 1 and done is clamped into 0…total. For example, showCount(5, 0)
    // shows 1 of 1, a full bar.
    total = std::max<qint64>(total, 1);
    done = std::clamp<qint64>(done, 0, total);
    // Halving both keeps their ratio to far below a pixel.
    while (total > std::numeric_limits<int>::max()) {
        total /= 2;
        done /= 2;
    }
    setRange(0, int(total));
    setValue(int(done));
    followRange();
}

qreal ProgressTrack::fraction() const {
    const int span = maximum() - minimum();
    // A zero span while busy gives 0 instead of dividing by zero.
    if (span <= 0)
        return 0;
    return std::clamp(qreal(value() - minimum()) / span, 0.0, 1.0);
}

QSize ProgressTrack::sizeHint() const {
    return {200, theme::progressBarHeight};
}

QSize ProgressTrack::minimumSizeHint() const {
    return {40, theme::progressBarHeight};
}

// The piece slides only while busy and shown, so no timer runs unseen.
void ProgressTrack::followRange() {
    const bool slide = isBusy() && isVisible();
    if (slide && m_slide.state() != QAbstractAnimation::Running)
        m_slide.start();
    else if (!slide && m_slide.state() == QAbstractAnimation::Running)
        m_slide.stop();
    update();
}

void ProgressTrack::showEvent(QShowEvent* event) {
    QProgressBar::showEvent(event);
    followRange();
}

void ProgressTrack::hideEvent(QHideEvent* event) {
    QProgressBar::hideEvent(event);
    followRange();
}

void ProgressTrack::paintEvent(QPaintEvent*) {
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
        // `at` runs from -width up to the track's width, so the piece slides in fully from the
        // left and leaves fully on the right. For example, a 200-pixel track has a 60-pixel piece
        // that moves from x -60 to x 200.
        const qreal at = m_slide.currentValue().toReal() * (track.width() + width) - width;
        piece = QRectF(track.left() + at, track.top(), width, track.height());
    } else {
        const qreal filled = fraction();
        if (filled <= 0)
            return;
        piece = QRectF(track.topLeft(), QSizeF(track.width() * filled, track.height()));
    }
    QPainterPath fill;
    fill.addRoundedRect(piece, r, r);
    // The gradient spans the whole track, so a partly filled bar shows only its start colours.
    QLinearGradient g(track.topLeft(), track.topRight());
    g.setColorAt(0, theme::primaryGradientStart);
    g.setColorAt(1, theme::primaryGradientEnd);
    // Intersecting with the track path keeps the fill inside the track's rounded ends, including
    // where the sliding piece overhangs them.
    p.fillPath(fill.intersected(path), g);
}

} // namespace plodwise
