#pragma once

#include "platform/launch_at_login.h"
#include "storage/local_store.h"

namespace plodwise {

// The first run turns launch at login on; an installer's choice overrides once; otherwise the
// user's own setting stays. Returns whether launch at login is on afterwards.
bool applyAutostartRules(LocalStore& store, LaunchAtLogin& launch);

} // namespace plodwise
