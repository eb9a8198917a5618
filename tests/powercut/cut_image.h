#pragma once

#include <memory>
#include <random>
#include <string>

namespace powercut {

// What a disk holds after a power cut, replayed from the log of the power-cut library: a file's
// content counts from the last fsync/fdatasync of it, and a folder's entries (creations,
// renames, links, removals) from the last fsync of the folder. A file whose entry became
// durable before its data did is there, with the content of its last sync (empty if none).
class CutImage {
public:
    // What becomes of changes made since a file's last sync.
    enum class Unsynced {
        Lost,   // all of them
        Prefix, // they are kept in the order made up to a random point, the last one perhaps
                // torn
    };

    // Reads the log; a record torn by the kill ends it. Throws std::runtime_error when the log
    // contradicts itself (a rename of a name that is not there).
    explicit CutImage(const std::string& logPath);
    ~CutImage();
    CutImage(const CutImage&) = delete;
    CutImage& operator=(const CutImage&) = delete;

    // Replaces everything in `folder` with what the disk holds. Two names of one file become
    // two files.
    void write(const std::string& folder, Unsynced unsynced, std::mt19937_64& random) const;

    // Changes logged: each one a moment the power could have gone.
    int changes() const;
    // Whether the process killed itself at its chosen moment.
    bool cut() const;
    // Whether something was written through a shared mapping (those writes are not logged).
    bool mapped() const;

private:
    struct State;
    std::unique_ptr<State> m;
};

} // namespace powercut
