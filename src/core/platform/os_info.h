#pragma once

#include <QString>

namespace plodwise {

// What the server is told about the operating system.
QString osName();
// The distribution's name and version, at most 32 characters.
QString osVersion();

// The version label of a Windows version text: "11" from build 22000 on, "10" below, else
// the text itself cut to 32 characters.
QString detectWindowsOsVersion(const QString& versionText);

} // namespace plodwise
