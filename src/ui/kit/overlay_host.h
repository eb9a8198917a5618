#pragma once

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

namespace plodwise {

class OverlayHost;
class OverlayLayer;

// What lies between a layer and everything below it.
enum class Barrier {
    None,  // only the content takes input; the rest of the window stays usable
    Clear, // an invisible barrier takes every click outside the content
    Dim,   // as Clear, and darkens what lies below
    Deep,  // as Dim, darker: dialogs that take the whole attention (editor, delete question)
};

// Whether the barrier darkens the window below.
inline bool dims(Barrier barrier) {
    return barrier == Barrier::Dim || barrier == Barrier::Deep;
}

// Where the host puts a layer's content.
enum class LayerPlacement {
    Fill,   // the whole host
    Center, // its size hint, bounded by the host less `margin`, centred
    Custom, // the rectangle `place` returns, in host coordinates
};

struct LayerOptions {
    Barrier barrier = Barrier::None;
    // Blocks pointer and keyboard input below the layer (and gives it at least a clear
    // barrier); focus cannot leave it while it is the top modal layer.
    bool modal = false;
    bool dismissOnBarrierClick = false;
    bool dismissOnEscape = false;
    // Takes no pointer input at all; such layers are drawn above every input layer.
    bool clickThrough = false;
    // Moves the keyboard focus into the layer, and back where it was when the layer closes.
    bool takeFocus = true;
    // With takeFocus: the widget to focus first; otherwise the first one in tab order.
    QWidget* initialFocus = nullptr;
    LayerPlacement placement = LayerPlacement::Center;
    int margin = 24;
    std::function<QRect(QSize hostSize, QWidget* content)> place;
    // Runs instead of closing when Escape or a barrier click asks the layer to go.
    std::function<void()> onDismiss;
    // Runs once when the layer has closed, however that happened.
    std::function<void()> onClosed;
    // A name under which OverlayHost::layer finds the layer again.
    QString key;

    // A modal dialog over a dimmed barrier, closed by Escape or a click beside it.
    static LayerOptions dialog();
    // A menu or popover at a rectangle chosen by `place`, closed by Escape or any click
    // outside it; the window below takes no input meanwhile.
    static LayerOptions popover(std::function<QRect(QSize, QWidget*)> place);
    // A drawing over the whole window that lets every click through (toasts, confetti).
    static LayerOptions passive();
};

// A reference to one layer; stays valid (and reports closed) after the layer has gone.
class LayerHandle {
public:
    LayerHandle() = default;

    bool isOpen() const;
    // Closes the layer: hides it, returns the focus, runs onClosed, deletes the content.
    // Safe to call from the content's own signal handlers, and more than once.
    void close() const;
    void dismiss() const;
    // Places the content again (after its size hint or the wanted rectangle changed).
    void relayout() const;
    QWidget* content() const;

    bool operator==(const LayerHandle& other) const;

private:
    friend class OverlayHost;
    explicit LayerHandle(OverlayLayer* layer);
    QPointer<OverlayLayer> m_layer;
};

// The window's overlay: dialogs, menus, popovers, toasts, the reminder card and confetti
// are layers stacked above the window's own content instead of separate windows. Layers
// are kept in the order they were added; click-through layers live on a separate plane
// above the others so that they never catch a click. The host takes pointer input only
// where a layer does (its content, or the whole window under a barrier).
class OverlayHost : public QWidget {
    Q_OBJECT
public:
    ~OverlayHost() override;

    // The host of the window holding `widget`, created on first use; nullptr for nullptr.
    static OverlayHost* of(QWidget* widget);
    // The host of the window holding `widget` if it has one.
    static OverlayHost* find(QWidget* widget);
    // True when `widget` is part of some layer (pointer activity there is not the window's).
    static bool isOverlayWidget(const QWidget* widget);
    // True for the two planes the host adds to its window (input layers, passive layers).
    static bool isOverlayPlane(const QWidget* widget);

    // Adds `content` as the new top layer. The layer owns the content from now on.
    LayerHandle addLayer(QWidget* content, LayerOptions options);
    // The open layer added with `key`, or a closed handle.
    LayerHandle layer(const QString& key) const;
    // Open layers, bottom first.
    QList<LayerHandle> layers() const;
    // Asks the top layer that Escape may dismiss to go; stops at a modal layer that may
    // not be dismissed. Returns whether a layer was asked.
    bool dismissTop();
    // Whether a modal layer is open: the window below takes no input meanwhile.
    bool hasModalLayer() const { return topModal() != nullptr; }

signals:
    void layersChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class OverlayLayer;
    explicit OverlayHost(QWidget* window);

    void raisePlanes();
    void syncGeometry();
    void updateInputRegion();
    void layerClosing(OverlayLayer* layer, bool hadFocus);
    OverlayLayer* topModal() const;
    bool isInsideOrAbove(const QWidget* widget, const OverlayLayer* modal) const;
    void updateAppFilter();

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_passivePlane;
    QList<QPointer<OverlayLayer>> m_layers;
    bool m_appFilterInstalled = false;
    bool m_raiseQueued = false;
};

} // namespace plodwise
