/*
 * Account-level actions that link the local store, the API and the app's cached holders. Each
 * action that changes what is stored (the token, the guest flag, the cooldowns) invalidates the
 * gate, session, task and streak holders only after the store has been updated. completeSignIn
 * decides whether a fresh token may replace a stored guest token: it reads the task lists under
 * both tokens before committing. Failures that do not stop a sign-in are logged rather than
 * thrown.
 */
#include "auth/account_actions.h"

#include "auth/browser_sign_in.h"
#include "state/app_state.h"

namespace plodwise {

void reloadAccount(AppState& app) {
    app.gate().invalidate();
    app.session().invalidate();
    app.tasks().holder().invalidate();
    app.streak().holder().invalidate();
}

QCoro::Task<void> accountSignOut(AppState& app) {
    // The token is cleared before the holders are invalidated, so anything rebuilt afterwards
    // finds no token.
    LocalStore store = LocalStore::open();
    co_await store.clearToken();
    store.setGuestChosen(false);
    reloadAccount(app);
}

void refreshAccountData(AppState& app) {
    app.tasks().holder().invalidate();
    app.streak().holder().invalidate();
}

QCoro::Task<ServicesPtr> requireSession(AppState& app) {
    ServicesPtr services;
    try {
        // Any std::exception from building the session becomes SessionUnavailable with the same
        // text.
        services = co_await app.session().future();
    } catch (const std::exception& e) {
        throw SessionUnavailable(e.what());
    }
    co_return services;
}

QCoro::Task<SignInOutcome> completeSignIn(AppState& app, QString token, bool checkTasks,
                                          std::function<void()> beforeKeyringPrompt) {
    LocalStore store = LocalStore::open();
    // Its requests carry whatever token is stored when they go out.
    TaskApi tasks(app.makeClient());
    const std::optional<QString> stored = co_await store.getToken();
    const QString previous = stored.value_or(QString());
    // Only a non-empty stored token that differs from the new one counts as a replacement. Signing
    // in again with the same token, or with none stored, skips the checks and moves no guest
    // tasks.
    const bool replaces = !previous.isEmpty() && previous != token;

    if (checkTasks && replaces) {
        bool guestHasTasks = false;
        try {
            const QList<Task> guestTasks = co_await tasks.list();
            guestHasTasks = !guestTasks.isEmpty();
        } catch (...) {
            logFailure("reading the guest's tasks before a sign-in", std::current_exception());
        }
        if (guestHasTasks) {
            // The new token is stored for now so the next list call reads the account's tasks.
            // Both refusal paths below put the previous token back before returning.
            co_await store.setToken(token);
            bool accountEmpty = false;
            bool checked = true;
            try {
                const QList<Task> accountTasks = co_await tasks.list();
                accountEmpty = accountTasks.isEmpty();
            } catch (...) {
                logFailure("reading the account's tasks before a sign-in",
                           std::current_exception());
                checked = false;
            }
            // Only an account confirmed empty lets the sign-in continue. If the guest has 3 tasks
            // and the account 0, the sign-in proceeds and the tasks move. If the account has 2,
            // the result is accountHasTasks. If the read failed, it is accountNotChecked.
            if (!checked || !accountEmpty) {
                co_await store.setToken(previous);
                co_return checked ? SignInOutcome::accountHasTasks
                                  : SignInOutcome::accountNotChecked;
            }
        }
    }

    // The user signed in to an account: keeping its token may ask for the keyring's password,
    // and the user hears why first.
    const bool mayPrompt = co_await store.keepingTokenMayPrompt();
    if (mayPrompt && beforeKeyringPrompt)
        beforeKeyringPrompt();
    // The temporary setToken above used the default prompt setting; only this final store allows a
    // keyring prompt.
    co_await store.setToken(token, LocalStore::SecretPrompt::allowed);
    store.setGuestChosen(false);
    // claimGuest is sent with the previous token after the new one is stored; if it fails, the
    // failure is only logged.
    if (replaces) {
        try {
            co_await app.authApi().claimGuest(previous);
        } catch (...) {
            // The sign-in stands; the guest's tasks stay where they were.
            logFailure("moving the guest's tasks into the account", std::current_exception());
        }
    }
    reloadAccount(app);
    co_return SignInOutcome::signedIn;
}

QCoro::Task<std::optional<QString>> browserSignIn(AppState& app) {
    const QString deviceId = LocalStore::open().deviceId();
    std::optional<QString> token = co_await signInWithBrowser(
        deviceId, app.settings().signInPageUrl, app.urlOpener(), app.browserSignInWait());
    co_return token;
}

QCoro::Task<void> changePassword(AppState& app, QString current, QString next) {
    const ServicesPtr services = co_await requireSession(app);
    const AuthResult result = co_await services->auth.changePassword(current, next);
    // The old token is no longer good on the server: keep the fresh one before rebuilding.
    if (!result.token.isEmpty())
        co_await services->store.setToken(result.token);
    // Unlike reloadAccount, the gate is not invalidated here. The session, task list and streak
    // rebuild with the fresh token.
    app.session().invalidate();
    app.tasks().holder().invalidate();
    app.streak().holder().invalidate();
}

std::optional<Cooldown> storedCooldown(CodePurpose purpose) {
    const LocalStore store = LocalStore::open();
    // signUp reads the code cooldown; every other purpose reads the reset cooldown.
    return purpose == CodePurpose::signUp ? store.codeCooldown() : store.resetCooldown();
}

void persistCooldown(CodePurpose purpose, const QString& email, qint64 seconds,
                     const Clock& clock) {
    LocalStore store = LocalStore::open();
    // The end time is absolute, in milliseconds. For example, now at 1,000,000 ms with 60 seconds
    // gives an endsAt of 1,060,000.
    const qint64 endsAt = clock.nowMs() + seconds * 1000;
    if (purpose == CodePurpose::signUp)
        store.setCodeCooldown(email, endsAt);
    else
        store.setResetCooldown(email, endsAt);
}

void clearCooldown(CodePurpose purpose) {
    LocalStore store = LocalStore::open();
    if (purpose == CodePurpose::signUp)
        store.clearCodeCooldown();
    else
        store.clearResetCooldown();
}

} // namespace plodwise
