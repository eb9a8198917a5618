#pragma once

#include "cut_image.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QString>
#include <QThread>
#include <QtGlobal>
#include <cstdio>
#include <random>

namespace powercut {

// The environment that runs a child under the power-cut library: it watches `folder`, logs to
// `log` (outside the folder) and, when `cutAt` > 0, kills the child just before its cutAt-th
// change there. A `cutFile` instead names a file the moment is read from, whenever it is
// replaced (see setCut()).
inline QProcessEnvironment underPowerCut(QProcessEnvironment env, const QString& folder,
                                         const QString& log, qint64 cutAt,
                                         const QString& cutFile = {}) {
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(POWERCUT_LIBRARY));
    env.insert(QStringLiteral("PLODWISE_POWERCUT_ROOT"), folder);
    env.insert(QStringLiteral("PLODWISE_POWERCUT_LOG"), log);
    if (cutAt > 0)
        env.insert(QStringLiteral("PLODWISE_POWERCUT_CUT_AT"), QString::number(cutAt));
    else
        env.remove(QStringLiteral("PLODWISE_POWERCUT_CUT_AT"));
    if (!cutFile.isEmpty())
        env.insert(QStringLiteral("PLODWISE_POWERCUT_CUT_FILE"), cutFile);
    else
        env.remove(QStringLiteral("PLODWISE_POWERCUT_CUT_FILE"));
    // The sanitizer runtime is no longer the first library of the process.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("verify_asan_link_order=0"));
    return env;
}

// Moves the cut of a running child to its cutAt-th change (0: none). The file is replaced in
// one step, so the child never reads half a number.
inline bool setCut(const QString& cutFile, qint64 cutAt) {
    const QString next = cutFile + QStringLiteral(".next");
    QFile file(next);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(QByteArray::number(cutAt));
    file.close();
    return std::rename(QFile::encodeName(next).constData(),
                       QFile::encodeName(cutFile).constData()) == 0;
}

// Changes logged so far by a running child.
inline int changesSoFar(const QString& log) {
    return CutImage(QFile::encodeName(log).toStdString()).changes();
}

// Replaces `folder` with what survives the cut `image` describes, then removes its log. In
// every other round the unsynced changes keep a random prefix instead of vanishing.
inline void replaceWithImage(const CutImage& image, const QString& folder, const QString& log,
                             std::mt19937_64& random, CutImage::Unsynced unsynced) {
    image.write(QFile::encodeName(folder).toStdString(), unsynced, random);
    QFile::remove(log);
}

// Starts `program`; while it cannot be started (a rebuild is replacing it) tries again for a
// while.
inline bool startProgram(QProcess& process, const QString& program, const QStringList& args) {
    for (int attempt = 0; attempt < 60; ++attempt) {
        process.start(program, args);
        if (process.waitForStarted())
            return true;
        QThread::sleep(1);
    }
    return false;
}

// Rounds to run: PLODWISE_POWERCUT_ROUNDS when set (the long run for the record), else the
// short run for CI.
inline int roundsToRun(int ciRounds) {
    bool ok = false;
    const int rounds = qEnvironmentVariableIntValue("PLODWISE_POWERCUT_ROUNDS", &ok);
    return ok && rounds > 0 ? rounds : ciRounds;
}

// The seed of a run: PLODWISE_POWERCUT_SEED repeats one, else a fresh one (printed by the
// tests so a failure can be run again).
inline quint64 seedToUse() {
    bool ok = false;
    const qulonglong seed = qEnvironmentVariable("PLODWISE_POWERCUT_SEED").toULongLong(&ok);
    return ok ? seed : QRandomGenerator::system()->generate64();
}

} // namespace powercut
