#pragma once

#include "kit/overlay_host.h"

#include <QPointer>
#include <QWidget>

namespace plodwise {

class AppState;

// The language pill: a globe and the short label of the current language; a click opens the
// menu of the six languages.
class LangPill : public QWidget {
    Q_OBJECT

public:
    LangPill(AppState& app, QWidget* parent = nullptr);
    ~LangPill() override { close(); }

    QSize sizeHint() const override;
    // Opens the menu below the pill (closing one already open).
    void open();
    void close();
    bool isOpen() const { return m_menu.isOpen(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    AppState& m_app;
    bool m_hovered = false;
    LayerHandle m_menu;
};

} // namespace plodwise
