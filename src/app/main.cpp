// Start-up: one program per user; the rest is the program's own start-up sequence.
#include "program.h"

#include "platform/single_instance.h"

#include <QApplication>

using namespace plodwise;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Plodwise"));
    QApplication::setApplicationVersion(QStringLiteral(PLODWISE_VERSION));
    QApplication::setQuitOnLastWindowClosed(false); // closing hides to the tray

    SingleInstance instance(SingleInstance::defaultLockFile());
    if (!instance.claim())
        return instance.handOver() ? 0 : 1;

    Program program({DeploymentSettings::load(), nullptr, true, &instance});
    if (!program.start())
        return 1;
    return app.exec();
}
