#pragma once

#include "state/services.h"
#include "storage/local_store.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>

namespace plodwise {

class AppState;
class Clock;

// Makes every account-dependent holder start again: gate, session, task list, streak.
void reloadAccount(AppState& app);

// Forgets the account on this machine (the token stays valid on the server).
QCoro::Task<void> accountSignOut(AppState& app);

// Loads the task list and the streak again, for the account menu's refresh.
void refreshAccountData(AppState& app);

// The session could not be had (no answer, or the server refused the token), as opposed to
// a request made through it being refused.
class SessionUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The session bundle, waiting for it; any failure to build it becomes SessionUnavailable.
QCoro::Task<ServicesPtr> requireSession(AppState& app);

// How a sign-in with a fresh token ended.
enum class SignInOutcome {
    signedIn,
    // Both the guest and the account have tasks: the guest's token is stored again.
    accountHasTasks,
    // The account's tasks could not be read for that check: the guest's token is stored again.
    accountNotChecked,
};

// Takes over a token from a sign-in, a registration or the browser. When it replaces another
// session (a guest's), the guest's tasks move into the account; with `checkTasks` a sign-in
// that would mix a guest's tasks with an account's own is refused instead. The token may go to
// a keyring that asks the user for its password: `beforeKeyringPrompt` runs just before that.
QCoro::Task<SignInOutcome> completeSignIn(AppState& app, QString token, bool checkTasks,
                                          std::function<void()> beforeKeyringPrompt = {});

// Signs in through the web browser with this installation's device id; nothing when the wait
// ran out.
QCoro::Task<std::optional<QString>> browserSignIn(AppState& app);

// Changes (or, with an empty `current`, sets) the password, keeps the fresh token the server
// returns and rebuilds the session, the task list and the streak. Throws SessionUnavailable
// when there is no session to do it in.
QCoro::Task<void> changePassword(AppState& app, QString current, QString next);

// The waiting time before another code may be mailed, kept across restarts: one record for
// the sign-up code, one for the reset code, each for one address.
enum class CodePurpose { signUp, reset };
std::optional<Cooldown> storedCooldown(CodePurpose purpose);
void persistCooldown(CodePurpose purpose, const QString& email, qint64 seconds, const Clock& clock);
void clearCooldown(CodePurpose purpose);

} // namespace plodwise
