/*
 * The frameless main window: a title bar over the home screen, with the home screen's requests
 * wired to dialogs, menus and overlay popovers. It owns the tray icon and its menu and keeps the
 * launch-at-login flag in step between the tray menu and the shell menu through autostartChanged.
 * An application-wide event filter turns key presses and pointer use in this window into activity,
 * which onActivity() turns into an offline-queue replay and a sync poll; the same filter resizes
 * the window from its edges. Closing only hides the window; quit() is the way to end the program.
 */
#include "shell/root_shell.h"

#include "account/account_menu.h"
#include "account/auth_dialog.h"
#include "editor/task_editor.h"
#include "home/header_bar.h"
#include "home/hero_card.h"
#include "home/home_screen.h"
#include "kit/accessibility.h"
#include "kit/overlay_host.h"
#include "kit/window_front.h"
#include "reminders/reminder_popover.h"
#include "shell/shell_menu.h"
#include "shell/title_bar.h"
#include "state/app_state.h"
#include "state/fire_and_forget.h"
#include "streak/streak_calendar.h"
#include "streak/streak_tile.h"
#include "theme/app_theme.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "updater/update_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWindow>

namespace plodwise {
RootShell::RootShell(AppState& app, std::unique_ptr<LaunchAtLogin> launchAtLogin, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_app(app)
    , m_launchAtLogin(std::move(launchAtLogin))
    , m_activity(app.clock().nowMs())
    , m_version(QCoreApplication::applicationVersion()) {
    setWindowTitle(QStringLiteral("Plodwise"));
    markAsFrame(this);
    setMinimumSize(theme::windowMinWidth, theme::windowMinHeight);
    // The window is opaque; paintEvent() fills all of it.
    setAttribute(Qt::WA_TranslucentBackground, false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_titleBar = new TitleBar(this);
    m_home = new HomeScreen(app, this);
    layout->addWidget(m_titleBar);
    // Stretch 1 gives the home screen all the height the title bar leaves.
    layout->addWidget(m_home, 1);

    connect(m_titleBar, &TitleBar::minimizeRequested, this, &QWidget::showMinimized);
    connect(m_titleBar, &TitleBar::maximizeToggled, this,
            [this] { isMaximized() ? showNormal() : showMaximized(); });
    // close() goes through closeEvent(), which only hides the window unless quit() set m_quitting.
    connect(m_titleBar, &TitleBar::closeRequested, this, &QWidget::close);
    connect(m_titleBar, &TitleBar::menuRequested, this, &RootShell::openMenu);
    // Updates the shell menu's switch only while that menu is open with a ShellMenuPanel as its
    // content.
    connect(this, &RootShell::autostartChanged, this, [this](bool on) {
        if (auto* panel = qobject_cast<ShellMenuPanel*>(m_menu.content()))
            panel->setAutostart(on);
    });
    connect(m_home, &HomeScreen::signInRequested, this, [this] { showAuthDialog(this, m_app); });
    connect(m_home->header(), &HeaderBar::accountRequested, this,
            [this] { openAccountMenu(m_home->header()->accountButton(), m_app); });
    connect(m_home, &HomeScreen::addTaskRequested, this, [this] { showTaskEditor(this, m_app); });
    connect(m_home->hero()->streakTile(), &StreakTile::calendarRequested, this, [this] {
        // The calendar opens only once streak data has loaded; valueOrNull() is null otherwise.
        if (const StreakData* streak = m_app.streak().holder().value().valueOrNull())
            showStreakCalendar(this, *streak, m_app.clock());
    });
    connect(m_home, &HomeScreen::reminderPopoverRequested, this,
            [this](qint64 id, const QRect& bell) {
                // The id is looked up in the task list currently held; with no list loaded the
                // request is ignored.
                const QList<Task>* tasks = m_app.tasks().holder().peek().valueOrNull();
                if (!tasks)
                    return;
                for (const Task& task : *tasks)
                    if (task->id == id)
                        showReminderPopover(this, m_app, task, bell);
            });
    connect(&m_app.locale(), &LocaleController::changed, this, &RootShell::followLanguage);

    // The filter sits on the whole application so key presses in dialogs count too; the destructor
    // removes it.
    qApp->installEventFilter(this);
    initTray();
    loadAutostart();
}

RootShell::~RootShell() {
    // Without this the application would keep calling the filter of a destroyed window.
    qApp->removeEventFilter(this);
}

void RootShell::followLanguage() {
    // The font first (Chinese, Japanese and Korean each want their own face), then every
    // widget of the window, open layers included, takes its texts and names anew.
    applyLanguageFont();
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(this, &change);
}

void RootShell::openMenu(QRect button) {
    // A second press on the menu button closes the open menu instead of opening another.
    if (m_menu.isOpen()) {
        m_menu.close();
        return;
    }
    m_menu = openShellMenu(
        this, button, m_autostart,
        [this] { openAboutBox(this, m_version, m_app.settings().webSite); },
        [this] { showUpdateDialog(this, m_version, m_app.settings()); },
        [this] { toggleAutostart(); },
        [self = QPointer<RootShell>(this)] {
            // The closing callback can run after the shell is gone, hence the guarded pointer.
            if (self)
                self->m_titleBar->setMenuOpen(false);
        });
    m_titleBar->setMenuOpen(true);
}

void RootShell::initTray() {
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return; // no tray host: the program works without one
    m_tray = new QSystemTrayIcon(QIcon(QStringLiteral(":/assets/tray_icon.ico")), this);
    m_tray->setToolTip(QStringLiteral("Plodwise"));
    // The menu has no parent; this unique_ptr owns it, since the tray does not take ownership of
    // its context menu.
    m_trayMenu = std::make_unique<QMenu>();
    rebuildTrayMenu();
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        // Only a plain click (Trigger) opens the window; the context menu covers the other button.
        if (r == QSystemTrayIcon::Trigger)
            bringWindowToFront(this);
    });
    m_tray->setContextMenu(m_trayMenu.get());
    m_tray->show();
}

void RootShell::rebuildTrayMenu() {
    // Null when no tray was made, so there is nothing to rebuild.
    if (!m_trayMenu)
        return;
    // Rebuilt from scratch each time so the checkmark matches the current m_autostart.
    m_trayMenu->clear();
    m_trayMenu->addAction(QStringLiteral("Open Plodwise"), this,
                          [this] { bringWindowToFront(this); });
    QAction* autostart = m_trayMenu->addAction(QStringLiteral("Launch at startup"), this,
                                               &RootShell::toggleAutostart);
    autostart->setCheckable(true);
    autostart->setChecked(m_autostart);
    m_trayMenu->addSeparator()->setEnabled(false);
    m_trayMenu->addAction(QStringLiteral("Quit"), this, &RootShell::quit);
}

void RootShell::loadAutostart() {
    try {
        // On failure m_autostart keeps its earlier value; the tray menu and the listeners are
        // still told.
        m_autostart = m_app.applyLaunchAtLogin(*m_launchAtLogin);
    } catch (...) {
        logFailure("setting up launch at login", std::current_exception());
    }
    rebuildTrayMenu();
    emit autostartChanged(m_autostart);
}

void RootShell::toggleAutostart() {
    if (m_autostart)
        m_launchAtLogin->disable();
    else
        m_launchAtLogin->enable();
    // The flag is read back rather than assumed flipped, so a failed enable or disable shows the
    // real state.
    m_autostart = m_launchAtLogin->isEnabled();
    rebuildTrayMenu();
    emit autostartChanged(m_autostart);
}

void RootShell::quit() {
    // Set before close() so closeEvent() accepts instead of hiding.
    m_quitting = true;
    close();
    QCoreApplication::quit();
}

void RootShell::closeEvent(QCloseEvent* event) {
    if (m_quitting) {
        event->accept();
        return;
    }
    // Ignoring the close keeps the program running with the window hidden.
    event->ignore();
    hide();
}

void RootShell::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange)
        m_titleBar->setMaximized(isMaximized());
    // Becoming the active window counts as activity, like a key or pointer event.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        onActivity();
    QWidget::changeEvent(event);
}

void RootShell::onActivity() {
    // When touch() returns false nothing else happens; otherwise the offline queue and the version
    // poll start in the background, unawaited.
    if (!m_activity.touch(m_app.clock().nowMs()))
        return;
    fireAndForget(m_app.syncQueue().drain(), "replaying the offline queue");
    fireAndForget(m_app.tasks().pollVersion(), "polling the sync version");
}

Qt::Edges RootShell::edgesAt(QPoint pos) const {
    Qt::Edges edges;
    // A maximized window has no resize edges.
    if (isMaximized())
        return edges;
    // Each test adds one edge, so a point within kResizeBorder of two sides, such as the
    // bottom-right corner, yields BottomEdge and RightEdge together.
    if (pos.x() < kResizeBorder)
        edges |= Qt::LeftEdge;
    if (pos.x() >= width() - kResizeBorder)
        edges |= Qt::RightEdge;
    if (pos.y() < kResizeBorder)
        edges |= Qt::TopEdge;
    if (pos.y() >= height() - kResizeBorder)
        edges |= Qt::BottomEdge;
    return edges;
}

bool RootShell::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress) {
        // A key counts wherever the focus is, dialogs included; it is not consumed.
        onActivity();
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    // From here on only events for widgets inside this window are handled; other windows and
    // non-widget objects pass untouched.
    if (!widget || widget->window() != this)
        return false;
    const bool pointer = type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
                         type == QEvent::Wheel || type == QEvent::Enter ||
                         type == QEvent::HoverMove;
    // Pointer use inside overlay widgets does not count as activity.
    if (pointer && !OverlayHost::isOverlayWidget(widget))
        onActivity();

    if (type == QEvent::MouseMove || type == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The event may belong to any child, so its global position is mapped into this window's
        // coordinates.
        const Qt::Edges edges = edgesAt(mapFromGlobal(mouse->globalPosition().toPoint()));
        if (type == QEvent::MouseButtonPress && edges && mouse->button() == Qt::LeftButton &&
            windowHandle()) {
            windowHandle()->startSystemResize(edges);
            // The press is consumed so the widget under the edge does not react to it as well.
            return true;
        }
        // Cursor shapes change only while no button is held, so a drag keeps its cursor.
        if (type == QEvent::MouseMove && mouse->buttons() == Qt::NoButton) {
            const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
            const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
            // Top-left and bottom-right corners take the falling diagonal; the other two corners
            // take the rising one.
            const bool fall = (edges & Qt::TopEdge && edges & Qt::LeftEdge) ||
                              (edges & Qt::BottomEdge && edges & Qt::RightEdge);
            if (horizontal && vertical)
                setCursor(fall ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
            else if (horizontal)
                setCursor(Qt::SizeHorCursor);
            else if (vertical)
                setCursor(Qt::SizeVerCursor);
            else
                unsetCursor();
        }
    }
    // Every other event reaches its target unchanged.
    return false;
}

void RootShell::paintEvent(QPaintEvent*) {
    // Fills the whole window with the page background.
    QPainter(this).fillRect(rect(), theme::pageBackground);
}

} // namespace plodwise
