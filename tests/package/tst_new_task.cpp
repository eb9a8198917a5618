// The desktop entry's "New task" action (plodwise --new-task): handed to the running program,
// which opens the editor once the account is ready, never over a sign-in or a second time.
// The real binary makes the later start. Run under dbus-run-session.
#include "editor/task_editor.h"
#include "home/home_screen.h"
#include "i18n/i18n.h"
#include "platform/single_instance.h"
#include "program_fixture.h"
#include "shell/root_shell.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDBusConnection>
#include <QSignalSpy>
#include <QtTest>

using namespace plodwise;

namespace {

int openEditors(RootShell& shell) {
    int count = 0;
    for (TaskEditor* editor : shell.findChildren<TaskEditor*>())
        count += editor->isVisible() ? 1 : 0;
    return count;
}

bool signInOffered(RootShell& shell) {
    for (QAbstractButton* b : shell.findChildren<QAbstractButton*>())
        if (b->isVisible() && b->text() == I18n::t(QStringLiteral("auth.guestBtn")))
            return true;
    return false;
}

// Starts the real binary with `arguments` and waits for it to end; its exit code.
int runBinary(const QStringList& arguments) {
    QProcess later;
    later.setProcessChannelMode(QProcess::ForwardedChannels);
    later.start(PLODWISE_BIN, arguments);
    if (!QTest::qWaitFor([&] { return later.state() == QProcess::NotRunning; }, 30000))
        return -1;
    return later.exitStatus() == QProcess::NormalExit ? later.exitCode() : -1;
}

} // namespace

class TstNewTask : public QObject, ProgramFixture {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(),
                 "no session bus: run this test under dbus-run-session");
    }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // The running program hidden in the tray: the action brings it back with the editor open,
    // and asking again while the editor is open opens no second one.
    void theActionOpensTheEditorInTheRunningProgramOnce() {
        QVERIFY(server->start());
        signInAsGuest();
        SingleInstance instance(SingleInstance::defaultLockFile());
        QVERIFY(instance.claim());
        Program::Options options = onTheTestClock();
        options.instance = &instance;
        Program program(std::move(options));
        QVERIFY(program.start());
        QVERIFY(QTest::qWaitFor([&] { return program.shell().home()->shownView() == "content"; },
                                20000));
        program.shell().close();
        QVERIFY(!program.shell().isVisible());

        // The program's own handler runs before the spies note the request.
        QSignalSpy newTask(&instance, &SingleInstance::newTaskRequested);
        QSignalSpy activate(&instance, &SingleInstance::activationRequested);
        QCOMPARE(runBinary({QStringLiteral("--new-task")}), 0);
        QVERIFY(newTask.count() == 1 || newTask.wait(5000));
        QCOMPARE(activate.count(), 0);
        QVERIFY(QTest::qWaitFor([&] { return openEditors(program.shell()) == 1; }, 10000));
        QVERIFY(program.shell().isVisible());

        QCOMPARE(runBinary({QStringLiteral("--new-task")}), 0);
        QVERIFY(newTask.count() == 2 || newTask.wait(5000));
        QCOMPARE(openEditors(program.shell()), 1);
        settle(program);
    }

    // A plain later start only brings the window forward: no editor.
    void aPlainStartOpensNoEditor() {
        QVERIFY(server->start());
        signInAsGuest();
        SingleInstance instance(SingleInstance::defaultLockFile());
        QVERIFY(instance.claim());
        Program::Options options = onTheTestClock();
        options.instance = &instance;
        Program program(std::move(options));
        QVERIFY(program.start());
        QVERIFY(QTest::qWaitFor([&] { return program.shell().home()->shownView() == "content"; },
                                20000));
        program.shell().close();
        QSignalSpy activate(&instance, &SingleInstance::activationRequested);
        QCOMPARE(runBinary({}), 0);
        QVERIFY(activate.count() == 1 || activate.wait(5000));
        QVERIFY(QTest::qWaitFor([&] { return program.shell().isVisible(); }, 5000));
        QCOMPARE(openEditors(program.shell()), 0);
        settle(program);
    }

    // Asked at start, before anyone knows whether someone is signed in: the editor opens once
    // the account is ready.
    void askedAtStartTheEditorWaitsForTheAccount() {
        QVERIFY(server->start());
        signInAsGuest();
        Program::Options options = onTheTestClock();
        Program program(std::move(options));
        QVERIFY(program.start());
        program.openNewTask();
        QVERIFY(QTest::qWaitFor([&] { return openEditors(program.shell()) == 1; }, 20000));
        settle(program);
    }

    // A new user is asked to sign in first; the editor does not open over that.
    void aNewUserIsOfferedSignInInstead() {
        QVERIFY(server->start());
        Program program(onTheTestClock());
        QVERIFY(program.start());
        program.openNewTask();
        QVERIFY(QTest::qWaitFor([&] { return signInOffered(program.shell()); }, 20000));
        QCOMPARE(openEditors(program.shell()), 0);
        settle(program);
    }
};

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Plodwise"));
    QApplication::setQuitOnLastWindowClosed(false);
    TstNewTask test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_new_task.moc"
