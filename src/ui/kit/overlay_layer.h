#pragma once

// Internal to the overlay host: one layer, holding its content and drawing its barrier.

#include "kit/overlay_host.h"

namespace plodwise {

class OverlayLayer : public QWidget {
    Q_OBJECT
public:
    OverlayLayer(OverlayHost* host, QWidget* plane, QWidget* content, LayerOptions options);
    ~OverlayLayer() override;

    QWidget* content() const { return m_content; }
    const LayerOptions& options() const { return m_options; }
    bool isClosing() const { return m_closing; }
    // The part of the host where this layer takes pointer input, in host coordinates.
    QRegion inputRegion() const;

    void relayout();
    void close();
    void dismiss();
    void focusFirst();
    // The first or the last control Tab reaches inside the content, whatever took the focus
    // at the opening: where Tab past the last control, or Shift+Tab on the first, goes.
    void focusEdge(bool last);
    void rememberFocus(QWidget* widget) { m_previousFocus = widget; }
    QWidget* previousFocus() const { return m_previousFocus; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void updateMask();

    QPointer<OverlayHost> m_host;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_previousFocus;
    LayerOptions m_options;
    bool m_closing = false;
};

} // namespace plodwise
