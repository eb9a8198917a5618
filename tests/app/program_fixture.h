#pragma once

#include "api/auth_api.h"
#include "api/task_api.h"
#include "await.h"
#include "berlin.h"
#include "program.h"
#include "server_process.h"
#include "state/app_state.h"
#include "storage/local_store.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// What a program-level test starts from: empty home folders (as a new user has them), the real
// plodwise-server, and a guest account made on this machine the way an earlier run makes it.
class ProgramFixture {
public:
    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<ServerProcess> server;
    // The program's clock where a test moves it; it starts on Monday 2025-03-10, 14:03 in
    // Berlin (UTC+1), epoch 1741611780000.
    plodwise::ManualClock clock{QDate(2025, 3, 10), QTime(14, 3), berlin()};

    // Call from init(): fresh folders, the store's default locations read anew.
    void setUp() {
        home = std::make_unique<QTemporaryDir>();
        QVERIFY(home->isValid());
        for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
            const QString dir = home->filePath(QString::fromLatin1(var).toLower());
            QVERIFY(QDir().mkpath(dir));
            qputenv(var, dir.toLocal8Bit());
        }
        const QString runtime = home->filePath("runtime");
        QVERIFY(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
        qunsetenv("APPDATA");
        plodwise::LocalStore::configure({});
        server = std::make_unique<ServerProcess>();
        clock.setNowMs(1741611780000);
    }

    void tearDown() {
        server.reset();
        home.reset();
    }

    plodwise::DeploymentSettings settings() const {
        plodwise::DeploymentSettings s;
        s.apiBaseUrl = server->baseUrl();
        return s;
    }

    std::shared_ptr<plodwise::ApiClient> client() const {
        return std::make_shared<plodwise::ApiClient>(plodwise::LocalStore::open(), settings());
    }

    void signInAsGuest() const {
        const plodwise::AuthResult guest = testing::await(plodwise::AuthApi(client()).guest());
        testing::await(plodwise::LocalStore::open().setToken(guest.token));
    }

    plodwise::Task addTask(const QJsonObject& body) const {
        return testing::await(plodwise::TaskApi(client()).create(body));
    }

    QList<plodwise::Task> serverTasks() const {
        return testing::await(plodwise::TaskApi(client()).list());
    }

    // A one-off task whose reminder comes due in a moment.
    void addTaskDueSoon(const QString& text) const {
        addTask({{"text", text},
                 {"type", "once"},
                 {"targetCount", 1},
                 {"reminderAt", QDateTime::currentMSecsSinceEpoch() + 1500}});
    }

    // Start-up options on `clock`, with a reminder check so frequent that a moved clock is seen
    // at once (waits are on what the program does, never on the wall clock).
    plodwise::Program::Options onTheTestClock() const {
        plodwise::Program::Options options{settings(), nullptr, true, nullptr};
        options.clock = &clock;
        options.periods.reminderTick = std::chrono::milliseconds(20);
        // The test clock jumps behind the timers' backs: look again every 20 ms, as after a
        // computer's sleep.
        options.periods.reminderLongestWait = std::chrono::milliseconds(20);
        return options;
    }

    // Lets the program's background work end before it goes.
    static void settle(plodwise::Program& program) {
        testing::await(program.state().whenIdle(), 30000);
    }

    // Starts the real binary with `arguments` and waits for it to end; its exit code (-1 for a
    // crash or a hang).
    static int runBinary(const QStringList& arguments) {
        QProcess later;
        later.setProcessChannelMode(QProcess::ForwardedChannels);
        later.start(PLODWISE_BIN, arguments);
        if (!QTest::qWaitFor([&] { return later.state() == QProcess::NotRunning; }, 30000))
            return -1;
        return later.exitStatus() == QProcess::NormalExit ? later.exitCode() : -1;
    }
};

// main() of a test of the whole program: offscreen, named as the program, living on in the tray
// when its window closes.
#define PLODWISE_PROGRAM_TEST_MAIN(TestClass)                                                      \
    int main(int argc, char** argv) {                                                              \
        qputenv("QT_QPA_PLATFORM", "offscreen");                                                   \
        QApplication app(argc, argv);                                                              \
        QApplication::setApplicationName(QStringLiteral("Plodwise"));                              \
        QApplication::setQuitOnLastWindowClosed(false);                                            \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
