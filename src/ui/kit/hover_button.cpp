#include "kit/hover_button.h"

#include "kit/accessibility.h"
#include "kit/focus_ring.h"
#include "theme/metrics.h"
#include "theme/stroke_icon.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace plodwise {
namespace {

// Whether the user's last input came from the keyboard. A focus the program hands over (a
// menu or dialog opening) shows its ring only then, as a browser's :focus-visible does: a menu
// opened with a click shows none, one opened with Enter shows where the keys will act.
class InputWatch : public QObject {
public:
    using QObject::QObject;
    bool keyboard = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
            keyboard = true;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::TouchBegin:
            keyboard = false;
            break;
        default:
            break;
        }
        return false;
    }
};

bool lastInputWasKeyboard() {
    static QPointer<InputWatch> watch;
    if (!watch && qApp) {
        watch = new InputWatch(qApp);
        qApp->installEventFilter(watch);
    }
    return watch && watch->keyboard;
}

} // namespace

qreal inheritedOpacity(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property("rowOpacity");
        if (v.isValid())
            return v.toReal();
    }
    return 1.0;
}

QColor mixColour(QColor from, QColor to, qreal t) {
    t = std::clamp<qreal>(t, 0, 1);
    // A fully transparent end has no colour of its own: fading in or out must not darken.
    if (from.alpha() == 0)
        from = QColor(to.red(), to.green(), to.blue(), 0);
    if (to.alpha() == 0)
        to = QColor(from.red(), from.green(), from.blue(), 0);
    const auto mix = [t](float a, float b) {
        return a + (b - a) * float(t);
    };
    QColor out;
    out.setRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
    return out;
}

// --- HoverButton ------------------------------------------------------------------------

HoverButton::HoverButton(QWidget* parent)
    : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab; a click does not move the focus, so the ring shows only for the
    // keyboard (and when a layer hands the focus over).
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    installAccessibility(); // before a screen reader first asks about this button
    lastInputWasKeyboard(); // starts watching before the first key
    m_hover.setDuration(theme::hoverDuration);
    m_hover.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_hover, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_hoverValue = v.toReal();
        hoverStep();
        update();
    });
}

void HoverButton::setHovered(bool hovered) {
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    m_hover.stop();
    m_hover.setStartValue(m_hoverValue);
    m_hover.setEndValue(hovered ? 1.0 : 0.0);
    m_hover.start();
}

void HoverButton::paintFocusRing(QPainter& painter) const {
    if (showsFocusRing())
        plodwise::paintFocusRing(painter, bodyRect(), bodyRadius(), ringBounds());
}

void HoverButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    setHovered(true);
}

void HoverButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    setHovered(false);
}

void HoverButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange)
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QAbstractButton::changeEvent(event);
}

void HoverButton::hideEvent(QHideEvent* event) {
    QAbstractButton::hideEvent(event);
    // A hidden button gets no leave event; it must not come back lit.
    m_hover.stop();
    m_hovered = false;
    m_hoverValue = 0;
}

void HoverButton::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (event->modifiers() != Qt::NoModifier)
            break;
        click();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
        // Left to the container: a menu moves between its rows with them.
        event->ignore();
        return;
    default:
        break;
    }
    QAbstractButton::keyPressEvent(event);
}

void HoverButton::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        m_ringVisible = true;
        break;
    case Qt::OtherFocusReason:
        m_ringVisible = lastInputWasKeyboard();
        break;
    case Qt::MouseFocusReason:
        m_ringVisible = false;
        break;
    default: // the window coming back keeps what was shown before
        break;
    }
    update();
}

void HoverButton::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    update();
}

// --- IconButton -------------------------------------------------------------------------

IconButton::IconButton(IconButtonStyle style, QSize size, QWidget* parent)
    : HoverButton(parent)
    , m_style(std::move(style))
    , m_size(size) {
    setFixedSize(size);
}

void IconButton::setIcon(const QByteArray& markup) {
    if (markup == m_style.icon)
        return;
    m_style.icon = markup;
    update();
}

void IconButton::setActive(bool active) {
    if (active == m_active)
        return;
    m_active = active;
    update();
}

qreal IconButton::heat() const {
    return m_active ? 1.0 : hoverProgress();
}

QRectF IconButton::bodyRect() const {
    const qreal i = m_style.inset;
    return QRectF(rect()).adjusted(i, i, -i, -i);
}

qreal IconButton::bodyRadius() const {
    const QRectF body = bodyRect();
    return m_style.radius < 0 ? std::min(body.width(), body.height()) / 2 : m_style.radius;
}

void IconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = heat();
    const QRectF body = bodyRect();
    const qreal r = bodyRadius();
    const QColor fill = mixColour(m_style.fill, m_style.fillHot, t);
    const QColor outline = mixColour(m_style.outline, m_style.outlineHot, t);
    QPainterPath path;
    if (outline.alpha() > 0) {
        path.addRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), r, r);
        p.fillPath(path, fill);
        p.setPen(QPen(outline, 1));
        p.drawPath(path);
    } else if (fill.alpha() > 0) {
        path.addRoundedRect(body, r, r);
        p.fillPath(path, fill);
    }
    // The hot icon fades in over the idle one: two cached pictures rather than one per frame.
    const int s = m_style.iconSize;
    const QPointF at(std::round(body.center().x() - s / 2.0),
                     std::round(body.center().y() - s / 2.0));
    if (t < 1)
        StrokeIcon(m_style.icon, s, m_style.iconColour).paint(p, at);
    if (t > 0) {
        p.setOpacity(t);
        StrokeIcon(m_style.icon, s, m_style.iconHot).paint(p, at);
        p.setOpacity(1);
    }
    paintFocusRing(p);
}

} // namespace plodwise
