/*
 * Draws and drives a row of checkable segment buttons, one of which is shown as selected at a
 * time. SegmentBar lays its buttons out in equal shares. A click makes the bar call setCurrent,
 * which pushes the selected state into every SegmentButton, and then emits picked. Each
 * SegmentButton fades a blue fill in or out with its own animation, and the fill level also steers
 * its text from grey to white.
 */
#include "account/segment_bar.h"

#include "kit/accessibility.h"
#include "theme/app_theme.h"
#include "theme/metrics.h"
#include "theme/palette.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace plodwise {
namespace {

// Used both as the bar's inner margin and as the gap between segments.
constexpr int kBarPadding = 3;

} // namespace

SegmentButton::SegmentButton(const QString& text, QWidget* parent)
    : HoverButton(parent) {
    setText(text);
    setCheckable(true);
    setFont(theme::uiFont(theme::smallFontSize, QFont::DemiBold));
    m_fill.setDuration(theme::hoverDuration);
    // Each animation step stores the fill level, 0 for unselected and 1 for selected, and
    // repaints, so paintEvent only has to read m_fillValue.
    connect(&m_fill, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_fillValue = v.toReal();
        update();
    });
    // The bar decides what is selected; a click only asks.
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        // Qt toggles a checkable button before clicked reaches the bar, so the fade starts here.
        // Comparing with the fill level skips a restart when the fill already matches, for example
        // toggled(false) while the fill is already 0.
        if (on != (m_fillValue > 0.5))
            setSelected(on, true);
    });
}

void SegmentButton::setSelected(bool selected, bool animated) {
    // Blocks toggled while the check state is set here, so this call does not loop back through
    // the toggled handler.
    const QSignalBlocker block(this);
    setChecked(selected);
    // Stopping first makes a new fade start from wherever the old one had reached: at 0.4 on the
    // way up, a deselect fades from 0.4 down to 0.
    m_fill.stop();
    if (!animated) {
        m_fillValue = selected ? 1 : 0;
        update();
        return;
    }
    m_fill.setStartValue(m_fillValue);
    m_fill.setEndValue(selected ? 1.0 : 0.0);
    m_fill.start();
}

QSize SegmentButton::sizeHint() const {
    const QFontMetrics fm(font());
    // Text width plus 24 pixels of side room, and font height plus 12.
    return {fm.horizontalAdvance(text()) + 24, fm.height() + 12};
}

qreal SegmentButton::bodyRadius() const {
    return theme::highlightRadius;
}

void SegmentButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body = bodyRect();
    QPainterPath path;
    path.addRoundedRect(body, bodyRadius(), bodyRadius());
    QColor fill = theme::accentBlue;
    // The fill's opacity follows the fade, so at 0.5 the blue is half transparent.
    fill.setAlphaF(float(m_fillValue));
    p.fillPath(path, fill);
    const QColor idle = mixColour(theme::textTertiary, theme::textPrimary, hoverProgress());
    // The text moves from the hover-dependent grey towards white by the same fill level, so it is
    // fully white exactly when the fill is opaque.
    p.setPen(mixColour(idle, Qt::white, m_fillValue));
    p.setFont(font());
    p.drawText(body, Qt::AlignCenter, text());
    paintFocusRing(p);
}

SegmentBar::SegmentBar(const QStringList& labels, int height, Kind kind, QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(height);
    if (kind == Kind::tabs)
        setAccessibleRole(this, QAccessible::PageTabList);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kBarPadding, kBarPadding, kBarPadding, kBarPadding);
    layout->setSpacing(kBarPadding);
    for (int i = 0; i < labels.size(); ++i) {
        auto* segment = new SegmentButton(labels.at(i), this);
        setAccessibleRole(segment,
                          kind == Kind::tabs ? QAccessible::PageTab : QAccessible::RadioButton);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(segment, 1);
        m_segments.append(segment);
        // i is captured by value so each segment reports its own index; picked fires even when
        // that segment was already current.
        connect(segment, &QAbstractButton::clicked, this, [this, i] {
            setCurrent(i);
            emit picked(i);
        });
    }
    // Starts with the first segment selected and no fade.
    setCurrent(0, false);
}

void SegmentBar::setCurrent(int index, bool animated) {
    // The index is stored as given; an index outside the segments leaves every segment deselected.
    m_current = index;
    for (int i = 0; i < m_segments.size(); ++i)
        m_segments.at(i)->setSelected(i == index, animated);
}

void SegmentBar::setLabels(const QStringList& labels) {
    // Labels pair with segments by position. Extra labels are ignored, and segments without a
    // label keep their text.
    for (int i = 0; i < m_segments.size() && i < labels.size(); ++i)
        m_segments.at(i)->setText(labels.at(i));
}

void SegmentBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset puts the 1-pixel outline on pixel centres so it stays sharp.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), theme::buttonRadius,
                        theme::buttonRadius);
    p.fillPath(path, theme::pageBackground);
    p.setPen(QPen(theme::cardOutline, 1));
    p.drawPath(path);
}

} // namespace plodwise
