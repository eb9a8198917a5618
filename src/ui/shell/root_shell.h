#pragma once

#include "kit/overlay_host.h"
#include "platform/launch_at_login.h"
#include "shell/shell_rules.h"

#include <QPointer>
#include <QSystemTrayIcon>
#include <QWidget>
#include <memory>

class QMenu;

namespace plodwise {

class AppState;
class HomeScreen;
class TitleBar;

// The frameless main window: the title bar above the home screen. Closing hides it to the
// tray; only the tray's "Quit" ends the program. Activity after a quiet spell replays the
// offline queue and checks the server's version.
class RootShell : public QWidget {
    Q_OBJECT

public:
    static constexpr int kResizeBorder = 8;

    RootShell(AppState& app, std::unique_ptr<LaunchAtLogin> launchAtLogin,
              QWidget* parent = nullptr);
    ~RootShell() override;

    bool autostart() const { return m_autostart; }
    QString version() const { return m_version; }
    QSystemTrayIcon* tray() const { return m_tray; }
    HomeScreen* home() const { return m_home; }
    TitleBar* titleBar() const { return m_titleBar; }

    void toggleAutostart();
    void quit();

signals:
    void autostartChanged(bool on);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    void openMenu(QRect button);
    void followLanguage();
    void initTray();
    void rebuildTrayMenu();
    void loadAutostart();
    void onActivity();
    // The edges of the window under a point, for resizing the frameless window.
    Qt::Edges edgesAt(QPoint windowPos) const;

    AppState& m_app;
    std::unique_ptr<LaunchAtLogin> m_launchAtLogin;
    TitleBar* m_titleBar = nullptr;
    HomeScreen* m_home = nullptr;
    QSystemTrayIcon* m_tray = nullptr;
    std::unique_ptr<QMenu> m_trayMenu;
    LayerHandle m_menu;
    ActivityClock m_activity;
    bool m_autostart = false;
    bool m_quitting = false;
    QString m_version;
};

} // namespace plodwise
