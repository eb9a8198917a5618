#pragma once

#include <QString>

namespace plodwise {

// Starting the program when the user logs in.
class LaunchAtLogin {
public:
    virtual ~LaunchAtLogin() = default;
    virtual bool enable() = 0;
    virtual bool disable() = 0;
    // On only when our own entry exists, runs this executable and the user has not switched it
    // off in the desktop's start-up settings.
    virtual bool isEnabled() const = 0;
};

// The desktop's autostart folder: $XDG_CONFIG_HOME/autostart/plodwise.desktop.
class XdgLaunchAtLogin final : public LaunchAtLogin {
public:
    XdgLaunchAtLogin(QString appName, QString executablePath);
    // The entry file, for tests that run against a temporary config home.
    QString entryPath() const;

    bool enable() override;
    bool disable() override;
    bool isEnabled() const override;

private:
    QString m_appName;
    QString m_executablePath;
};

} // namespace plodwise
