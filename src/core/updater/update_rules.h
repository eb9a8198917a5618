#pragma once

#include "updater/update_info.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace plodwise::update {

// Whether `candidate` is a later version than `current`. Each is cut at "+", split at "." and
// every part read as the number its decimal digits spell (0 when it has none); the lists are
// compared position by position, a missing position counting as 0.
bool isNewer(const QString& candidate, const QString& current);

// `version` with every character other than an ASCII letter, digit, ".", "_" or "-" replaced
// by "_", so that it can be part of a file name.
QString safeVersion(const QString& version);

QString installerFileName(const QString& version); // "Plodwise-Setup-<v>.exe"
QString archiveFileName(const QString& version);   // "Plodwise-<v>-update.zip"
inline constexpr char kBatchScriptName[] = "plodwise_update.bat";
inline constexpr char kShellScriptName[] = "plodwise_update.sh";
inline constexpr char kExtractFolderName[] = "plodwise_update_extract";
inline constexpr char kLogName[] = "plodwise_update.log";

// What to download for a release and under which name.
struct DownloadTarget {
    QString url;
    QString fileName;
    bool installer = false;
};

// The installer when one is offered and this platform can run it, else the archive; none when
// the release offers nothing this platform can apply (it is then downloaded by hand).
std::optional<DownloadTarget> downloadTarget(const UpdateInfo& info, bool installerRuns);

// A program and its arguments, started without waiting for it.
struct Command {
    QString program;
    QStringList arguments;
};

// Windows: the installer, minimised and without questions, told that an update started it.
Command installerCommand(const QString& installerPath);
// Windows: the helper script in a minimised command window.
Command batchScriptCommand(const QString& scriptPath);

// The Windows helper script: 24 lines, each ended by CR LF. It waits (at most 60 s) for the
// program to end, unpacks the archive, copies it over the installation folder, starts the
// program again and removes the archive, the unpacked files and itself, logging every step.
QString helperBat(const QString& exeName, const QString& extractDir, const QString& installDir,
                  const QString& logPath, qint64 pid, const QString& zipPath);

// The same steps as a POSIX shell script. Paths are single-quoted shell words, so no
// character in them can act as shell syntax. A failed unpack copies nothing, so a broken
// archive never leaves a half-replaced installation.
QString helperSh(const QString& exeName, const QString& extractDir, const QString& installDir,
                 const QString& logPath, qint64 pid, const QString& zipPath);

// `text` as one single-quoted word of the POSIX shell.
QString shellQuote(const QString& text);

} // namespace plodwise::update
