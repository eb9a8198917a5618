#pragma once

#include "kit/hover_button.h"
#include "kit/overlay_host.h"

namespace plodwise {

class AppState;

// The language pill: a globe and the short label of the current language; pressing it opens
// the menu of the six languages, which works with the arrows, Enter and Escape as well.
class LangPill : public HoverButton {
    Q_OBJECT

public:
    LangPill(AppState& app, QWidget* parent = nullptr);
    ~LangPill() override { close(); }

    QSize sizeHint() const override;
    // Opens the menu below the pill (closing one already open).
    void open();
    void close();
    bool isOpen() const { return m_menu.isOpen(); }
    QWidget* menu() const { return m_menu.content(); }

protected:
    QRectF bodyRect() const override;
    qreal bodyRadius() const override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    AppState& m_app;
    LayerHandle m_menu;
};

} // namespace plodwise
