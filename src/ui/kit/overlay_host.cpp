/*
 * Keeps a stack of overlay layers above a window's other children. OverlayHost is a transparent
 * child of the window that of() creates on first use and find() returns later; click-through
 * layers sit on a separate plane that ignores the mouse. addLayer normalises the options, shows
 * the layer, raises both planes and recomputes the host's mask. While a modal layer is open, an
 * application-wide filter keeps focus and shortcuts inside it. layerClosing undoes this and hands
 * the focus back. LayerHandle checks its layer pointer before each call.
 */
#include "kit/overlay_host.h"

#include "kit/overlay_layer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>

namespace plodwise {

namespace {
// The object name that marks the passive plane; isOverlayPlane recognises the plane by it.
constexpr char kPassivePlaneName[] = "plodwiseOverlayPassivePlane";
} // namespace

// --- LayerOptions -----------------------------------------------------------------------

LayerOptions LayerOptions::dialog() {
    // Dialogs dim, centre and close on Escape or a barrier click; popovers use a clear barrier and
    // the caller's place function; passive layers fill the window, let clicks through and take no
    // focus.
    LayerOptions o;
    o.barrier = Barrier::Dim;
    o.modal = true;
    o.dismissOnBarrierClick = true;
    o.dismissOnEscape = true;
    o.placement = LayerPlacement::Center;
    return o;
}

LayerOptions LayerOptions::popover(std::function<QRect(QSize, QWidget*)> place) {
    LayerOptions o;
    o.barrier = Barrier::Clear;
    o.modal = true;
    o.dismissOnBarrierClick = true;
    o.dismissOnEscape = true;
    o.placement = LayerPlacement::Custom;
    o.place = std::move(place);
    return o;
}

LayerOptions LayerOptions::passive() {
    LayerOptions o;
    o.clickThrough = true;
    o.takeFocus = false;
    o.placement = LayerPlacement::Fill;
    return o;
}

// --- LayerHandle ------------------------------------------------------------------------

LayerHandle::LayerHandle(OverlayLayer* layer)
    : m_layer(layer) {}

// A layer that has started closing counts as closed even while the object still exists.
bool LayerHandle::isOpen() const {
    return m_layer && !m_layer->isClosing();
}

void LayerHandle::close() const {
    if (m_layer)
        m_layer->close();
}

void LayerHandle::dismiss() const {
    if (m_layer)
        m_layer->dismiss();
}

void LayerHandle::relayout() const {
    if (isOpen())
        m_layer->relayout();
}

bool LayerHandle::operator==(const LayerHandle& other) const {
    // Compares the layers pointed at, so two empty handles are equal.
    return m_layer.data() == other.m_layer.data();
}

QWidget* LayerHandle::content() const {
    return isOpen() ? m_layer->content() : nullptr;
}

// --- OverlayHost ------------------------------------------------------------------------

OverlayHost::OverlayHost(QWidget* window)
    : QWidget(window)
    , m_window(window) {
    setObjectName(QStringLiteral("plodwiseOverlayHost"));
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // A child of the window, not of the host, so it can be raised above the host; every mouse
    // event passes through it.
    auto* plane = new QWidget(window);
    plane->setObjectName(QLatin1String(kPassivePlaneName));
    plane->setAttribute(Qt::WA_TransparentForMouseEvents);
    plane->setAttribute(Qt::WA_NoSystemBackground);
    plane->setFocusPolicy(Qt::NoFocus);
    plane->hide();
    m_passivePlane = plane;
    // Starts hidden: updateInputRegion shows the host only while some layer needs input.
    hide();
    syncGeometry();
    // The window's resize, child and key events reach the host through eventFilter.
    window->installEventFilter(this);
}

OverlayHost::~OverlayHost() {
    if (m_appFilterInstalled)
        qApp->removeEventFilter(this);
    if (m_window)
        m_window->removeEventFilter(this);
    // Deleted explicitly because the window, not the host, is its parent.
    delete m_passivePlane.data();
}

OverlayHost* OverlayHost::find(QWidget* widget) {
    if (!widget)
        return nullptr;
    // Searches only the top-level window's direct children, where of() puts the host.
    return widget->window()->findChild<OverlayHost*>(QString(), Qt::FindDirectChildrenOnly);
}

OverlayHost* OverlayHost::of(QWidget* widget) {
    if (!widget)
        return nullptr;
    if (OverlayHost* host = find(widget))
        return host;
    // The new host makes itself a child of the window, so later find() calls return it.
    return new OverlayHost(widget->window());
}

bool OverlayHost::isOverlayWidget(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        // True for a widget at any depth inside a layer.
        if (qobject_cast<const OverlayLayer*>(w))
            return true;
    }
    return false;
}

bool OverlayHost::isOverlayPlane(const QWidget* widget) {
    return qobject_cast<const OverlayHost*>(widget) ||
           (widget && widget->objectName() == QLatin1String(kPassivePlaneName));
}

LayerHandle OverlayHost::addLayer(QWidget* content, LayerOptions options) {
    Q_ASSERT(content);
    // A modal layer with no barrier gets a clear one to catch clicks, unless clickThrough below
    // sets it back to None.
    if (options.modal && options.barrier == Barrier::None)
        options.barrier = Barrier::Clear;
    // clickThrough wins over the other options: such a layer never takes focus, is not modal and
    // has no barrier.
    if (options.clickThrough) {
        options.takeFocus = false;
        options.modal = false;
        options.barrier = Barrier::None;
    }
    // Read before the layer is shown, so this is the widget to give the focus back to when the
    // layer closes.
    QWidget* previousFocus = QApplication::focusWidget();
    QWidget* plane = options.clickThrough ? m_passivePlane.data() : static_cast<QWidget*>(this);
    const bool takeFocus = options.takeFocus;
    auto* layer = new OverlayLayer(this, plane, content, std::move(options));
    m_layers.append(layer);
    layer->show();
    plane->show();
    // Raised after showing, so both planes end up above the window's other children.
    raisePlanes();
    // These run after the layer is added, because the mask needs its input region and the app
    // filter depends on whether a modal layer is now on top.
    updateInputRegion();
    updateAppFilter();
    if (takeFocus) {
        layer->rememberFocus(previousFocus);
        layer->focusFirst();
    }
    emit layersChanged();
    return LayerHandle(layer);
}

LayerHandle OverlayHost::layer(const QString& key) const {
    // An empty key matches nothing, so layers without a key are never found this way.
    if (key.isEmpty())
        return {};
    for (const auto& l : m_layers) {
        if (l && !l->isClosing() && l->options().key == key)
            return LayerHandle(l);
    }
    return {};
}

QList<LayerHandle> OverlayHost::layers() const {
    QList<LayerHandle> out;
    for (const auto& l : m_layers) {
        if (l && !l->isClosing())
            out.append(LayerHandle(l));
    }
    return out;
}

// Walks down from the top. The first open layer that closes on Escape is dismissed; a modal layer
// that does not stops the walk. For example, with a dialog under a passive layer, the passive
// layer is skipped and the dialog is dismissed.
bool OverlayHost::dismissTop() {
    for (qsizetype i = m_layers.size() - 1; i >= 0; --i) {
        OverlayLayer* l = m_layers.at(i);
        if (!l || l->isClosing())
            continue;
        if (l->options().dismissOnEscape) {
            l->dismiss();
            return true;
        }
        if (l->options().modal)
            return false;
    }
    return false;
}

void OverlayHost::raisePlanes() {
    // Clearing the flag lets the next ChildAdded queue another raise.
    m_raiseQueued = false;
    raise();
    // Raised after the host, so the passive plane ends topmost.
    if (m_passivePlane)
        m_passivePlane->raise();
}

void OverlayHost::syncGeometry() {
    if (!m_window)
        return;
    setGeometry(m_window->rect());
    if (m_passivePlane)
        m_passivePlane->setGeometry(m_window->rect());
    for (const auto& l : m_layers) {
        if (l && !l->isClosing())
            l->relayout();
    }
}

void OverlayHost::updateInputRegion() {
    QRegion region;
    for (const auto& l : m_layers) {
        // Only layers on the host count; layers on the passive plane take no input.
        if (l && l->parentWidget() == this)
            region += l->inputRegion();
    }
    // An empty mask means "no mask" to Qt, so an idle host is hidden instead; hidden or
    // masked away, it lets the pointer reach the window below.
    if (region.isEmpty()) {
        hide();
        return;
    }
    // A region covering the whole host, such as a full barrier, needs no mask.
    if (region == QRegion(rect()))
        clearMask();
    else
        setMask(region);
    show();
}

void OverlayHost::layerClosing(OverlayLayer* layer, bool hadFocus) {
    // Drops the closing layer and any null entries left by layers already gone.
    m_layers.removeAll(layer);
    m_layers.removeAll(nullptr);
    updateInputRegion();
    updateAppFilter();
    bool passiveLeft = false;
    // The passive plane stays shown while any click-through layer remains.
    for (const auto& l : m_layers)
        passiveLeft = passiveLeft || l->options().clickThrough;
    if (!passiveLeft && m_passivePlane)
        m_passivePlane->hide();

    // Focus moves only if the closing layer held it; otherwise the widget that has it keeps it.
    if (layer->options().takeFocus && hadFocus) {
        QWidget* back = layer->previousFocus();
        OverlayLayer* modal = topModal();
        // The remembered widget is used only if it is visible, enabled and outside the closing
        // layer, and, while a modal layer remains, inside or above that layer. A button behind a
        // still-open dialog is refused.
        const bool usable = back && back->isVisible() && back->isEnabled() &&
                            !layer->isAncestorOf(back) && (!modal || isInsideOrAbove(back, modal));
        if (usable) {
            // With this reason, a HoverButton shows its ring only if the last input was a key.
            back->setFocus(Qt::OtherFocusReason);
        } else {
            // Otherwise the focus goes to the first control of the topmost remaining layer that
            // takes focus.
            for (qsizetype i = m_layers.size() - 1; i >= 0; --i) {
                if (m_layers.at(i)->options().takeFocus) {
                    m_layers.at(i)->focusFirst();
                    break;
                }
            }
        }
    }
    emit layersChanged();
}

OverlayLayer* OverlayHost::topModal() const {
    for (qsizetype i = m_layers.size() - 1; i >= 0; --i) {
        OverlayLayer* l = m_layers.at(i);
        if (l && !l->isClosing() && l->options().modal)
            return l;
    }
    return nullptr;
}

bool OverlayHost::isInsideOrAbove(const QWidget* widget, const OverlayLayer* modal) const {
    // m_layers runs bottom to top, so every layer after `modal` lies above it. A widget outside
    // all layers, such as one of the window's own controls, gives false.
    bool above = false;
    for (const auto& l : m_layers) {
        if (l == modal)
            above = true;
        if (above && l && (l == widget || l->isAncestorOf(widget)))
            return true;
    }
    return false;
}

void OverlayHost::updateAppFilter() {
    // Only a modal layer needs to see the whole application's focus and shortcut events.
    const bool wanted = topModal() != nullptr;
    // The flag prevents installing the filter twice or removing one that was never installed.
    if (wanted && !m_appFilterInstalled)
        qApp->installEventFilter(this);
    else if (!wanted && m_appFilterInstalled)
        qApp->removeEventFilter(this);
    m_appFilterInstalled = wanted;
}

bool OverlayHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Resize:
            syncGeometry();
            break;
        case QEvent::ChildAdded:
            // Widgets added to the window later must not end up above the overlay.
            if (!m_raiseQueued) {
                m_raiseQueued = true;
                // Queued, so one raise covers a burst of added children once they are in place.
                QMetaObject::invokeMethod(this, &OverlayHost::raisePlanes, Qt::QueuedConnection);
            }
            break;
        case QEvent::KeyPress: {
            // Reaches the window only when nothing inside wanted the key.
            auto* key = static_cast<QKeyEvent*>(event);
            // Only an unmodified Escape is handled; returning true consumes it when a layer was
            // dismissed.
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && dismissTop())
                return true;
            break;
        }
        default:
            break;
        }
        return false;
    }

    // From here on only application-wide events are handled, and only while a modal layer is on
    // top.
    if (!m_appFilterInstalled)
        return false;
    OverlayLayer* modal = topModal();
    if (!modal)
        return false;
    if (event->type() == QEvent::FocusIn) {
        auto* w = qobject_cast<QWidget*>(watched);
        // Focus entering a widget of this window that lies outside the modal layer and the layers
        // above it is turned away and redirected.
        if (w && w->window() == m_window && !isInsideOrAbove(w, modal)) {
            // Tab past the last control comes round to the first, Shift+Tab the other way.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
                modal->focusEdge(reason == Qt::BacktabFocusReason);
            else
                modal->focusFirst();
            // Returning true drops this FocusIn for the outside widget.
            return true;
        }
    } else if (event->type() == QEvent::Shortcut) {
        auto* shortcut = qobject_cast<QShortcut*>(watched);
        QWidget* owner = shortcut ? qobject_cast<QWidget*>(shortcut->parent()) : nullptr;
        // Shortcuts owned by widgets behind the modal layer are swallowed, so they cannot act
        // through it; a shortcut whose parent is not a widget passes.
        if (owner && owner->window() == m_window && !isInsideOrAbove(owner, modal))
            return true;
    }
    return false;
}

} // namespace plodwise
