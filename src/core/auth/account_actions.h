#pragma once

#include <QCoro/QCoroTask>

namespace plodwise {

class AppState;

// Makes every account-dependent holder start again: gate, session, task list, streak.
void reloadAccount(AppState& app);

// Forgets the account on this machine (the token stays valid on the server).
QCoro::Task<void> accountSignOut(AppState& app);

} // namespace plodwise
