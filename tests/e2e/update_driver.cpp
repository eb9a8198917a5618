// The program as installed for the end-to-end update test: the real start-up, plus a driver
// that plays the user. Started with --drive-update it opens "Check for Updates" from the shell
// menu and presses "Download & Install"; every start appends "started <version> <pid>" to the
// file named by PLODWISE_E2E_REPORT, and a start without the option ends right after that.
#include "kit/overlay_host.h"
#include "platform/single_instance.h"
#include "program.h"
#include "shell/root_shell.h"
#include "shell/shell_menu.h"
#include "shell/title_bar.h"
#include "updater/update_dialog.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

using namespace plodwise;

namespace {

void report(const QString& line) {
    QFile file(qEnvironmentVariable("PLODWISE_E2E_REPORT"));
    if (file.open(QIODevice::Append))
        file.write(line.toUtf8() + '\n');
}

template<typename T>
T* findIn(QWidget* root, const QString& text) {
    for (T* widget : root->findChildren<T*>()) {
        if (widget->text() == text && widget->isVisible())
            return widget;
    }
    return nullptr;
}

// Runs `step` once `ready` holds, checking as the event loop turns.
void when(std::function<bool()> ready, std::function<void()> step) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, ready, step] {
        if (!ready())
            return;
        timer->deleteLater();
        timer->stop();
        step();
    });
    timer->start(20);
}

void finish(const QString& line, int code) {
    report(line);
    QCoreApplication::exit(code);
}

void drive(RootShell& shell) {
    shell.titleBar()->menuButton()->click();
    when([&shell] { return findIn<QAbstractButton>(&shell, "Check for Updates") != nullptr; },
         [&shell] {
             findIn<QAbstractButton>(&shell, "Check for Updates")->click();
             UpdateDialog* dialog = nullptr;
             for (const LayerHandle& layer : OverlayHost::of(&shell)->layers()) {
                 if (auto* d = qobject_cast<UpdateDialog*>(layer.content()))
                     dialog = d;
             }
             if (!dialog)
                 return finish("no update dialog", 6);
             const auto onPhase = [dialog](UpdatePhase phase) {
                 if (phase == UpdatePhase::available)
                     findIn<QAbstractButton>(dialog, "Download & Install")->click();
                 else if (phase == UpdatePhase::upToDate)
                     finish("up to date", 4);
                 else if (phase == UpdatePhase::error)
                     finish("failed " + dialog->error(), 3);
             };
             QObject::connect(dialog, &UpdateDialog::phaseChanged, dialog, onPhase);
             if (dialog->phase() != UpdatePhase::checking)
                 onPhase(dialog->phase());
         });
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Plodwise"));
    QApplication::setApplicationVersion(QStringLiteral(PLODWISE_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstance instance(SingleInstance::defaultLockFile());
    if (!instance.claim()) {
        report("another instance runs");
        return 7;
    }
    Program program({DeploymentSettings::load(), nullptr, true, &instance});
    if (!program.start())
        return 1;
    report(QStringLiteral("started %1 %2")
               .arg(QApplication::applicationVersion())
               .arg(QCoreApplication::applicationPid()));
    if (QCoreApplication::arguments().contains(QStringLiteral("--drive-update"))) {
        QTimer::singleShot(0, &program.shell(), [&program] { drive(program.shell()); });
        // A flow that never ends is a failure, not a hang.
        QTimer::singleShot(90000, &app, [] { finish("timed out", 5); });
    } else {
        QTimer::singleShot(0, &app, [] { QCoreApplication::exit(0); });
    }
    const int code = app.exec();
    return code;
}
