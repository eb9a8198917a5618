/*
 * Pure helpers for the updater. They compare version strings, turn a version into file names,
 * choose between the installer and the zip archive, and build Windows commands and two helper
 * scripts, batch and sh. Both scripts log to logPath, wait up to about a minute for process pid to
 * end, unpack the zip into extractDir, copy it over installDir, start exeName from there and
 * remove the zip, the extract folder and themselves. Everything is returned as values or text;
 * nothing here touches files or processes.
 */
#include "updater/update_rules.h"

namespace plodwise::update {
namespace {

// The parts of a version as digit strings without leading zeros ("" is 0). Compared as
// strings, so a part of any length is read correctly instead of overflowing an integer.
QStringList versionNumbers(const QString& version) {
    // Build metadata after "+" is ignored. With no "+", indexOf gives -1 and left(-1) keeps the
    // whole string.
    const QString kept = version.left(version.indexOf(QLatin1Char('+')));
    QStringList numbers;
    for (const QString& part : kept.split(QLatin1Char('.'))) {
        QString digits;
        for (const QChar c : part) {
            // Non-digits are dropped and leading zeros skipped. Example: "v1.010" gives parts "1"
            // and "10", and "0" gives "".
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9') &&
                !(digits.isEmpty() && c == QLatin1Char('0')))
                digits.append(c);
        }
        numbers.append(digits);
    }
    return numbers;
}

int compareNumbers(const QString& a, const QString& b) {
    // With no leading zeros, a longer digit string is the larger number. Equal lengths compare
    // character by character, and "" is the smallest.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

} // namespace

bool isNewer(const QString& candidate, const QString& current) {
    const QStringList a = versionNumbers(candidate);
    const QStringList b = versionNumbers(current);
    // A missing part reads as "" (0), so "1.2" and "1.2.0" are equal. Equal versions are not
    // newer.
    for (qsizetype i = 0; i < qMax(a.size(), b.size()); ++i) {
        const int order = compareNumbers(a.value(i), b.value(i));
        if (order != 0)
            return order > 0;
    }
    return false;
}

QString safeVersion(const QString& version) {
    QString safe = version;
    for (QChar& c : safe) {
        // Only ASCII letters, digits, ".", "_" and "-" survive; every other character becomes "_".
        // Example: "1.2/x y" becomes "1.2_x_y".
        const bool kept = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                          (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                          (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                          c == QLatin1Char('.') || c == QLatin1Char('_') || c == QLatin1Char('-');
        if (!kept)
            c = QLatin1Char('_');
    }
    return safe;
}

QString installerFileName(const QString& version) {
    return QStringLiteral("Plodwise-Setup-") + safeVersion(version) + QStringLiteral(".exe");
}

QString archiveFileName(const QString& version) {
    return QStringLiteral("Plodwise-") + safeVersion(version) + QStringLiteral("-update.zip");
}

std::optional<DownloadTarget> downloadTarget(const UpdateInfo& info, bool installerRuns) {
    // The installer is chosen only when the manifest names one and installerRuns is true, and the
    // last member marks that choice. Otherwise the archive is used when there is one; if there is
    // neither, nullopt.
    if (info.hasInstaller() && installerRuns)
        return DownloadTarget{info.installerUrl, installerFileName(info.version), true};
    if (!info.url.isEmpty())
        return DownloadTarget{info.url, archiveFileName(info.version), false};
    return std::nullopt;
}

Command installerCommand(const QString& installerPath) {
    // The empty argument fills start's window-title slot, so the installer path is not taken as
    // the title. /min starts it minimised, and the switches after the path go to the installer.
    return {QStringLiteral("cmd.exe"),
            {QStringLiteral("/c"), QStringLiteral("start"), QString(), QStringLiteral("/min"),
             installerPath, QStringLiteral("/VERYSILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
             QStringLiteral("/NORESTART"), QStringLiteral("/UPDATED")}};
}

Command batchScriptCommand(const QString& scriptPath) {
    return {QStringLiteral("cmd.exe"),
            {QStringLiteral("/c"), QStringLiteral("start"), QString(), QStringLiteral("/min"),
             scriptPath}};
}

QString helperBat(const QString& exeName, const QString& extractDir, const QString& installDir,
                  const QString& logPath, qint64 pid, const QString& zipPath) {
    const QString p = QString::number(pid);
    // Waits up to 60 one-second checks for the pid to leave tasklist, then clears any old extract
    // folder and unpacks with Expand-Archive. robocopy copies with up to 8 retries and its return
    // code is logged; the script then starts the program, deletes the zip and the extract folder,
    // and finally deletes itself through %~f0.
    const QStringList lines{
        QStringLiteral("@echo off"),
        QStringLiteral("setlocal enableextensions"),
        QStringLiteral("echo [start] pid=%1 > \"%2\"").arg(p, logPath),
        QStringLiteral("set tries=0"),
        QStringLiteral(":waitloop"),
        QStringLiteral("tasklist /FI \"PID eq %1\" 2>nul | findstr /C:\"%1\" >nul").arg(p),
        QStringLiteral("if errorlevel 1 goto afterwait"),
        QStringLiteral("set /a tries+=1"),
        QStringLiteral("if %tries% geq 60 goto afterwait"),
        QStringLiteral("timeout /t 1 /nobreak >nul"),
        QStringLiteral("goto waitloop"),
        QStringLiteral(":afterwait"),
        QStringLiteral("echo [extract] waited=%tries%s >> \"") + logPath + QStringLiteral("\""),
        QStringLiteral("timeout /t 1 /nobreak >nul"),
        QStringLiteral("if exist \"") + extractDir + QStringLiteral("\" rmdir /S /Q \"") +
            extractDir + QStringLiteral("\""),
        QStringLiteral("powershell -NoProfile -ExecutionPolicy Bypass -Command \"Expand-Archive "
                       "-LiteralPath '") +
            zipPath + QStringLiteral("' -DestinationPath '") + extractDir +
            QStringLiteral("' -Force\" >> \"") + logPath + QStringLiteral("\" 2>&1"),
        QStringLiteral("echo [copy] >> \"") + logPath + QStringLiteral("\""),
        QStringLiteral("robocopy \"") + extractDir + QStringLiteral("\" \"") + installDir +
            QStringLiteral("\" /E /R:8 /W:1 /NFL /NDL /NJH /NJS /NC /NS >> \"") + logPath +
            QStringLiteral("\" 2>&1"),
        QStringLiteral("echo [copy-rc] %errorlevel% >> \"") + logPath + QStringLiteral("\""),
        QStringLiteral("start \"\" \"") + installDir + QStringLiteral("\\") + exeName +
            QStringLiteral("\""),
        QStringLiteral("del \"") + zipPath + QStringLiteral("\" >nul 2>&1"),
        QStringLiteral("rmdir /S /Q \"") + extractDir + QStringLiteral("\" >nul 2>&1"),
        QStringLiteral("echo [done] >> \"") + logPath + QStringLiteral("\""),
        QStringLiteral("del \"%~f0\" >nul 2>&1"),
    };
    // Each line, the last included, ends in CRLF.
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QString shellQuote(const QString& text) {
    QString quoted = text;
    // Each single quote closes the quoting, adds an escaped quote and reopens it: it's becomes
    // 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString helperSh(const QString& exeName, const QString& extractDir, const QString& installDir,
                 const QString& logPath, qint64 pid, const QString& zipPath) {
    QString script = QStringLiteral("#!/bin/sh\n");
    // The pid is a plain number and is written unquoted.
    script += QStringLiteral("pid=%1\n").arg(pid);
    script += QStringLiteral("log=") + shellQuote(logPath) + QLatin1Char('\n');
    script += QStringLiteral("extract=") + shellQuote(extractDir) + QLatin1Char('\n');
    script += QStringLiteral("zip=") + shellQuote(zipPath) + QLatin1Char('\n');
    script += QStringLiteral("dir=") + shellQuote(installDir) + QLatin1Char('\n');
    script += QStringLiteral("exe=") + shellQuote(exeName) + QLatin1Char('\n');
    // kill -0 only tests whether the process still exists. The copy is tried up to 9 times. If
    // unzip fails nothing is copied, but the program is still started. The signature file beside
    // the zip is removed too, and "$0" deletes the script itself.
    script += QStringLiteral(R"(echo "[start] pid=$pid" > "$log"
tries=0
while kill -0 "$pid" 2>/dev/null; do
    tries=$((tries + 1))
    if [ "$tries" -ge 60 ]; then break; fi
    sleep 1
done
echo "[extract] waited=${tries}s" >> "$log"
sleep 1
rm -rf -- "$extract"
if unzip -q -o "$zip" -d "$extract" >> "$log" 2>&1; then
    echo "[copy]" >> "$log"
    retries=0
    while :; do
        cp -Rpf -- "$extract/." "$dir/" >> "$log" 2>&1
        rc=$?
        if [ "$rc" -eq 0 ] || [ "$retries" -ge 8 ]; then break; fi
        retries=$((retries + 1))
        sleep 1
    done
    echo "[copy-rc] $rc" >> "$log"
else
    echo "[copy-rc] unpacking failed, nothing copied" >> "$log"
fi
cd "$dir" && nohup "$dir/$exe" < /dev/null > /dev/null 2>&1 &
rm -f -- "$zip" "$zip.sig"
rm -rf -- "$extract"
echo "[done]" >> "$log"
rm -f -- "$0"
)");
    return script;
}

} // namespace plodwise::update
