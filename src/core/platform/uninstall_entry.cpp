/*
 * Writes the running version into the uninstall entry only when the listed one differs, then
 * closes it.
 */
#include "platform/uninstall_entry.h"

namespace plodwise {

void syncUninstallVersion(const QString& version, UninstallKeyStore& key) {
    if (version.isEmpty() || !key.open())
        return;
    if (key.displayVersion() != version)
        key.setDisplayVersion(version);
    key.close();
}

} // namespace plodwise
