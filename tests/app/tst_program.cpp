// The program started the way main starts it: the real start-up, the real plodwise-server, a
// real notification daemon on this test's private session bus, and the real binary for the
// second start. Run under dbus-run-session.
#include "editor/time_field.h"
#include "home/home_screen.h"
#include "home/section_list.h"
#include "home/task_row.h"
#include "i18n/i18n.h"
#include "platform/paths.h"
#include "platform/single_instance.h"
#include "program_fixture.h"
#include "reminders/bell.h"
#include "reminders/reminder_card.h"
#include "reminders/reminder_notifier.h"
#include "reminders/reminder_popover.h"
#include "shell/root_shell.h"
#include "state/app_state.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace plodwise;

namespace {

const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");

// Minutes on the test clock's day (ProgramFixture::clock starts at 14:03): 2025-03-10 in
// Berlin, UTC+1.
constexpr qint64 at1404 = 1741611840000;
constexpr qint64 at1405 = 1741611900000;
constexpr qint64 at1415 = 1741612500000;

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

    // `capabilities`: what the daemon says it can show, separated by spaces (empty: its
    // defaults, which have no actions).
    void startNotificationDaemon(const QString& capabilities = {}) {
        m_daemonLog = home->filePath("notifications.log");
        m_daemon.setProcessChannelMode(QProcess::ForwardedChannels);
        QStringList args{"-m", "dbusmock", "--session", "-t", "notification_daemon",
                         "-l", m_daemonLog};
        if (!capabilities.isEmpty())
            args << "-p"
                 << QString::fromUtf8(
                        QJsonDocument(QJsonObject{{"capabilities", capabilities}}).toJson());
        m_daemon.start(QStringLiteral("/usr/bin/python3"), args);
        QVERIFY2(m_daemon.waitForStarted(), "python3-dbusmock could not be started");
        QVERIFY2(QTest::qWaitFor(
                     [] {
                         return QDBusConnection::sessionBus().interface()->isServiceRegistered(
                             kNotifications);
                     },
                     20000),
                 "the notification daemon never appeared on the bus");
    }

    // The daemon tells the program that the user chose an action on notification `id`.
    static void invokeAction(uint id, const QString& key) {
        QDBusMessage emitSignal = QDBusMessage::createMethodCall(
            kNotifications, QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("EmitSignal"));
        emitSignal << kNotifications << QStringLiteral("ActionInvoked") << QStringLiteral("us")
                   << QVariant::fromValue(QVariantList{QVariant::fromValue(QDBusVariant(id)),
                                                       QVariant::fromValue(QDBusVariant(key))});
        const QDBusMessage reply = QDBusConnection::sessionBus().call(emitSignal);
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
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
        addTask({{"text", "Water the plants"},
                 {"type", "once"},
                 {"targetCount", 1},
                 {"reminderAt", at1404}});

        Program::Options options = onTheTestClock();
        options.ringDuration = std::chrono::milliseconds(100);
        Program program(std::move(options));
        QVERIFY(program.start());
        program.shell().close(); // closing hides to the tray
        QVERIFY(!program.shell().isVisible());
        clock.setNowMs(at1404);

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

    // With a server that shows actions, "Done" ticks the task on the server and "Snooze" puts
    // the next one's reminder ten minutes ahead, without the window.
    void notificationActionsActOnTheServer() {
        startNotificationDaemon(QStringLiteral("body actions"));
        QVERIFY(server->start());
        signInAsGuest();
        // A minute apart: each gets a notification of its own.
        const Task stretch = addTask(
            {{"text", "Stretch"}, {"type", "once"}, {"targetCount", 2}, {"reminderAt", at1404}});
        const Task read = addTask(
            {{"text", "Read"}, {"type", "once"}, {"targetCount", 1}, {"reminderAt", at1405}});

        Program program(onTheTestClock());
        QVERIFY(program.start());
        program.shell().close();

        const auto notified = [this](int count) {
            return QTest::qWaitFor(
                [&] { return readAll(m_daemonLog).count("Snooze 10 min") >= count; }, 30000);
        };
        clock.setNowMs(at1404);
        QVERIFY2(notified(1), qPrintable("no Notify with actions: " + readAll(m_daemonLog)));
        QVERIFY(readAll(m_daemonLog).contains("Stretch"));
        QVERIFY(!readAll(m_daemonLog).contains("Read"));
        invokeAction(1, "done");
        const auto serverTask = [this](qint64 id) {
            for (const Task& t : serverTasks())
                if (t->id == id)
                    return t;
            return Task();
        };
        QVERIFY(QTest::qWaitFor([&] { return serverTask(stretch->id)->checkedCount == 1; }, 30000));

        clock.setNowMs(at1405);
        QVERIFY2(notified(2), qPrintable("no second Notify: " + readAll(m_daemonLog)));
        invokeAction(2, "snooze");
        // Ten minutes after 14:05.
        QVERIFY(QTest::qWaitFor(
            [&] { return serverTask(read->id)->reminderAt == std::optional<qint64>(at1415); },
            30000));
        QCOMPARE(serverTask(read->id)->checkedCount, 0);

        // A click on the notification brings the hidden window back.
        invokeAction(2, "default");
        QVERIFY(QTest::qWaitFor([&] { return program.shell().isVisible(); }, 10000));
        settle(program);
    }

    // A reminder set from the bell's popover rings at its minute through the real start-up:
    // the shaking bell, the card and the system notification; tapping the bell ends the
    // ringing and clears the one-off reminder on the server.
    void aReminderSetFromThePopoverRingsOnTime() {
        startNotificationDaemon(QStringLiteral("body actions"));
        QVERIFY(server->start());
        signInAsGuest();
        const Task task = addTask(
            {{"text", "Stretch"}, {"type", "once"}, {"targetCount", 1}, {"dueDate", "2025-03-10"}});

        Program program(onTheTestClock());
        QVERIFY(program.start());
        SectionList* list = program.shell().home()->sections();
        const auto bell = [&]() -> Bell* {
            TaskRow* row = list->rowFor(task->id);
            return row ? row->bell() : nullptr;
        };
        QVERIFY(QTest::qWaitFor([&] { return bell() && bell()->isVisible(); }, 20000));
        bell()->click();
        auto* popover = program.shell().findChild<ReminderPopover*>();
        QVERIFY(popover);
        popover->timeField()->setValue(QStringLiteral("14:04"));
        popover->setButton()->click();
        const auto serverReminder = [&] {
            for (const Task& t : serverTasks())
                if (t->id == task->id)
                    return t->reminderAt;
            return std::optional<qint64>();
        };
        QVERIFY(QTest::qWaitFor([&] { return serverReminder() == std::optional<qint64>(at1404); },
                                10000));

        // Another window has the focus, so the desktop is told as well.
        QWidget elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        QVERIFY(QTest::qWaitFor([&] { return !program.shell().isActiveWindow(); }, 5000));

        // A second before its minute it does not ring; at its minute it does.
        QVERIFY(QTest::qWaitFor([&] { return !program.state().jobs().remindersHeld(); }, 20000));
        clock.setNowMs(at1404 - 1000);
        program.state().jobs().tick();
        QVERIFY(program.state().reminders().ringing().isEmpty());
        QVERIFY(!bell()->isShaking());
        clock.setNowMs(at1404);
        QVERIFY2(QTest::qWaitFor([&] { return bell() && bell()->isShaking(); }, 10000),
                 "the reminder never rang");
        QVERIFY(program.shell().findChild<ReminderCard*>());
        QVERIFY(QTest::qWaitFor([&] { return readAll(m_daemonLog).contains("Stretch"); }, 10000));

        bell()->click();
        QVERIFY(!bell()->isShaking());
        QVERIFY(program.state().reminders().ringing().isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return !serverReminder(); }, 10000));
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

        // The list would load by itself too, but only long after the click.
        PeriodicJobs::Periods periods;
        periods.reloadFirst = std::chrono::minutes(10);
        Program program({settings(), nullptr, true, nullptr, periods});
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

    // Started while the server is down, the program shows the error; once the server is
    // back, the list shows without anyone touching the window.
    void startedWhileTheServerIsDownTheListShowsOnceItIsBack() {
        QVERIFY(server->start());
        signInAsGuest();
        addTask({{"text", "Stretch"}, {"type", "once"}, {"targetCount", 1}});
        server->stop();

        PeriodicJobs::Periods periods;
        periods.reloadFirst = std::chrono::milliseconds(200);
        periods.reloadMax = std::chrono::seconds(2);
        Program program({settings(), nullptr, true, nullptr, periods});
        QVERIFY(program.start());
        HomeScreen* home = program.shell().home();
        QVERIFY(QTest::qWaitFor([&] { return home->shownView() == "error"; }, 30000));
        QVERIFY(program.state().jobs().reloadPending());

        QVERIFY(server->start());
        QVERIFY(QTest::qWaitFor([&] { return home->shownView() == "content"; }, 30000));
        const auto* list = program.state().tasks().holder().peek().valueOrNull();
        QVERIFY(list);
        QCOMPARE(list->size(), 1);
        QCOMPARE(list->front()->text, QStringLiteral("Stretch"));
        QVERIFY(!program.state().jobs().reloadPending());
        settle(program);
    }

    // Start-up does not wait for the notification service, but the reminders do: none can
    // ring before the notifier's set-up has ended.
    void remindersWaitUntilTheNotifierIsSetUp() {
        startNotificationDaemon();
        QVERIFY(server->start());
        signInAsGuest();
        // A daemon that cannot answer yet: start-up may spin the event loop, and a quick
        // answer would otherwise end the set-up before start() returns.
        QVERIFY(::kill(static_cast<pid_t>(m_daemon.processId()), SIGSTOP) == 0);
        Program program({settings(), nullptr, true, nullptr});
        QVERIFY(program.start());
        QVERIFY(!program.notifier().isReady());
        QVERIFY(program.state().jobs().remindersHeld());
        QSignalSpy released(&program.state().jobs(), &PeriodicJobs::remindersReleased);
        QVERIFY(::kill(static_cast<pid_t>(m_daemon.processId()), SIGCONT) == 0);
        QVERIFY(released.wait(20000));
        QVERIFY(program.notifier().isReady());
        settle(program);
    }

    // After a start as main makes it (the instance lock first, which makes the folder), the
    // folder of the preferences, where a token lives when no keyring takes it, is the user's
    // alone.
    void theFolderOfThePreferencesIsTheUsersAlone() {
        QVERIFY(server->start());
        SingleInstance instance(SingleInstance::defaultLockFile());
        QVERIFY(instance.claim());
        Program program({settings(), nullptr, false, &instance});
        QVERIFY(program.start());
        const QString folder = QFileInfo(defaultStorePaths().prefsFile).absolutePath();
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(QFileInfo(folder).permissions() & others, QFileDevice::Permissions());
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

        QCOMPARE(runBinary({}), 0);
        QVERIFY(QTest::qWaitFor([&] { return program.shell().isVisible(); }, 5000));
        settle(program);
    }
};

PLODWISE_PROGRAM_TEST_MAIN(TstProgram)

#include "tst_program.moc"
