#pragma once

#include "api/api_client.h"
#include "platform/clock.h"
#include "platform/deployment_settings.h"
#include "platform/launch_at_login.h"
#include "platform/notifier.h"
#include "platform/url_opener.h"
#include "state/holder.h"
#include "state/locale_controller.h"
#include "state/periodic_jobs.h"
#include "state/quick_add_shortcut.h"
#include "state/reminder_controller.h"
#include "state/services.h"
#include "state/streak_notifier.h"
#include "state/sync_queue.h"
#include "state/tasks_notifier.h"

#include <QObject>
#include <functional>

namespace plodwise {

// Owns every state holder and controller of the program and wires their dependencies: the
// task list and the streak rebuild when the gate or the session is invalidated. Screens get
// an AppState& and call one controller operation per user action.
//
// All work runs on the event loop; destroy the AppState only once its work is done
// (whenIdle()).
class AppState : public QObject {
    Q_OBJECT

public:
    struct Config {
        const Clock* clock = &Clock::system();
        DeploymentSettings settings;
        ApiClient::Timeouts timeouts;
        Notifier* notifier = nullptr; // chime and system notification; none: silent
        std::function<bool()> windowFocused = [] {
            return false;
        };
        std::chrono::milliseconds ringDuration = std::chrono::seconds(10);
        PeriodicJobs::Periods periods;
        // Opens the browser sign-in page.
        std::shared_ptr<UrlOpener> urlOpener = std::make_shared<XdgUrlOpener>();
        // How long a browser sign-in waits for the page to hand a token back.
        std::chrono::milliseconds browserSignInWait = std::chrono::seconds(180);
        // Holds the quick-add key for the whole desktop; null: no such key.
        std::shared_ptr<GlobalShortcut> globalShortcut;
    };

    // One piece of controller work in flight; whenIdle() waits until none is left.
    class Work {
    public:
        explicit Work(AppState& app);
        ~Work();
        Work(const Work&) = delete;
        Work& operator=(const Work&) = delete;

    private:
        AppState& m_app;
    };

    explicit AppState(Config config);
    ~AppState() override;

    Holder<AuthGate>& gate() { return m_gate; }
    Holder<ServicesPtr>& session() { return m_session; }
    // Account requests that need no session (sign-in, registration, reset).
    AuthApi& authApi();

    TasksNotifier& tasks() { return m_tasks; }
    SyncQueueController& syncQueue() { return m_syncQueue; }
    StreakNotifier& streak() { return m_streak; }
    ReminderController& reminders() { return m_reminders; }
    LocaleController& locale() { return m_locale; }
    PeriodicJobs& jobs() { return m_jobs; }
    QuickAddShortcutController& quickAddShortcut() { return m_quickAddShortcut; }

    const Clock& clock() const { return *m_config.clock; }
    const DeploymentSettings& settings() const { return m_config.settings; }
    Notifier* notifier() const { return m_config.notifier; }
    UrlOpener& urlOpener() const { return *m_config.urlOpener; }
    std::chrono::milliseconds browserSignInWait() const { return m_config.browserSignInWait; }
    // The window that answers the focus question exists only after the state: both may be
    // handed over later.
    void setNotifier(Notifier* notifier);
    void setWindowFocusQuery(std::function<bool()> focused);
    // A failing question counts as "not focused".
    bool windowFocused() const;

    // The user goes on without an account: the choice is stored, and everything that depends
    // on the account starts again (the session then makes the guest account).
    void continueAsGuest();
    // Launch at login at start-up: the first run turns it on, an installer's choice overrides
    // once, otherwise the user's own setting stays. Whether it is on afterwards.
    bool applyLaunchAtLogin(LaunchAtLogin& launch);

    // Completes once no request, queue replay, controller operation or holder build is in
    // flight.
    QCoro::Task<void> whenIdle();

    // A client over the process's store with this state's settings.
    std::shared_ptr<ApiClient> makeClient() const;

signals:
    // Some work ended (whenIdle() looks again).
    void workEnded();

private:
    QCoro::Task<AuthGate> buildGate();
    QCoro::Task<ServicesPtr> buildSession();
    QCoro::Task<QString> createGuest();
    bool busy() const;

    Config m_config;
    int m_work = 0;
    Holder<AuthGate> m_gate;
    Holder<ServicesPtr> m_session;
    // The guest account being made: shared by every session build that needs one, so a build
    // that was overtaken while its request was out does not cause a second account.
    Holder<QString> m_guestAccount;
    std::unique_ptr<AuthApi> m_authApi;
    TasksNotifier m_tasks;
    SyncQueueController m_syncQueue;
    StreakNotifier m_streak;
    ReminderController m_reminders;
    LocaleController m_locale;
    PeriodicJobs m_jobs;
    QuickAddShortcutController m_quickAddShortcut;
};

} // namespace plodwise
