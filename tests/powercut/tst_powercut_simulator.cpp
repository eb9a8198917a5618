// The power-cut simulator itself: what a file operation leaves on disk after the power goes,
// depending on which syncs followed it.
#include "cut_image.h"
#include "cut_process.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using powercut::CutImage;

namespace {

// The folder as "name=content" lines sorted by name; a folder as "name/".
QString listing(const QString& folder) {
    QStringList lines;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(folder).relativeFilePath(path);
        if (it.fileInfo().isDir()) {
            lines.append(name + u'/');
            continue;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("unreadable %1").arg(name);
        lines.append(name + u'=' + QString::fromUtf8(file.readAll()));
    }
    lines.sort();
    return lines.join(u';');
}

// A folder holding "a" with the content "old" (durable), and a log beside it.
struct Scene {
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("watched"));
    QString log = dir.filePath(QStringLiteral("cut.log"));

    Scene() {
        QDir().mkpath(folder);
        QFile a(folder + QStringLiteral("/a"));
        if (a.open(QIODevice::WriteOnly))
            a.write("old");
    }

    // Runs the probe under the simulator; its exit code, or -1 when it was killed.
    int run(const QStringList& steps, qint64 cutAt = 0) {
        QProcess probe;
        probe.setProcessEnvironment(
            powercut::underPowerCut(QProcessEnvironment::systemEnvironment(), folder, log, cutAt));
        probe.setProcessChannelMode(QProcess::ForwardedChannels);
        probe.start(QStringLiteral(CUT_PROBE), QStringList{folder} + steps);
        if (!probe.waitForFinished(30000))
            return -2;
        return probe.exitStatus() == QProcess::CrashExit ? -1 : probe.exitCode();
    }

    QString image(CutImage::Unsynced unsynced = CutImage::Unsynced::Lost, quint64 seed = 1) {
        std::mt19937_64 random(seed);
        CutImage(QFile::encodeName(log).toStdString())
            .write(QFile::encodeName(folder).toStdString(), unsynced, random);
        return listing(folder);
    }
};

} // namespace

class PowerCutSimulatorTest : public QObject {
    Q_OBJECT

private slots:
    void whatSurvivesTheCut_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("survives");
        const auto row = [](const char* name, QStringList steps, const char* survives) {
            QTest::newRow(name) << steps << QString::fromUtf8(survives);
        };
        row("a write without a sync is gone", {"append:a:new"}, "a=old");
        row("a synced write stays", {"append:a:new", "fsync:a"}, "a=oldnew");
        row("fdatasync counts as a sync", {"pwrite:a:1:LD", "fdatasync:a"}, "a=oLD");
        row("a write to an O_DSYNC file is durable at once", {"dsync:a:new"}, "a=oldnew");
        row("writev and the sync", {"writev:a:x:y", "fsync:a"}, "a=oldxy");
        row("a new file without a folder sync is gone", {"create:b", "append:b:x", "fsync:b"},
            "a=old");
        row("a new file with both syncs stays", {"create:b", "append:b:x", "fsync:b", "dirsync"},
            "a=old;b=x");
        row("a folder sync without a file sync leaves the file empty",
            {"create:b", "append:b:x", "dirsync"}, "a=old;b=");
        row("a rename without a folder sync is gone",
            {"create:t", "append:t:new", "fsync:t", "dirsync", "rename:t:a"}, "a=old;t=new");
        row("a rename with a folder sync replaces the old file",
            {"create:t", "append:t:new", "fsync:t", "dirsync", "rename:t:a", "dirsync"}, "a=new");
        row("a rename of a file never synced brings an empty file",
            {"create:t", "append:t:new", "rename:t:a", "dirsync"}, "a=");
        row("a rename's folder sync makes the new name durable, not unsynced data",
            {"create:t", "append:t:new", "fsync:t", "append:t:more", "rename:t:a", "dirsync"},
            "a=new");
        row("an unlink without a folder sync is undone", {"unlink:a"}, "a=old");
        row("an unlink with a folder sync stays", {"unlink:a", "dirsync"}, "");
        row("O_TRUNC without a sync is undone", {"otrunc:a"}, "a=old");
        row("ftruncate with a sync stays", {"trunc:a:1", "fsync:a"}, "a=o");
        row("a second name made durable", {"link:a:b", "dirsync"}, "a=old;b=old");
        row("an exchange made durable",
            {"create:b", "append:b:x", "fsync:b", "exchange:a:b", "dirsync"}, "a=x;b=old");
        row("an unnamed file linked in and the folder synced", {"tmpfile:b:x", "dirsync"},
            "a=old;b=x");
        row("an unnamed file linked in without a folder sync", {"tmpfile:b:x"}, "a=old");
        row("a write through a mapping without a sync is gone", {"mmap:a:MAP"}, "a=old");
        row("a write through a mapping, synced", {"mmapsync:a:MAP"}, "a=MAP");
        row("a new folder needs its parent synced",
            {"mkdir:d", "create:d/c", "append:d/c:x", "fsync:d/c", "dirsync:d"}, "a=old");
        row("a new folder with every sync",
            {"mkdir:d", "create:d/c", "append:d/c:x", "fsync:d/c", "dirsync:d", "dirsync"},
            "a=old;d/;d/c=x");
        row("sync() makes everything durable", {"create:b", "append:b:x", "unlink:a", "sync"},
            "b=x");
    }

    // Mode 1: everything not covered by a sync is lost.
    void whatSurvivesTheCut() {
        QFETCH(QStringList, steps);
        QFETCH(QString, survives);
        Scene scene;
        QCOMPARE(scene.run(steps), 0);
        QCOMPARE(scene.image(), survives);
    }

    // Mode 2: unsynced writes survive only as a prefix of what was written, in order, the last
    // one perhaps torn; across seeds both the loss and the keeping show up.
    void unsyncedWritesKeepARandomPrefix() {
        Scene scene;
        QCOMPARE(scene.run(
                     {"append:a:0123", "append:a:4567", "fsync:a", "append:a:89", "pwrite:a:0:XY"}),
                 0);
        const QString synced = QStringLiteral("old01234567");
        const QString full = QStringLiteral("XYd0123456789");
        QSet<QString> seen;
        for (quint64 seed = 1; seed <= 60; ++seed) {
            const QString image = scene.image(CutImage::Unsynced::Prefix, seed);
            QVERIFY2(image.startsWith(QStringLiteral("a=")), qPrintable(image));
            const QString content = image.mid(2);
            // What a prefix of the two unsynced writes, the second perhaps torn, can give.
            const QStringList possible{synced, synced + u'8', synced + QStringLiteral("89"),
                                       QStringLiteral("Xld0123456789"), full};
            QVERIFY2(possible.contains(content), qPrintable(content));
            seen.insert(content);
        }
        QVERIFY(seen.contains(synced));
        QVERIFY(seen.contains(full));
        QVERIFY(seen.size() >= 4);
    }

    // The cut comes just before the chosen change, and the process dies by SIGKILL.
    void theCutComesBeforeTheChosenChange() {
        const QStringList steps{"create:b", "append:b:x", "fsync:b", "dirsync"};
        Scene whole;
        QCOMPARE(whole.run(steps), 0);
        QCOMPARE(CutImage(QFile::encodeName(whole.log).toStdString()).changes(), 4);
        QCOMPARE(whole.image(), QStringLiteral("a=old;b=x"));

        Scene cut;
        QCOMPARE(cut.run(steps, 4), -1);
        const CutImage log(QFile::encodeName(cut.log).toStdString());
        QVERIFY(log.cut());
        QCOMPARE(log.changes(), 3);
        QCOMPARE(cut.image(), QStringLiteral("a=old"));
    }

    // A record torn by the kill ends the log: its change did not return, so it counts for
    // nothing.
    void aTornLastRecordIsDropped() {
        Scene scene;
        QCOMPARE(scene.run({"create:b", "append:b:x", "fsync:b", "dirsync"}), 0);
        QFile log(scene.log);
        QVERIFY(log.resize(log.size() - 3));
        QCOMPARE(scene.image(), QStringLiteral("a=old"));
    }

    // What the simulator cannot see stops the process instead of passing unnoticed.
    void writesItCannotSeeStopTheProcess() {
        Scene scene;
        QCOMPARE(scene.run({"fopen:b"}), 97);
    }
};

QTEST_GUILESS_MAIN(PowerCutSimulatorTest)
#include "tst_powercut_simulator.moc"
