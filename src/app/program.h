#pragma once

#include "home/quick_add_window.h"
#include "platform/deployment_settings.h"
#include "platform/launch_at_login.h"
#include "state/periodic_jobs.h"

#include <QPointer>
#include <memory>
#include <optional>

namespace plodwise {

class AppState;
class Clock;
class ReminderNotifier;
class RootShell;
class SingleInstance;

// The program as start-up builds it: the notifier, the store and the language, the state, and
// the window, wired to each other. `main` runs it; the program-level tests run the same steps.
// The window does not wait for the notification service; the reminders do (see start()).
class Program {
public:
    struct Options {
        DeploymentSettings settings;
        // Null: the user's real launch-at-login entry.
        std::unique_ptr<LaunchAtLogin> launchAtLogin;
        bool showWindow = true;
        // The running program's claim; a later start's request brings the window to the front.
        SingleInstance* instance = nullptr;
        PeriodicJobs::Periods periods = {};
        // Tests pass a clock they move and a short ring. Null, empty: the machine's clock, the
        // usual ring.
        const Clock* clock = nullptr;
        std::optional<std::chrono::milliseconds> ringDuration = {};
    };

    explicit Program(Options options);
    ~Program();

    // Runs the start-up steps; false when one failed (logged): the window is then not shown.
    bool start();

    AppState& state() { return *m_state; }
    RootShell& shell() { return *m_shell; }
    ReminderNotifier& notifier() { return *m_notifier; }

    // Shows the window, also from the tray or minimised, and gives it the focus.
    void bringToFront();
    // Brings the window to the front and opens the editor for a new task once the account is
    // ready. Not when a sign-in is needed first, nor over a dialog already open (the editor
    // included): the window then only comes to the front.
    void openNewTask();
    // The system-wide quick-add key's window over whatever is in front; the main window instead
    // while no account is ready to take the task.
    void openQuickAdd();
    QuickAddWindow* quickAddWindow() const { return m_quickAdd; }

private:
    void sendFirstRequests();
    void reportListShown();

    Options m_options;
    std::unique_ptr<ReminderNotifier> m_notifier;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<RootShell> m_shell;
    QPointer<QuickAddWindow> m_quickAdd;
};

} // namespace plodwise
