/*
 * Shows short messages on a window's overlay. AppToast looks up the overlay's layer under the
 * toast key, or opens a passive one holding a new ToastHost, and gives the message to that host.
 * The host makes one ToastPill per message and keeps them oldest first. Each pill's fade animation
 * sets its presence, and every change of presence makes the host lay out all the pills again. When
 * a leaving pill's backward fade ends it signals gone, and the host hides it, schedules its
 * deletion and restacks the others.
 */
#include "kit/app_toast.h"

#include "theme/app_theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTimer>

#include <cmath>

namespace plodwise {

namespace {

constexpr int paddingX = 16;
constexpr int paddingY = 10;
constexpr qreal radius = 12;

// Lays the message out in lines no wider than `width`, breaking inside a word only when
// the word alone is too long. Returns the widest line.
qreal layOut(QTextLayout& layout, qreal width) {
    QTextOption option(Qt::AlignLeading);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    qreal widest = 0;
    // Each line gets the full width and sits straight below the one before, so the layout's
    // bounding height is the sum of the line heights. The result can be narrower than `width` when
    // every line is short.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        widest = qMax(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return widest;
}

} // namespace

// --- AppToast ---------------------------------------------------------------------------

void AppToast::show(QWidget* anyWidgetInWindow, const QString& message) {
    // If the lookup gives no overlay, hostOn returns null and the message is dropped.
    showOnOverlay(OverlayHost::of(anyWidgetInWindow), message);
}

void AppToast::showOnOverlay(OverlayHost* overlay, const QString& message) {
    if (ToastHost* host = hostOn(overlay))
        host->add(message);
}

ToastHost* AppToast::hostOn(OverlayHost* overlay) {
    if (!overlay)
        return nullptr;
    // An open layer under the toast key is reused, so one overlay holds a single stack; only when
    // none is open is a new host added.
    LayerHandle layer = overlay->layer(ToastHost::layerKey());
    if (!layer.isOpen()) {
        LayerOptions options = LayerOptions::passive();
        options.key = ToastHost::layerKey();
        layer = overlay->addLayer(new ToastHost, std::move(options));
    }
    // The cast yields null if the keyed layer's content is not a ToastHost.
    return qobject_cast<ToastHost*>(layer.content());
}

// --- ToastPill --------------------------------------------------------------------------

ToastPill::ToastPill(const QString& message, int fadeMs, QWidget* parent)
    : QWidget(parent)
    , m_message(message) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAccessibleName(message);
    m_animation.setDuration(fadeMs);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_presence = qBound(0.0, v.toReal(), 1.0);
        update();
        emit presenceChanged();
    });
    connect(&m_animation, &QAbstractAnimation::finished, this, [this] {
        if (m_leaving)
            emit gone();
    });
    m_animation.start();
}

QSize ToastPill::boxSize(int maxWidth) const {
    // Cached per width limit; the mutable members let this const method keep the result. Example:
    // maxWidth 360 gives text width 328; text two lines high (34 px) with a widest line of 200
    // gives a box of 232 by 54.
    if (maxWidth == m_boxWidthLimit)
        return m_box;
    QTextLayout layout(m_message, theme::uiFont(theme::toastFontPixels));
    const qreal textWidth = layOut(layout, maxWidth - 2 * paddingX);
    const qreal textHeight = layout.boundingRect().height();
    m_boxWidthLimit = maxWidth;
    m_box =
        QSize(int(std::ceil(textWidth)) + 2 * paddingX, int(std::ceil(textHeight)) + 2 * paddingY);
    return m_box;
}

void ToastPill::leave() {
    if (m_leaving)
        return;
    m_leaving = true;
    // Runs the fade back from wherever it is, so a toast cut short never jumps.
    m_animation.setDirection(QAbstractAnimation::Backward);
    // A running fade in only needs its direction flipped. A finished one is restarted from its end
    // time, running backward to 0.
    if (m_animation.state() != QAbstractAnimation::Running) {
        m_animation.setCurrentTime(m_animation.duration());
        m_animation.start();
    }
}

void ToastPill::resizeEvent(QResizeEvent*) {
    // The cache is sized to the widget, so a resize drops it and the next paint draws a new one.
    m_cache = QPixmap();
}

void ToastPill::renderCache() {
    const qreal dpr = devicePixelRatioF();
    m_cache = QPixmap((QSizeF(size()) * dpr).toSize());
    m_cache.setDevicePixelRatio(dpr);
    m_cache.fill(Qt::transparent);
    QPainter p(&m_cache);
    p.setRenderHint(QPainter::Antialiasing);
    const int m = shadowMargin();
    const QRectF box = QRectF(rect()).adjusted(m, m, -m, -m);

    // A soft shadow: stacked faint outlines whose alpha adds up towards the box, a little
    // lower than the box so it reads as lifted.
    p.setPen(Qt::NoPen);
    QColor shade = theme::toastShadow;
    // Each of the m nested outlines carries 1/m of the shadow's alpha, so a point inside k of them
    // gets about k/m of it. With m = 8 and alpha 0.4, each ring adds 0.05.
    shade.setAlphaF(shade.alphaF() / m);
    p.setBrush(shade);
    for (int i = m; i >= 1; --i)
        p.drawRoundedRect(box.adjusted(-i, -i + 2, i, i + 2), radius + i, radius + i);

    p.setBrush(theme::toastBackground);
    p.setPen(QPen(theme::toastOutline, 1));
    // Half-pixel inset so the 1 px outline falls on whole pixels.
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);

    QTextLayout layout(m_message, theme::uiFont(theme::toastFontPixels));
    // The text is laid out again in the box's inner width, because the widget's size is the box
    // plus the shadow margin on each side.
    layOut(layout, box.width() - 2 * paddingX);
    p.setPen(theme::toastText);
    layout.draw(&p, box.topLeft() + QPointF(paddingX, paddingY));
}

void ToastPill::paintEvent(QPaintEvent*) {
    // The cached image is drawn at the presence as opacity, so each frame of a fade is a single
    // blended copy.
    if (m_presence <= 0)
        return;
    if (m_cache.isNull())
        renderCache();
    QPainter p(this);
    p.setOpacity(m_presence);
    p.drawPixmap(0, 0, m_cache);
}

// --- ToastHost --------------------------------------------------------------------------

ToastHost::ToastHost(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void ToastHost::add(const QString& message) {
    auto* toast = new ToastPill(message, m_timing.fadeMs, this);
    m_toasts.append(toast);
    connect(toast, &ToastPill::presenceChanged, this, &ToastHost::relayout);
    connect(toast, &ToastPill::gone, this, [this, toast] { remove(toast); });
    // Bound to the toast: gone with it if the host goes first.
    QTimer::singleShot(m_timing.visibleMs, toast, &ToastPill::leave);
    // Laid out before it is shown, so the first frame already sits at its lowered start position.
    relayout();
    toast->show();
}

void ToastHost::remove(ToastPill* toast) {
    // A toast that is no longer listed is ignored, so a second gone signal does nothing.
    if (!m_toasts.removeOne(toast))
        return;
    toast->hide();
    toast->deleteLater();
    relayout();
}

QRect ToastHost::restingBox(const ToastPill* toast) const {
    int bottom = height() - theme::toastBottomGap;
    // Walks from the newest toast upwards. Example: height 600, bottom gap 24 and a 54 px newest
    // box give top 522; the next older box then ends at 522 minus the spacing. A toast not in the
    // list gets an empty rect.
    for (qsizetype i = m_toasts.size() - 1; i >= 0; --i) {
        const QSize box = m_toasts.at(i)->boxSize(qMin(theme::toastMaxWidth, width()));
        const QRect r((width() - box.width()) / 2, bottom - box.height(), box.width(),
                      box.height());
        if (m_toasts.at(i) == toast)
            return r;
        bottom = r.top() - theme::toastSpacing;
    }
    return {};
}

void ToastHost::relayout() {
    const int m = ToastPill::shadowMargin();
    for (ToastPill* toast : std::as_const(m_toasts)) {
        const QRect box = restingBox(toast);
        // A toast at presence 0.5 with a rise of 12 sits 6 px below its resting place. The
        // geometry is the box grown by the shadow margin.
        const int drop = qRound((1.0 - toast->presence()) * theme::toastRise);
        toast->setGeometry(box.adjusted(-m, -m, m, m).translated(0, drop));
    }
}

void ToastHost::resizeEvent(QResizeEvent*) {
    // boxSize is cached by width limit, so a resize lays the text out again only when the width
    // limit changes.
    relayout();
}

} // namespace plodwise
