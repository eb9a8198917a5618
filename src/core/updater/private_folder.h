#pragma once

#include <QString>
#include <stdexcept>

namespace plodwise {

// A folder the updater may not use: someone else could place or swap files in it.
class UnsafeFolderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Makes `path` a folder only this user can enter (mode 0700) and returns it. An existing one is
// accepted only when it is a real folder (not a link), owned by this user and closed to
// everyone else; otherwise UnsafeFolderError, and nothing in it is touched.
QString ensurePrivateFolder(const QString& path);

} // namespace plodwise
