/*
 * Implements one overlay layer, a transparent widget the size of its host plane that takes
 * ownership of the content, places it, paints the barrier and handles pointer, focus and close
 * requests. relayout sets the content's geometry and then calls updateMask, which trims the
 * layer's own mask and asks the host to recompute its input region. The event filter on the
 * content calls updateMask again whenever the content moves, resizes, shows or hides. close works
 * only once: m_closing makes later close and dismiss calls do nothing and empties the input
 * region. It then tells the host, schedules deletion and runs onClosed.
 */
#include "kit/overlay_layer.h"

#include "theme/palette.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace plodwise {

namespace {

// Only widgets that Tab can reach, that are enabled and visible, and that pass focus to no proxy
// count as focus targets.
bool canTakeFocus(const QWidget* w) {
    return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible() &&
           !w->focusProxy();
}

} // namespace

// The layer starts as a child of `plane` and covers it. The content is moved into the layer and
// placed at once. If the content is deleted from outside, the destroyed signal closes the layer,
// unless the layer is already closing.
OverlayLayer::OverlayLayer(OverlayHost* host, QWidget* plane, QWidget* content,
                           LayerOptions options)
    : QWidget(plane)
    , m_host(host)
    , m_content(content)
    , m_options(std::move(options)) {
    setAttribute(Qt::WA_NoSystemBackground);
    // Lets code that only knows widgets tell overlay input from the window's own.
    setProperty("plodwiseOverlay", true);
    if (m_options.clickThrough) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        content->setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    } else {
        // Keeps the keys inside the layer when its content has nothing focusable.
        setFocusPolicy(Qt::ClickFocus);
    }
    // Once reparented, the content is deleted together with the layer.
    content->setParent(this);
    content->installEventFilter(this);
    connect(content, &QObject::destroyed, this, [this] {
        if (!m_closing)
            close();
    });
    setGeometry(plane->rect());
    // setParent leaves a widget hidden even if it was shown before, so the content has to be shown
    // again.
    content->show();
    relayout();
}

OverlayLayer::~OverlayLayer() {
    // The content dies with this widget; by then this is no longer a layer to close.
    if (m_content)
        disconnect(m_content, nullptr, this, nullptr);
}

// With any barrier, the whole layer takes input; otherwise only the content does. The content's
// rectangle is shifted by the layer's own position in its parent.
QRegion OverlayLayer::inputRegion() const {
    if (m_closing || m_options.clickThrough || !m_content)
        return {};
    if (m_options.barrier != Barrier::None)
        return QRegion(geometry());
    return QRegion(m_content->geometry().translated(geometry().topLeft()));
}

void OverlayLayer::relayout() {
    // The layer is stretched over its parent again before the content is placed inside it.
    if (!m_content || !parentWidget())
        return;
    setGeometry(parentWidget()->rect());
    const QRect area = rect();
    switch (m_options.placement) {
    case LayerPlacement::Fill:
        m_content->setGeometry(area);
        break;
    case LayerPlacement::Center: {
        const QRect room =
            area.adjusted(m_options.margin, m_options.margin, -m_options.margin, -m_options.margin);
        // The room bound is applied after the minimum size, so a content whose minimum is larger
        // than the room is still squeezed to fit. For example, a 400×300 host with margin 24 gives
        // a 352×252 room, and a hint of 500×200 becomes 352×200.
        QSize size = m_content->sizeHint().expandedTo(m_content->minimumSize());
        size = size.boundedTo(m_content->maximumSize()).boundedTo(room.size());
        if (m_content->hasHeightForWidth())
            size.setHeight(qMin(room.height(), m_content->heightForWidth(size.width())));
        QRect r(QPoint(), size);
        r.moveCenter(area.center());
        m_content->setGeometry(r);
        break;
    }
    case LayerPlacement::Custom:
        // A Custom layer without a `place` callback leaves the content where it is.
        if (m_options.place)
            m_content->setGeometry(m_options.place(area.size(), m_content));
        break;
    }
    updateMask();
}

void OverlayLayer::updateMask() {
    // Without a barrier only the content may catch the pointer, or a click beside it would
    // land on this full-size layer instead of the layers and window below.
    if (m_options.barrier == Barrier::None && !m_options.clickThrough && m_content) {
        const QRect r = m_content->geometry();
        // setMask with an empty region removes the mask entirely. A 1×1 region outside the widget
        // is used instead, so that an empty content still lets every click through.
        setMask(r.isEmpty() ? QRegion(-1, -1, 1, 1) : QRegion(r));
    } else {
        clearMask();
    }
    // The host is told each time this layer's input area may have changed.
    if (m_host)
        m_host->updateInputRegion();
}

void OverlayLayer::close() {
    if (m_closing)
        return;
    // The steps run in a fixed order. The flag comes first, so that re-entrant calls and the
    // content's destroyed signal do nothing. onClosed is moved out so it can run only once, and
    // onDismiss is dropped so it cannot take over further requests.
    m_closing = true;
    auto onClosed = std::move(m_options.onClosed);
    m_options.onDismiss = nullptr;
    if (m_content)
        m_content->removeEventFilter(this);
    // Asked before hiding: hiding moves the focus elsewhere on its own.
    QWidget* focus = QApplication::focusWidget();
    // A null focus widget counts as focus held by this layer, as does focus on the layer itself or
    // on anything inside it.
    const bool hadFocus = !focus || focus == this || isAncestorOf(focus);
    hide();
    if (m_host)
        m_host->layerClosing(this, hadFocus);
    // deleteLater is used instead of delete, so that closing from inside a signal handler of the
    // content does not destroy the sender while it is still running.
    deleteLater();
    if (onClosed)
        onClosed();
}

void OverlayLayer::dismiss() {
    if (m_closing)
        return;
    // When onDismiss is set, it runs instead of close, and the layer stays open unless the
    // callback closes it.
    if (m_options.onDismiss)
        m_options.onDismiss();
    else
        close();
}

void OverlayLayer::focusFirst() {
    if (m_options.clickThrough || !m_content)
        return;
    QWidget* target = nullptr;
    // The order of choice is initialFocus (only if it is inside this layer, enabled and visible),
    // then the content itself, then the first focusable widget inside it along the focus chain. If
    // none fits, the layer takes the focus, which its ClickFocus policy allows.
    if (m_options.initialFocus && isAncestorOf(m_options.initialFocus) &&
        m_options.initialFocus->isEnabled() && m_options.initialFocus->isVisible())
        target = m_options.initialFocus;
    if (!target && canTakeFocus(m_content))
        target = m_content;
    if (!target) {
        for (QWidget* w = m_content->nextInFocusChain(); w && w != m_content;
             w = w->nextInFocusChain()) {
            if (m_content->isAncestorOf(w) && canTakeFocus(w)) {
                target = w;
                break;
            }
        }
    }
    (target ? target : this)->setFocus(Qt::OtherFocusReason);
}

void OverlayLayer::focusEdge(bool last) {
    if (m_options.clickThrough || !m_content)
        return;
    // Going forward, the content itself comes first. Going backward, the chain is walked in
    // reverse, so the first focusable descendant found is the last one in Tab order, and the
    // content itself is only the final fallback.
    QWidget* target = canTakeFocus(m_content) && !last ? m_content : nullptr;
    for (QWidget* w = last ? m_content->previousInFocusChain() : m_content->nextInFocusChain();
         !target && w && w != m_content;
         w = last ? w->previousInFocusChain() : w->nextInFocusChain()) {
        if (m_content->isAncestorOf(w) && canTakeFocus(w))
            target = w;
    }
    if (!target && last && canTakeFocus(m_content))
        target = m_content;
    if (target)
        target->setFocus(last ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    else
        focusFirst();
}

bool OverlayLayer::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::LayoutRequest:
        // The content's size hint changed.
        if (m_options.placement == LayerPlacement::Center)
            relayout();
        break;
    case QEvent::Wheel:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        // Nothing the content left unhandled falls through to the window below.
        event->accept();
        return true;
    default:
        break;
    }
    return QWidget::event(event);
}

bool OverlayLayer::eventFilter(QObject* watched, QEvent* event) {
    // The filter never consumes an event; it only keeps the mask in step with the content.
    if (watched == m_content) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            updateMask();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void OverlayLayer::paintEvent(QPaintEvent*) {
    // Barrier::None and Barrier::Clear paint nothing, so the layer stays fully transparent.
    if (!dims(m_options.barrier))
        return;
    QPainter painter(this);
    painter.fillRect(rect(),
                     m_options.barrier == Barrier::Deep ? theme::barrierDeep : theme::barrierDim);
}

void OverlayLayer::mousePressEvent(QMouseEvent* event) {
    // The press is always accepted, so it never reaches the window below. A press outside the
    // content dismisses the layer only when there is a barrier and dismissOnBarrierClick is set.
    event->accept();
    const bool onBarrier =
        !m_content || !m_content->geometry().contains(event->position().toPoint());
    if (onBarrier && m_options.barrier != Barrier::None && m_options.dismissOnBarrierClick)
        dismiss();
}

} // namespace plodwise
