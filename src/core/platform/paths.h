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

// Makes the folder (with any missing parents) and keeps it to its owner: a new folder is created
// with mode 0700, one that exists with wider rights is narrowed to 0700 when it belongs to this
// user. A folder of another user, or a link, is left as it is (and logged). False when it does
// not exist afterwards.
bool ensureOwnerOnlyFolder(const QString& dir);

// Flushes a file's content, or a folder's entries (a create or rename in it), to the disk, so
// that they outlive a power cut. False, with errno set, when that failed.
bool syncToDisk(const QString& path);

} // namespace plodwise
