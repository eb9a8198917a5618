/*
 * Consumes the installer's one-time launch-at-login preference if there is one, otherwise applies
 * the first-run default, and reports the resulting state.
 */
#include "state/autostart_rules.h"

namespace plodwise {

bool applyAutostartRules(LocalStore& store, LaunchAtLogin& launch) {
    const std::optional<bool> installer = store.takeInstallAutostartPref();
    if (!installer) {
        if (!store.autostartInitialized()) {
            launch.enable();
            store.markAutostartInitialized();
        }
    } else {
        if (*installer)
            launch.enable();
        else
            launch.disable();
        // Marked here too, so a later run without an installer choice keeps the user's setting.
        store.markAutostartInitialized();
    }
    return launch.isEnabled();
}

} // namespace plodwise
