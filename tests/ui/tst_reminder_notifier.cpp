// The reminder notifier: the chime with its fallback, and toasts through the freedesktop
// notification service on a private bus, or the tray when no service answers.
#include "await.h"
#include "i18n/i18n.h"
#include "reminders/chime_player.h"
#include "reminders/reminder_notifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusError>
#include <QProcess>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtTest>

using plodwise::ReminderAction;
using plodwise::ReminderNotifier;
using Route = plodwise::ReminderNotifier::ToastRoute;

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// Collects the debug lines written while it lives.
class LogCapture {
public:
    LogCapture() {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    const QStringList& lines() const { return s_lines; }
    QStringList startingWith(const QString& prefix) const {
        QStringList out;
        for (const QString& line : s_lines)
            if (line.startsWith(prefix))
                out.append(line);
        return out;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtDebugMsg)
            s_lines.append(text);
    }
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

// Records what was asked of it; fails every play when told a reason.
class FakePlayer : public plodwise::ChimePlayer {
public:
    QStringList calls;
    QString failure;
    void stop() override { calls.append("stop"); }
    void play() override {
        calls.append("play");
        if (!failure.isEmpty())
            emit failed(failure);
    }
};

struct NotifyCall {
    QString appName;
    uint replacesId;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int timeout;
};

// A stand-in for the desktop's notification server.
class FakeNotifications : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    int serverInfoCalls = 0;
    QList<NotifyCall> notifies;
    QString notifyFailure;
    QStringList capabilities{"body"};

signals:
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);

public slots:
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
        ++serverInfoCalls;
        vendor = "Plodwise tests";
        version = "1";
        specVersion = "1.2";
        return "fake";
    }
    QStringList GetCapabilities() { return capabilities; }
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int timeout) {
        if (!notifyFailure.isEmpty()) {
            sendErrorReply(QDBusError::Failed, notifyFailure);
            return 0;
        }
        notifies.append({appName, replacesId, appIcon, summary, body, actions, hints, timeout});
        return uint(notifies.size());
    }
};

} // namespace

class TstReminderNotifier : public QObject {
    Q_OBJECT

    QProcess m_daemon;
    QString m_address;
    QTemporaryDir m_cache;
    int m_connections = 0;
    QStringList m_names;

    QDBusConnection connect(const QString& address) {
        const QString name = QStringLiteral("conn-%1").arg(++m_connections);
        m_names.append(name);
        return QDBusConnection::connectToBus(address, name);
    }

    // Puts a fake service on the private bus, on a connection of its own.
    void serve(FakeNotifications& fake) {
        QDBusConnection bus = connect(m_address);
        QVERIFY(bus.registerObject(
            kPath, &fake, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        QVERIFY(bus.registerService(kService));
    }

    std::unique_ptr<ReminderNotifier> makeNotifier(FakePlayer** player = nullptr,
                                                   const QString& address = {}) {
        auto fake = std::make_unique<FakePlayer>();
        if (player)
            *player = fake.get();
        return std::make_unique<ReminderNotifier>(connect(address.isEmpty() ? m_address : address),
                                                  std::move(fake));
    }

private slots:
    void initTestCase() {
        plodwise::I18n::load(QStringLiteral("en"));
        QVERIFY(m_cache.isValid());
        qputenv("XDG_CACHE_HOME", m_cache.path().toLocal8Bit());
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        // A machine without the bus skips them, visibly (under CI the test runner fails a skip).
        if (daemon.isEmpty())
            QSKIP("dbus-daemon is not installed");
        m_daemon.start(daemon, {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        QVERIFY(m_daemon.waitForStarted());
        while (!m_daemon.canReadLine())
            QVERIFY2(m_daemon.waitForReadyRead(5000), "dbus-daemon printed no address");
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        QVERIFY(!m_address.isEmpty());
    }

    void cleanup() {
        for (const QString& name : std::as_const(m_names))
            QDBusConnection::disconnectFromBus(name);
        m_names.clear();
    }

    void cleanupTestCase() {
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            m_daemon.waitForFinished(5000);
        }
    }

    // Each chime cuts off the one before it; a sound that cannot play becomes the alert.
    void chimeRestartsThePlayerAndFallsBackToTheAlert() {
        LogCapture log;
        FakePlayer* player = nullptr;
        auto notifier = makeNotifier(&player);
        notifier->chime();
        notifier->chime();
        QCOMPARE(player->calls, (QStringList{"stop", "play", "stop", "play"}));
        QVERIFY(log.startingWith("chime playback failed").isEmpty());

        player->failure = "no audio output device";
        notifier->chime();
        QCOMPARE(log.startingWith("chime playback failed"),
                 QStringList{"chime playback failed, falling back to system alert: "
                             "no audio output device"});
    }

    // The real player reports a missing sound instead of staying silent.
    void soundEffectPlayerReportsAMissingAsset() {
        plodwise::SoundEffectPlayer player(QUrl("qrc:/assets/no_such_chime.wav"));
        QSignalSpy failed(&player, &plodwise::ChimePlayer::failed);
        player.stop();
        player.play();
        QCOMPARE(failed.size(), 1);
        QVERIFY2(failed[0][0].toString().contains("qrc:/assets/no_such_chime.wav"),
                 qPrintable(failed[0][0].toString()));
    }

    // The sound output lives in a module loaded on the first chime; a missing module is
    // reported like any other fault, and the real one is found and used.
    void soundEffectPlayerLoadsItsModuleOnFirstPlay() {
        {
            plodwise::SoundEffectPlayer::setModuleFolders({});
            plodwise::SoundEffectPlayer player(QUrl("qrc:/assets/reminder_chime.wav"));
            QSignalSpy failed(&player, &plodwise::ChimePlayer::failed);
            player.play();
            QCOMPARE(failed.size(), 1);
            QVERIFY2(failed[0][0].toString().startsWith("cannot load the sound module"),
                     qPrintable(failed[0][0].toString()));
        }
        plodwise::SoundEffectPlayer::setModuleFolders({PLODWISE_CHIME_MODULE_DIR});
        plodwise::SoundEffectPlayer player(QUrl("qrc:/assets/reminder_chime.wav"));
        QSignalSpy failed(&player, &plodwise::ChimePlayer::failed);
        player.play();
        // Without a sound card the module itself says so; it must have been loaded to say it.
        QCOMPARE(player.findChildren<QObject*>().size(), 1);
        for (const QList<QVariant>& f : failed)
            QVERIFY2(!f[0].toString().contains("module"), qPrintable(f[0].toString()));
        player.stop();
    }

    void initTwiceContactsTheServiceOnce() {
        FakeNotifications fake;
        serve(fake);
        auto notifier = makeNotifier();
        testing::await(notifier->init());
        QVERIFY(notifier->isReady());
        testing::await(notifier->init());
        QCOMPARE(fake.serverInfoCalls, 1);
    }

    // The toast carries the program's name and icon and the title and body unchanged.
    void toastReachesTheService() {
        LogCapture log;
        FakeNotifications fake;
        serve(fake);
        auto notifier = makeNotifier();
        const QString title = QStringLiteral("Water the plants & feed the cat");
        const QString body = QStringLiteral("<b>09:30</b> — 水やり");
        QCOMPARE(testing::await(notifier->deliverToast(title, body)), Route::Service);

        QCOMPARE(fake.notifies.size(), 1);
        const NotifyCall& call = fake.notifies[0];
        QCOMPARE(call.appName, QStringLiteral("Plodwise"));
        QCOMPARE(call.replacesId, 0u);
        QCOMPARE(call.summary, title);
        QCOMPARE(call.body, body);
        QVERIFY(call.actions.isEmpty());
        QCOMPARE(call.timeout, -1);
        const QUrl icon(call.appIcon);
        QVERIFY2(icon.isLocalFile(), qPrintable(call.appIcon));
        QVERIFY(icon.toLocalFile().startsWith(m_cache.path()));
        QVERIFY(!QImage(icon.toLocalFile()).isNull());

        QCOMPARE(log.startingWith("REMINDER toast: "),
                 QStringList{QStringLiteral("REMINDER toast: ") + title +
                             QStringLiteral(" \u2014 ") + body});
    }

    // The fire-and-forget form used by the reminder scheduler shows the same toast.
    void showToastThroughTheNotifierInterface() {
        FakeNotifications fake;
        serve(fake);
        auto notifier = makeNotifier();
        plodwise::Notifier& asInterface = *notifier;
        asInterface.showToast("Stretch", "2 reminders due", {4});
        // Replies arrive in order, so the first toast has finished once the second has.
        QCOMPARE(testing::await(notifier->deliverToast("Walk", "now")), Route::Service);
        QCOMPARE(fake.notifies.size(), 2);
        QCOMPARE(fake.notifies[0].summary, QStringLiteral("Stretch"));
        QCOMPARE(fake.notifies[0].body, QStringLiteral("2 reminders due"));
    }

    // Actions only where the server shows them: "Done" and "Snooze" when there are tasks to act
    // on, and a click on the notification in any case.
    void actionsOnlyWhereTheServiceShowsThem() {
        FakeNotifications fake;
        serve(fake);
        auto plain = makeNotifier();
        QCOMPARE(testing::await(plain->deliverToast("Walk", "now", {4})), Route::Service);
        QVERIFY(!plain->offersActions());
        QCOMPARE(fake.notifies.back().actions, QStringList());

        fake.capabilities = {"body", "actions"};
        auto acting = makeNotifier();
        QCOMPARE(testing::await(acting->deliverToast("Walk", "now", {4})), Route::Service);
        QVERIFY(acting->offersActions());
        QCOMPARE(fake.notifies.back().actions,
                 (QStringList{"default", "Walk", "done", "Done", "snooze", "Snooze 10 min"}));
        QCOMPARE(testing::await(acting->deliverToast("Walk", "now")), Route::Service);
        QCOMPARE(fake.notifies.back().actions, (QStringList{"default", "Walk"}));
    }

    // An action on one of our notifications reaches the state with its tasks; other programs'
    // notifications and closed ones are not ours to act on.
    void invokedActionsReachTheirTasks() {
        FakeNotifications fake;
        fake.capabilities = {"actions"};
        serve(fake);
        auto notifier = makeNotifier();
        QList<QPair<ReminderAction, QList<qint64>>> chosen;
        notifier->setActionHandler([&chosen](ReminderAction a, const QList<qint64>& ids) {
            chosen.append({a, ids});
        });
        int opened = 0;
        notifier->setOpenHandler([&opened] { ++opened; });
        QCOMPARE(testing::await(notifier->deliverToast("Walk", "now", {4, 9})), Route::Service);
        const uint id = uint(fake.notifies.size());

        emit fake.ActionInvoked(id, "snooze");
        QVERIFY(QTest::qWaitFor([&] { return chosen.size() == 1; }));
        QCOMPARE(chosen[0].first, ReminderAction::snooze);
        QCOMPARE(chosen[0].second, (QList<qint64>{4, 9}));
        emit fake.ActionInvoked(id + 7, "done"); // not ours
        emit fake.ActionInvoked(id, "default");
        QVERIFY(QTest::qWaitFor([&] { return opened == 1; }));
        emit fake.ActionInvoked(id, "done");
        QVERIFY(QTest::qWaitFor([&] { return chosen.size() == 2; }));
        QCOMPARE(chosen[1].first, ReminderAction::done);

        emit fake.NotificationClosed(id, 2);
        emit fake.ActionInvoked(id, "done");
        emit fake.ActionInvoked(id, "default");
        // The signals arrive in order: once a later "default" of a live notification has come
        // through, the ones before it have been handled.
        QCOMPARE(testing::await(notifier->deliverToast("Run", "now", {5})), Route::Service);
        emit fake.ActionInvoked(uint(fake.notifies.size()), "default");
        QVERIFY(QTest::qWaitFor([&] { return opened == 2; }));
        QCOMPARE(chosen.size(), 2);
    }

    // A setup that failed at start-up is tried again by the next toast.
    void failedSetupIsRetriedByTheNextToast() {
        LogCapture log;
        auto notifier = makeNotifier();
        testing::await(notifier->init());
        QVERIFY(!notifier->isReady());
        const QStringList failures = log.startingWith("localNotifier setup failed: ");
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures[0].contains("ServiceUnknown"), qPrintable(failures[0]));

        FakeNotifications fake;
        serve(fake);
        QCOMPARE(testing::await(notifier->deliverToast("Call mum", "18:00")), Route::Service);
        QVERIFY(notifier->isReady());
        QCOMPARE(fake.serverInfoCalls, 1);
        QCOMPARE(fake.notifies.size(), 1);
    }

    void withoutAServiceTheTrayShowsTheToast_data() {
        QTest::addColumn<bool>("busReachable");
        QTest::addColumn<bool>("withTray");
        QTest::addColumn<Route>("route");
        QTest::newRow("no service, tray") << true << true << Route::Tray;
        QTest::newRow("no service, no tray") << true << false << Route::Dropped;
        QTest::newRow("no bus at all, tray") << false << true << Route::Tray;
    }
    void withoutAServiceTheTrayShowsTheToast() {
        QFETCH(bool, busReachable);
        QFETCH(bool, withTray);
        QFETCH(Route, route);
        LogCapture log;
        auto notifier = makeNotifier(
            nullptr, busReachable ? m_address : QStringLiteral("unix:path=/nonexistent/bus"));
        QSystemTrayIcon tray;
        if (withTray)
            notifier->setTrayFallback(&tray);
        QCOMPARE(testing::await(notifier->deliverToast("Read", "20 pages")), route);
        QCOMPARE(log.startingWith("REMINDER toast: "),
                 QStringList{QStringLiteral("REMINDER toast: Read \u2014 20 pages")});
        QCOMPARE(log.startingWith("localNotifier setup failed: ").size(), 1);
    }

    // A tray icon that has gone away is not used.
    void aDeletedTrayIsForgotten() {
        auto notifier = makeNotifier();
        auto tray = std::make_unique<QSystemTrayIcon>();
        notifier->setTrayFallback(tray.get());
        tray.reset();
        QCOMPARE(testing::await(notifier->deliverToast("Read", "20 pages")), Route::Dropped);
    }

    void aRefusedNotificationIsLogged() {
        LogCapture log;
        FakeNotifications fake;
        fake.notifyFailure = "display is asleep";
        serve(fake);
        auto notifier = makeNotifier();
        QSystemTrayIcon tray;
        notifier->setTrayFallback(&tray);
        QCOMPARE(testing::await(notifier->deliverToast("Pay rent", "today")), Route::Dropped);
        const QStringList failures = log.startingWith("notification show failed: ");
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures[0].contains("display is asleep"), qPrintable(failures[0]));
        QVERIFY(notifier->isReady()); // the service is there, it only said no this time
    }

    // The service leaves after the setup: the tray takes over and the next toast sets up anew.
    void aServiceThatLeftHandsOverToTheTray() {
        LogCapture log;
        FakeNotifications fake;
        serve(fake);
        auto notifier = makeNotifier();
        QSystemTrayIcon tray;
        notifier->setTrayFallback(&tray);
        testing::await(notifier->init());
        QVERIFY(notifier->isReady());

        QDBusConnection(m_names.first()).unregisterService(kService);
        QCOMPARE(testing::await(notifier->deliverToast("Gym", "7 pm")), Route::Tray);
        QCOMPARE(log.startingWith("notification show failed: ").size(), 1);
        QVERIFY(!notifier->isReady());

        QVERIFY(QDBusConnection(m_names.first()).registerService(kService));
        QCOMPARE(testing::await(notifier->deliverToast("Gym", "7 pm")), Route::Service);
        QCOMPARE(fake.serverInfoCalls, 2);
    }
};

QTEST_MAIN(TstReminderNotifier)
#include "tst_reminder_notifier.moc"
