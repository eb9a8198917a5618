#pragma once

#include <QString>
#include <optional>

namespace plodwise {

// The installer's entry in the system's list of installed programs.
class UninstallKeyStore {
public:
    virtual ~UninstallKeyStore() = default;
    // False when the entry does not exist or cannot be opened for writing.
    virtual bool open() = 0;
    // The "DisplayVersion" value when it is a text.
    virtual std::optional<QString> displayVersion() = 0;
    virtual bool setDisplayVersion(const QString& version) = 0;
    virtual void close() = 0;
};

// Keeps the listed version equal to the running one (a self-update bypasses the installer).
// Never fails; an empty version or a missing entry changes nothing.
void syncUninstallVersion(const QString& version, UninstallKeyStore& key);

// This platform has no such list: nothing to open.
class NoUninstallEntry final : public UninstallKeyStore {
public:
    bool open() override { return false; }
    std::optional<QString> displayVersion() override { return std::nullopt; }
    bool setDisplayVersion(const QString&) override { return false; }
    void close() override {}
};

} // namespace plodwise
