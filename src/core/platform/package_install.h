#pragma once

#include <QString>

namespace plodwise {

// Whether the system's package manager installed this copy of the program. Its package leaves
// a note, share/plodwise/installed-by beside the bin folder, naming the package manager. Such a
// copy is updated by that package manager alone and never replaces its own files; its
// deployment settings live in the system's configuration folder instead of beside the
// executable, which sits among every other program's.

// The package manager named by the note that belongs to the executable at `executablePath`;
// empty when there is none (a copy from a release archive, or a build folder).
QString packageManagerOf(const QString& executablePath);

// Where a packaged copy at `executablePath` reads its deployment settings:
// /etc/plodwise/plodwise.json for one under /usr, <prefix>/etc/plodwise/plodwise.json otherwise.
QString packagedSettingsFile(const QString& executablePath);

} // namespace plodwise
