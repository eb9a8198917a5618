#include "auth/account_actions.h"

#include "state/app_state.h"

namespace plodwise {

void reloadAccount(AppState& app) {
    app.gate().invalidate();
    app.session().invalidate();
    app.tasks().holder().invalidate();
    app.streak().holder().invalidate();
}

QCoro::Task<void> accountSignOut(AppState& app) {
    LocalStore store = LocalStore::open();
    co_await store.clearToken();
    store.setGuestChosen(false);
    reloadAccount(app);
}

} // namespace plodwise
