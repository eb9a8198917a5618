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

} // namespace

class TstNewTask : public QObject, ProgramFixture {
    Q_OBJECT

    // The running copy: a guest with the list shown, then hidden in the tray. None when it did
    // not get there (the test has failed then).
    std::unique_ptr<Program> startHiddenCopy(SingleInstance& instance) {
        if (!server->start() || !instance.claim()) {
            QTest::qFail("the server or the instance lock did not start", __FILE__, __LINE__);
            return nullptr;
        }
        signInAsGuest();
        Program::Options options = onTheTestClock();
        options.instance = &instance;
        auto program = std::make_unique<Program>(std::move(options));
        if (!program->start() ||
            !QTest::qWaitFor([&] { return program->shell().home()->shownView() == "content"; },
                             20000)) {
            QTest::qFail("the running copy did not show its list", __FILE__, __LINE__);
            return nullptr;
        }
        program->shell().close();
        return program;
    }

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
        SingleInstance instance(SingleInstance::defaultLockFile());
        std::unique_ptr<Program> running = startHiddenCopy(instance);
        if (!running)
            return;
        Program& program = *running;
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
        SingleInstance instance(SingleInstance::defaultLockFile());
        std::unique_ptr<Program> running = startHiddenCopy(instance);
        if (!running)
            return;
        Program& program = *running;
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

PLODWISE_PROGRAM_TEST_MAIN(TstNewTask)

#include "tst_new_task.moc"
