// One program per user: the lock beside the preferences, and what a killed program leaves.
#include "platform/single_instance.h"

#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

using plodwise::SingleInstance;

class TstSingleInstance : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_home;

    // The pid written in the lock, once a process holds it.
    static qint64 holder(const QString& lockFile) {
        qint64 pid = 0;
        QString host, app;
        QLockFile lock(lockFile);
        return lock.getLockInfo(&pid, &host, &app) ? pid : 0;
    }

    // Starts the real program once more and checks that it handed over and exited.
    static void startAgainAndExpectAHandOver(SingleInstance& running) {
        QSignalSpy asked(&running, &SingleInstance::activationRequested);
        QProcess later;
        later.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        later.start(PLODWISE_BIN, {});
        QVERIFY(QTest::qWaitFor([&] { return later.state() == QProcess::NotRunning; }, 20000));
        QCOMPARE(later.exitStatus(), QProcess::NormalExit);
        QCOMPARE(later.exitCode(), 0);
        QVERIFY(asked.count() == 1 || asked.wait(5000));
        QCOMPARE(asked.count(), 1);
    }

private slots:
    void init() {
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        qputenv("XDG_CONFIG_HOME", m_home->filePath("config").toLocal8Bit());
        qputenv("XDG_DATA_HOME", m_home->filePath("data").toLocal8Bit());
        const QString runtime = m_home->filePath("runtime");
        QVERIFY(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    }

    void theLockLivesBesideThePreferences() {
        QCOMPARE(SingleInstance::defaultLockFile(),
                 m_home->filePath("config/Plodwise/plodwise.lock"));
    }

    // While one claim holds, a second fails; releasing it frees the slot.
    void onlyOneClaimHolds() {
        const QString lock = m_home->filePath("a/plodwise.lock");
        auto first = std::make_unique<SingleInstance>(lock);
        QVERIFY(first->claim());
        SingleInstance second(lock);
        QVERIFY(!second.claim());
        first.reset();
        QVERIFY(second.claim());
    }

    // A later start of the real program asks this one to come forward and exits at once.
    void aLaterStartIsHandedOver() {
        SingleInstance running(SingleInstance::defaultLockFile());
        QVERIFY(running.claim());
        startAgainAndExpectAHandOver(running);
    }

    // The program killed outright leaves its lock and socket behind; the next start takes
    // over instead of waiting for a program that is gone.
    void aLockLeftByAKilledProgramDoesNotBlock() {
        const QString lock = SingleInstance::defaultLockFile();
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(PLODWISE_BIN, {});
        QVERIFY(program.waitForStarted());
        QVERIFY(QTest::qWaitFor([&] { return holder(lock) == program.processId(); }, 20000));
        QVERIFY(!SingleInstance(lock).claim());

        ::kill(pid_t(program.processId()), SIGKILL);
        QVERIFY(program.waitForFinished(10000));
        QVERIFY(QFile::exists(lock));

        SingleInstance next(lock);
        QVERIFY(next.claim());
        startAgainAndExpectAHandOver(next); // and it answers the start after it
    }
};

QTEST_GUILESS_MAIN(TstSingleInstance)
#include "tst_single_instance.moc"
