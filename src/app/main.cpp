// Start-up: one program per user; the rest is the program's own start-up sequence.
#include "program.h"
#include "start_options.h"

#include "platform/single_instance.h"

#include <QApplication>
#include <cstdio>

using namespace plodwise;

int main(int argc, char** argv) {
    // Answered before a display or the preferences are touched: a terminal without a desktop,
    // or the build that makes the manual page, asks these.
    QStringList rawArguments;
    for (int i = 0; i < argc; ++i)
        rawArguments << QString::fromLocal8Bit(argv[i]);
    const StartOptions early = readStartOptions(rawArguments);
    if (early.action == StartOptions::Action::help) {
        std::fputs(qPrintable(startHelpText()), stdout);
        return 0;
    }
    if (early.action == StartOptions::Action::version) {
        std::fputs(qPrintable(startVersionText(QStringLiteral(PLODWISE_VERSION))), stdout);
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Plodwise"));
    QApplication::setApplicationVersion(QStringLiteral(PLODWISE_VERSION));
    QApplication::setQuitOnLastWindowClosed(false); // closing hides to the tray
    // Ties the window to the installed desktop entry (its icon and actions under Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral("net.plodwise.plodwise"));

    // Qt has taken its own options out by now; what is left must be ours.
    const StartOptions options = readStartOptions(QApplication::arguments());
    if (options.action == StartOptions::Action::error) {
        std::fprintf(stderr, "plodwise: unknown argument %s (see plodwise --help)\n",
                     qPrintable(options.error));
        return 2;
    }

    SingleInstance instance(SingleInstance::defaultLockFile());
    if (!instance.claim())
        return instance.handOver(options.newTask ? SingleInstance::Request::newTask
                                                 : SingleInstance::Request::activate)
                   ? 0
                   : 1;

    Program::Options startOptions;
    startOptions.settings = DeploymentSettings::load();
    startOptions.instance = &instance;
    Program program(std::move(startOptions));
    if (!program.start())
        return 1;
    if (options.newTask)
        program.openNewTask();
    return app.exec();
}
