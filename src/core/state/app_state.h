#pragma once

#include "api/api_client.h"
#include "platform/clock.h"
#include "platform/deployment_settings.h"
#include "platform/notifier.h"
#include "state/holder.h"
#include "state/locale_controller.h"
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
// All work runs on the event loop; destroy the AppState only once its operations are done.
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

    const Clock& clock() const { return *m_config.clock; }
    const DeploymentSettings& settings() const { return m_config.settings; }
    Notifier* notifier() const { return m_config.notifier; }
    // A failing question counts as "not focused".
    bool windowFocused() const;

    // A client over the process's store with this state's settings.
    std::shared_ptr<ApiClient> makeClient() const;

private:
    QCoro::Task<AuthGate> buildGate();
    QCoro::Task<ServicesPtr> buildSession();

    Config m_config;
    Holder<AuthGate> m_gate;
    Holder<ServicesPtr> m_session;
    std::unique_ptr<AuthApi> m_authApi;
    TasksNotifier m_tasks;
    SyncQueueController m_syncQueue;
    StreakNotifier m_streak;
    ReminderController m_reminders;
    LocaleController m_locale;
};

} // namespace plodwise
