// Start-up: one program per user; the rest is the program's own start-up sequence.
#include "command_line_transfer.h"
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

    // Commands: no window, no tray and no claim on the one-program slot, so they also run
    // beside the open program.
    if (early.action == StartOptions::Action::exportTasks ||
        early.action == StartOptions::Action::importTasks) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Plodwise"));
        QCoreApplication::setApplicationVersion(QStringLiteral(PLODWISE_VERSION));
        return runTransferCommand(early, DeploymentSettings::load());
    }
    if (early.action == StartOptions::Action::error && !early.errorReason.isEmpty()) {
        std::fprintf(stderr, "plodwise: %s %s (see plodwise --help)\n", qPrintable(early.error),
                     qPrintable(early.errorReason));
        return 2;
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
