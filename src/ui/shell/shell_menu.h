#pragma once

#include "kit/overlay_host.h"

#include <QWidget>
#include <functional>

namespace plodwise {

// The title bar's menu: About, Check for Updates, Launch at startup.
class ShellMenuPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMinWidth = 208;
    static constexpr int kRowHeight = 40;

    ShellMenuPanel(bool autostart, QWidget* parent = nullptr);
    void setAutostart(bool on);
    QSize sizeHint() const override;

signals:
    void aboutChosen();
    void updatesChosen();
    void autostartToggled();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    int rowAt(QPoint pos) const;

    bool m_autostart;
    int m_hovered = -1;
};

// Opens the menu below the title bar's menu button (`button` in global coordinates).
LayerHandle openShellMenu(QWidget* window, QRect button, bool autostart,
                          std::function<void()> about, std::function<void()> updates,
                          std::function<void()> toggleAutostart);

// The About box: logo, brand, version ("—" while unknown), tag line, two links.
LayerHandle openAboutBox(QWidget* window, const QString& version, const QUrl& webSite);

} // namespace plodwise
