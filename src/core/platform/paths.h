#pragma once

#include <QString>

namespace plodwise {

// Where the program keeps its local files.
struct StorePaths {
    QString prefsFile;  // the preferences (one JSON object)
    QString durableDir; // device-id and the installer's autostart file; empty for none
};

// $XDG_CONFIG_HOME/Plodwise/preferences.json, and $APPDATA/Plodwise when APPDATA is set,
// else $XDG_DATA_HOME/Plodwise.
StorePaths defaultStorePaths();

} // namespace plodwise
