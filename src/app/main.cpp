// Start-up: the platform services, the local store, the language, then the window.
#include "i18n/i18n.h"
#include "platform/launch_at_login.h"
#include "platform/uninstall_entry.h"
#include "reminders/reminder_notifier.h"
#include "shell/root_shell.h"
#include "state/app_state.h"
#include "state/fire_and_forget.h"
#include "storage/local_store.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QCursor>
#include <QDebug>
#include <QPointer>
#include <QScreen>

using namespace plodwise;

namespace {

// Centred on the screen that holds the pointer (the primary one when none does).
QRect centredGeometry(QSize size) {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    QRect r(QPoint(0, 0), size);
    if (screen)
        r.moveCenter(screen->availableGeometry().center());
    return r;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Plodwise"));
    QApplication::setApplicationVersion(QStringLiteral(PLODWISE_VERSION));
    QApplication::setQuitOnLastWindowClosed(false); // closing hides to the tray

    ReminderNotifier notifier;
    fireAndForget(notifier.init(), "setting up notifications");

    try {
        LocalStore store = LocalStore::open();
        I18n::load(I18n::resolveInitial(store.locale(), QLocale::system()));
    } catch (const std::exception& e) {
        qDebug() << "start-up failed:" << e.what();
        return 1;
    }

    const QString version = QApplication::applicationVersion();
    NoUninstallEntry uninstallEntry;
    syncUninstallVersion(version, uninstallEntry);

    applyDarkTheme(app);

    AppState::Config config;
    config.settings = DeploymentSettings::load();
    AppState state(config);

    RootShell shell(state, std::make_unique<XdgLaunchAtLogin>(QApplication::applicationName(),
                                                              QApplication::applicationFilePath()));
    QWidget* window = &shell;
    config.windowFocused = [window] {
        return window->isActiveWindow();
    };
    shell.setWindowState(Qt::WindowNoState);
    shell.setGeometry(centredGeometry(QSize(1120, 820)));
    shell.setMinimumSize(800, 700);
    shell.show();
    shell.activateWindow();
    return app.exec();
}
