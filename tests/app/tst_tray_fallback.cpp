// Without a notification server on the desktop, a reminder goes to the tray icon's balloon:
// the program's real start-up, on an X display (xvfb-run) with an old-style tray host and a
// private session bus on which nothing answers notifications.
#include "program_fixture.h"
#include "shell/root_shell.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QLabel>
#include <QSystemTrayIcon>

using namespace plodwise;

namespace {

// The balloon Qt draws for a tray icon that has no notification server to speak to.
QWidget* visibleBalloon() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && QLatin1String(w->metaObject()->className()) == "QBalloonTip")
            return w;
    }
    return nullptr;
}

} // namespace

class TstTrayFallback : public QObject, ProgramFixture {
    Q_OBJECT

    QProcess m_trayHost;

private slots:
    void initTestCase() {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QStringLiteral("org.freedesktop.Notifications")));
        QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "run under xvfb-run");
        m_trayHost.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_trayHost.start(QStringLiteral("trayer"), {"--SetDockType", "true"});
        QVERIFY2(m_trayHost.waitForStarted(), "trayer could not be started");
        QVERIFY2(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 20000),
                 "no tray host on the display");
    }

    void cleanupTestCase() {
        m_trayHost.terminate();
        m_trayHost.waitForFinished(5000);
    }

    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void aReminderWithoutANotificationServerShowsOnTheTray() {
        QVERIFY(server->start());
        signInAsGuest();
        addTaskDueSoon("Feed the cat");

        Program program({settings(), nullptr, true, nullptr});
        QVERIFY(program.start());
        QVERIFY(program.shell().tray());
        program.shell().close();

        QVERIFY(QTest::qWaitFor([] { return visibleBalloon() != nullptr; }, 30000));
        QStringList texts;
        for (const QLabel* label : visibleBalloon()->findChildren<QLabel*>())
            texts.append(label->text());
        QVERIFY2(texts.join('\n').contains("Feed the cat"), qPrintable(texts.join(" | ")));
        settle(program);
    }
};

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Plodwise"));
    QApplication::setQuitOnLastWindowClosed(false);
    TstTrayFallback test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tray_fallback.moc"
