// The program started the way main starts it: the real start-up, the real plodwise-server, a
// real notification daemon on this test's private session bus, and the real binary for the
// second start. Run under dbus-run-session.
#include "home/home_screen.h"
#include "i18n/i18n.h"
#include "platform/single_instance.h"
#include "program_fixture.h"
#include "reminders/reminder_notifier.h"
#include "shell/root_shell.h"
#include "state/app_state.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDateTime>
#include <QFile>
#include <QLockFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace plodwise;

namespace {

const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");

// Fails (not skips) when the environment lacks what the test needs: a green run must mean
// the real paths were taken.
bool needSessionBus() {
    if (QDBusConnection::sessionBus().isConnected())
        return true;
    qWarning("no session bus: run this test under dbus-run-session");
    return false;
}

QString readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class TstProgram : public QObject, ProgramFixture {
    Q_OBJECT

    QProcess m_daemon;
    QString m_daemonLog;

    void startNotificationDaemon() {
        m_daemonLog = home->filePath("notifications.log");
        m_daemon.setProcessChannelMode(QProcess::ForwardedChannels);
        m_daemon.start(
            QStringLiteral("/usr/bin/python3"),
            {"-m", "dbusmock", "--session", "-t", "notification_daemon", "-l", m_daemonLog});
        QVERIFY2(m_daemon.waitForStarted(), "python3-dbusmock could not be started");
        QVERIFY2(QTest::qWaitFor(
                     [] {
                         return QDBusConnection::sessionBus().interface()->isServiceRegistered(
                             kNotifications);
                     },
                     20000),
                 "the notification daemon never appeared on the bus");
    }

private slots:
    void initTestCase() { QVERIFY(needSessionBus()); }

    // Every test starts as a new user would: empty folders, nothing running.
    void init() { setUp(); }

    void cleanup() {
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            m_daemon.waitForFinished(5000);
        }
        tearDown();
    }

    // The reminder rings through the notifier start-up made: with the window hidden in the
    // tray, the desktop's notification server is asked to show it.
    void aDueReminderReachesTheNotificationServerWhileHidden() {
        startNotificationDaemon();
        QVERIFY(server->start());
        signInAsGuest();
        const qint64 soon = QDateTime::currentMSecsSinceEpoch() + 1500;
        addTask({{"text", "Water the plants"},
                 {"type", "once"},
                 {"targetCount", 1},
                 {"reminderAt", soon}});

        Program program({settings(), nullptr, true, nullptr});
        QVERIFY(program.start());
        program.shell().close(); // closing hides to the tray
        QVERIFY(!program.shell().isVisible());

        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         const QString log = readAll(m_daemonLog);
                         return log.contains("Notify") && log.contains("Water the plants");
                     },
                     30000),
                 qPrintable("no Notify call; the daemon saw: " + readAll(m_daemonLog)));

        // Once it has rung, the one-off reminder is cleared on the server.
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QList<Task> tasks = serverTasks();
                return tasks.size() == 1 && !tasks.front()->reminderAt;
            },
            30000));
        settle(program);
    }

    // A new user's first start: nothing stored, so the program asks how to go on, and going
    // on as a guest loads the new account's (empty) list.
    void firstStartOffersSignInAndGoesOnAsGuest() {
        QVERIFY(server->start());
        Program program({settings(), nullptr, true, nullptr});
        QVERIFY(program.start());
        QAbstractButton* guest = nullptr;
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (QAbstractButton* b : program.shell().findChildren<QAbstractButton*>()) {
                    if (b->isVisible() && b->text() == I18n::t(QStringLiteral("auth.guestBtn")))
                        guest = b;
                }
                return guest != nullptr;
            },
            20000));
        QTest::mouseClick(guest, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return program.shell().home()->shownView() == "content"; },
                                20000));
        settle(program);
        QVERIFY(serverTasks().isEmpty()); // signed in as the new guest
    }

    // The first start registers the program to launch at login, in the user's real
    // autostart folder, with the running executable.
    void firstStartTurnsLaunchAtLoginOn() {
        QVERIFY(server->start());
        signInAsGuest();
        Program program({settings(), nullptr, false, nullptr});
        QVERIFY(program.start());
        const QString entry = home->filePath("xdg_config_home/autostart/plodwise.desktop");
        QVERIFY(QTest::qWaitFor([&] { return program.shell().autostart(); }, 10000));
        QVERIFY2(readAll(entry).contains(QCoreApplication::applicationFilePath()),
                 qPrintable(readAll(entry)));

        program.shell().toggleAutostart();
        QVERIFY(!program.shell().autostart());
        settle(program);
    }

    // Started while the server is down, the program shows the error; once the server is
    // back, Retry loads the list.
    void startedWhileTheServerIsDownRetryShowsTheList() {
        QVERIFY(server->start());
        signInAsGuest();
        addTask({{"text", "Stretch"}, {"type", "once"}, {"targetCount", 1}});
        server->stop();

        Program program({settings(), nullptr, true, nullptr});
        QVERIFY(program.start());
        HomeScreen* home = program.shell().home();
        QVERIFY(QTest::qWaitFor([&] { return home->shownView() == "error"; }, 30000));

        QVERIFY(server->start());
        QPushButton* retry = nullptr;
        for (QPushButton* b : home->findChildren<QPushButton*>()) {
            if (b->text() == QLatin1String("Retry") && b->isVisible())
                retry = b;
        }
        QVERIFY(retry);
        QTest::mouseClick(retry, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return home->shownView() == "content"; }, 30000));
        const auto* list = program.state().tasks().holder().peek().valueOrNull();
        QVERIFY(list);
        QCOMPARE(list->size(), 1);
        QCOMPARE(list->front()->text, QStringLiteral("Stretch"));
        settle(program);
    }

    // A second start of the real binary hands over to this one and exits: the window hidden
    // in the tray comes back.
    void aSecondStartBringsTheHiddenWindowBack() {
        QVERIFY(server->start());
        signInAsGuest();
        SingleInstance instance(SingleInstance::defaultLockFile());
        QVERIFY(instance.claim());
        Program program({settings(), nullptr, true, &instance});
        QVERIFY(program.start());
        program.shell().close();
        QVERIFY(!program.shell().isVisible());

        QProcess second;
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(PLODWISE_BIN, {});
        QVERIFY(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(QTest::qWaitFor([&] { return program.shell().isVisible(); }, 5000));
        settle(program);
    }
};

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Plodwise"));
    QApplication::setQuitOnLastWindowClosed(false);
    TstProgram test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_program.moc"
