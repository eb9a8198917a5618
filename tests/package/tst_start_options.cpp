// The program's command line: what each argument asks, and --version and --help answered
// without a display, a home folder or a preferences file (the package build and a terminal
// on a server ask them so).
#include "start_options.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using plodwise::StartOptions;
using Action = StartOptions::Action;

Q_DECLARE_METATYPE(StartOptions::Action)

namespace {

// The real binary with nothing of a desktop around it; its exit code and output.
struct Run {
    int code = -1;
    QString out;
    QString err;
};

Run runBare(const QStringList& arguments, const QString& home) {
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), qEnvironmentVariable("ASAN_OPTIONS"));
    env.insert(QStringLiteral("UBSAN_OPTIONS"), qEnvironmentVariable("UBSAN_OPTIONS"));
    QProcess process;
    process.setProcessEnvironment(env); // no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM
    process.start(PLODWISE_BIN, arguments);
    Run run;
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.code = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace

class TstStartOptions : public QObject {
    Q_OBJECT

private slots:
    void readsWhatEachArgumentAsks_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Action>("action");
        QTest::addColumn<bool>("newTask");
        QTest::addColumn<QString>("error");
        QTest::newRow("nothing") << QStringList{} << Action::run << false << QString();
        QTest::newRow("new task") << QStringList{"--new-task"} << Action::run << true << QString();
        QTest::newRow("help") << QStringList{"--help"} << Action::help << false << QString();
        QTest::newRow("-h") << QStringList{"-h"} << Action::help << false << QString();
        QTest::newRow("version") << QStringList{"--version"} << Action::version << false
                                 << QString();
        QTest::newRow("-v") << QStringList{"-v"} << Action::version << false << QString();
        // --help wins over an unknown argument before it, so the usage is one call away.
        QTest::newRow("unknown then help")
            << QStringList{"--new-tsak", "--help"} << Action::help << false << QString();
        QTest::newRow("unknown") << QStringList{"--new-tsak"} << Action::error << false
                                 << QString("--new-tsak");
        QTest::newRow("first unknown named")
            << QStringList{"--new-task", "a", "b"} << Action::error << true << QString("a");
    }
    void readsWhatEachArgumentAsks() {
        QFETCH(QStringList, arguments);
        QFETCH(Action, action);
        QFETCH(bool, newTask);
        QFETCH(QString, error);
        const StartOptions options =
            plodwise::readStartOptions(QStringList{QStringLiteral("plodwise")} + arguments);
        QCOMPARE(options.action, action);
        QCOMPARE(options.newTask, newTask);
        QCOMPARE(options.error, error);
    }

    // No display: both answer, and nothing is written to the home folder.
    void versionAndHelpNeedNoDisplayNorHome() {
        QTemporaryDir dir;
        const QString home = dir.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(home));

        const Run version = runBare({QStringLiteral("--version")}, home);
        QCOMPARE(version.code, 0);
        QCOMPARE(version.out,
                 QStringLiteral("plodwise %1\n").arg(QStringLiteral(PLODWISE_VERSION)));

        const Run help = runBare({QStringLiteral("--help")}, home);
        QCOMPARE(help.code, 0);
        QVERIFY2(help.out.startsWith(QStringLiteral("Usage: plodwise")), qPrintable(help.out));
        QVERIFY2(help.out.contains(QStringLiteral("--new-task")), qPrintable(help.out));
        QCOMPARE(help.out, plodwise::startHelpText());
        QVERIFY2(help.err.isEmpty(), qPrintable(help.err));

        QVERIFY(QDir(home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }

    // An argument the program does not know ends it with a pointer to --help, before it
    // claims the one-per-user slot or touches the preferences.
    void anUnknownArgumentIsRefused() {
        QTemporaryDir dir;
        const QString home = dir.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(home));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(PLODWISE_BIN, {QStringLiteral("--new-tsak")});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 2);
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("--new-tsak")) &&
                     err.contains(QStringLiteral("--help")),
                 qPrintable(err));
        QVERIFY(!QFileInfo::exists(home + QStringLiteral("/config/Plodwise")));
    }
};

QTEST_GUILESS_MAIN(TstStartOptions)
#include "tst_start_options.moc"
