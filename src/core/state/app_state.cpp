/*
 * Builds the program's shared state: the gate, session and guest-account holders take member
 * coroutines as their builds, and every controller is handed this AppState. Idle tracking funnels
 * into workEnded: the Work counter, each holder's buildEnded and the request tally all emit it,
 * and whenIdle() re-checks busy() each time. A session build reads the stored token. Without one,
 * it awaits the shared guest-account holder, whose build stores the guest token unless a sign-in
 * stored one first. Only then does it fetch the current user.
 */
#include "state/app_state.h"

#include "auth/account_actions.h"
#include "state/autostart_rules.h"

#include <QDebug>

namespace plodwise {

AppState::Work::Work(AppState& app)
    : m_app(app) {
    // The count stays raised for the object's whole life, so busy() reports work until the
    // destructor runs.
    ++m_app.m_work;
}

AppState::Work::~Work() {
    --m_app.m_work;
    // Emitted after the decrement, so a woken whenIdle() sees the lowered count.
    emit m_app.workEnded();
}

AppState::AppState(Config config)
    : m_config(std::move(config))
    , m_gate([this] { return buildGate(); }, this)
    , m_session([this] { return buildSession(); }, this)
    , m_guestAccount([this] { return createGuest(); }, this)
    , m_tasks(*this)
    , m_syncQueue(*this)
    , m_streak(*this)
    , m_reminders(*this, m_config.ringDuration)
    , m_jobs(*this, m_config.periods)
    , m_quickAddShortcut(m_config.globalShortcut) {
    // Overtaken builds also emit buildEnded, so whenIdle() wakes for them too.
    for (HolderSignals* holder : std::initializer_list<HolderSignals*>{
             &m_gate, &m_session, &m_guestAccount, &m_tasks.holder(), &m_streak.holder()})
        connect(holder, &HolderSignals::buildEnded, this, &AppState::workEnded);
    connect(&RequestTally::instance(), &RequestTally::requestEnded, this, &AppState::workEnded);
    // Called here as well, so a notifier passed in Config gets its action handler.
    setNotifier(m_config.notifier);
}

AppState::~AppState() = default;

std::shared_ptr<ApiClient> AppState::makeClient() const {
    return std::make_shared<ApiClient>(LocalStore::open(), m_config.settings, m_config.timeouts);
}

AuthApi& AppState::authApi() {
    // Made on first use and kept, so later calls share one client.
    if (!m_authApi)
        m_authApi = std::make_unique<AuthApi>(makeClient());
    return *m_authApi;
}

void AppState::setNotifier(Notifier* notifier) {
    m_config.notifier = notifier;
    if (notifier)
        notifier->setActionHandler([this](ReminderAction action, const QList<qint64>& ids) {
            m_reminders.act(action, ids);
        });
}

void AppState::setWindowFocusQuery(std::function<bool()> focused) {
    m_config.windowFocused = std::move(focused);
}

bool AppState::windowFocused() const {
    try {
        // An unset query yields false without being called.
        return m_config.windowFocused && m_config.windowFocused();
    } catch (...) {
        logFailure("asking whether the window has focus", std::current_exception());
        return false;
    }
}

void AppState::continueAsGuest() {
    LocalStore::open().setGuestChosen(true);
    reloadAccount(*this);
}

bool AppState::applyLaunchAtLogin(LaunchAtLogin& launch) {
    LocalStore store = LocalStore::open();
    return applyAutostartRules(store, launch);
}

bool AppState::busy() const {
    return m_work > 0 || ApiClient::inFlight() > 0 || m_gate.isBusy() || m_session.isBusy() ||
           m_guestAccount.isBusy() || m_tasks.holder().isBusy() || m_streak.holder().isBusy();
}

QCoro::Task<void> AppState::whenIdle() {
    for (;;) {
        if (busy()) {
            // Any end of work may be the last one; the loop goes back to busy() rather than
            // trusting the signal.
            co_await NextSignal<AppState>(this, &AppState::workEnded);
            continue;
        }
        // Work may be about to resume from the event loop: look once more after a turn.
        co_await NextTurn(this);
        if (!busy())
            co_return;
    }
}

QCoro::Task<AuthGate> AppState::buildGate() {
    LocalStore store = LocalStore::open();
    const std::optional<QString> token = co_await store.getToken();
    // Only a non-empty token counts as signed in; otherwise the stored guest choice decides the
    // gate.
    if (token && !token->isEmpty())
        co_return AuthGate::ready;
    co_return store.guestChosen() ? AuthGate::ready : AuthGate::needsAuth;
}

QCoro::Task<ServicesPtr> AppState::buildSession() {
    LocalStore store = LocalStore::open();
    const std::shared_ptr<ApiClient> client =
        std::make_shared<ApiClient>(store, m_config.settings, m_config.timeouts);
    AuthApi auth(client);
    const std::optional<QString> token = co_await store.getToken();
    if (!token || token->isEmpty()) {
        // The one place a guest account is made: join one already being made.
        if (!m_guestAccount.isBusy())
            m_guestAccount.invalidate();
        const QString guestToken = co_await m_guestAccount.future();
        Q_UNUSED(guestToken); // stored by createGuest(); requests read the store
    }
    // Runs with whichever token the store now holds, whether the guest's or a sign-in's.
    const CurrentUser user = co_await auth.me();
    co_return std::make_shared<Services>(Services{store, client, auth, TaskApi(client),
                                                  StreakApi(client), DeviceApi(client),
                                                  FeedbackApi(client), user});
}

QCoro::Task<QString> AppState::createGuest() {
    const AuthResult guest = co_await authApi().guest();
    LocalStore store = LocalStore::open();
    // A sign-in that finished meanwhile keeps its token.
    const std::optional<QString> token = co_await store.getToken();
    // The guest token is returned even when it was not stored.
    if (!token || token->isEmpty())
        co_await store.setToken(guest.token);
    co_return guest.token;
}

} // namespace plodwise
