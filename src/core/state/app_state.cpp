#include "state/app_state.h"

namespace plodwise {

AppState::AppState(Config config)
    : m_config(std::move(config))
    , m_gate([this] { return buildGate(); }, this)
    , m_session([this] { return buildSession(); }, this)
    , m_tasks(*this)
    , m_syncQueue(*this)
    , m_streak(*this)
    , m_reminders(*this, m_config.ringDuration) {}

AppState::~AppState() = default;

std::shared_ptr<ApiClient> AppState::makeClient() const {
    return std::make_shared<ApiClient>(LocalStore::open(), m_config.settings, m_config.timeouts);
}

AuthApi& AppState::authApi() {
    if (!m_authApi)
        m_authApi = std::make_unique<AuthApi>(makeClient());
    return *m_authApi;
}

bool AppState::windowFocused() const {
    try {
        return m_config.windowFocused && m_config.windowFocused();
    } catch (...) {
        return false;
    }
}

QCoro::Task<AuthGate> AppState::buildGate() {
    LocalStore store = LocalStore::open();
    const std::optional<QString> token = co_await store.getToken();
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
        // The one place a guest account is made.
        const AuthResult guest = co_await auth.guest();
        co_await store.setToken(guest.token);
    }
    const CurrentUser user = co_await auth.me();
    co_return std::make_shared<Services>(Services{store, client, auth, TaskApi(client),
                                                  StreakApi(client), DeviceApi(client),
                                                  FeedbackApi(client), user});
}

} // namespace plodwise
