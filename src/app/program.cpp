#include "program.h"

#include "api/api_client.h"
#include "editor/task_editor.h"
#include "home/home_screen.h"
#include "home/quick_add_window.h"
#include "i18n/i18n.h"
#include "kit/overlay_host.h"
#include "kit/window_front.h"
#include "platform/global_shortcut.h"
#include "platform/single_instance.h"
#include "platform/uninstall_entry.h"
#include "reminders/reminder_notifier.h"
#include "shell/root_shell.h"
#include "shell/shell_menu.h"
#include "state/app_state.h"
#include "state/fire_and_forget.h"
#include "storage/local_store.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QCursor>
#include <QDebug>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <cstdio>

namespace plodwise {
namespace {

// How long reminders wait for the notification service to be set up. Longer than one call of
// the set-up may take, so a service that is merely slow is waited for, and short enough that
// one that hangs delays a reminder due at start by seconds only.
constexpr std::chrono::milliseconds kNotifierSetUpBound = std::chrono::seconds(5);

// Centred on the screen that holds the pointer (the primary one when none does).
QRect centredGeometry(QSize size) {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    QRect r(QPoint(0, 0), size);
    if (screen)
        r.moveCenter(screen->availableGeometry().center());
    return r;
}

} // namespace

Program::Program(Options options)
    : m_options(std::move(options)) {}

Program::~Program() {
    // The windows go before the state they show, the state before the notifier it rings.
    delete m_quickAdd.data();
    m_shell.reset();
    m_state.reset();
}

bool Program::start() {
    m_notifier = std::make_unique<ReminderNotifier>();
    // Started first and awaited without blocking: the window and the list go on meanwhile, and
    // no reminder rings before the set-up has ended (the jobs are held below).
    QCoro::Task<void> notifierSetUp = m_notifier->init();

    try {
        LocalStore store = LocalStore::open();
        I18n::load(I18n::resolveInitial(store.locale(), QLocale::system()));
    } catch (const std::exception& e) {
        qDebug() << "start-up failed while opening the local store:" << e.what();
        return false;
    }

    const QString version = QApplication::applicationVersion();
    NoUninstallEntry uninstallEntry;
    syncUninstallVersion(version, uninstallEntry);

    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        applyDarkTheme(*app);

    AppState::Config config;
    config.settings = m_options.settings;
    config.notifier = m_notifier.get();
    config.periods = m_options.periods;
    if (m_options.clock)
        config.clock = m_options.clock;
    if (m_options.ringDuration)
        config.ringDuration = *m_options.ringDuration;
    config.globalShortcut = makeSystemGlobalShortcut();
    m_state = std::make_unique<AppState>(config);
    m_state->jobs().holdRemindersUntil(std::move(notifierSetUp), kNotifierSetUpBound);
    sendFirstRequests();

    std::unique_ptr<LaunchAtLogin> launch = std::move(m_options.launchAtLogin);
    if (!launch)
        launch = std::make_unique<XdgLaunchAtLogin>(QApplication::applicationName(),
                                                    QApplication::applicationFilePath());
    m_shell = std::make_unique<RootShell>(*m_state, std::move(launch));
    m_notifier->setTrayFallback(m_shell->tray());
    m_notifier->setOpenHandler([this] { bringToFront(); });
    // A window hidden in the tray or minimised is not in front, whatever focus it last had.
    m_state->setWindowFocusQuery([shell = QPointer<RootShell>(m_shell.get())] {
        return shell && shell->isVisible() && !shell->isMinimized() && shell->isActiveWindow();
    });
    if (m_options.instance) {
        QObject::connect(m_options.instance, &SingleInstance::activationRequested, m_shell.get(),
                         [this] { bringToFront(); });
        QObject::connect(m_options.instance, &SingleInstance::newTaskRequested, m_shell.get(),
                         [this] { openNewTask(); });
    }

    QuickAddShortcutController& quickAdd = m_state->quickAddShortcut();
    offerQuickAddShortcut(m_shell.get(), &quickAdd);
    offerTaskTransfer(m_shell.get(), m_state.get());
    QObject::connect(&quickAdd, &QuickAddShortcutController::activated, m_shell.get(),
                     [this] { openQuickAdd(); });
    fireAndForget(quickAdd.applyAtStart(), "taking the quick-add key at start");

    if (qEnvironmentVariableIsSet("PLODWISE_REPORT_FIRST_FRAME"))
        reportListShown();

    m_shell->setWindowState(Qt::WindowNoState);
    m_shell->setGeometry(centredGeometry(QSize(1120, 820)));
    m_shell->setMinimumSize(800, 700);
    if (m_options.showWindow) {
        m_shell->show();
        m_shell->activateWindow();
    }
    return true;
}

void Program::bringToFront() {
    bringWindowToFront(m_shell.get());
}

void Program::openNewTask() {
    bringToFront();
    const AsyncValue<AuthGate>& gate = m_state->gate().value();
    if (!gate.hasData()) {
        // Still finding out whether someone is signed in: ask again once that is known.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(&m_state->gate(), &HolderSignals::changed, m_shell.get(),
                                       [this, connection] {
                                           if (!m_state->gate().peek().hasData())
                                               return;
                                           QObject::disconnect(*connection);
                                           openNewTask();
                                       });
        return;
    }
    if (*gate.valueOrNull() != AuthGate::ready)
        return; // the sign-in dialog comes first
    const OverlayHost* host = OverlayHost::find(m_shell.get());
    if (host && host->hasModalLayer())
        return;
    showTaskEditor(m_shell.get(), *m_state);
}

void Program::openQuickAdd() {
    const AsyncValue<AuthGate>& gate = m_state->gate().value();
    if (!gate.hasData() || *gate.valueOrNull() != AuthGate::ready) {
        bringToFront();
        return;
    }
    if (!m_quickAdd) {
        m_quickAdd = new QuickAddWindow(*m_state);
        m_quickAdd->setFocusTaker(
            [this](WId window) { m_state->quickAddShortcut().focusWindow(quint64(window)); });
    }
    m_quickAdd->present();
}

// The list's requests go out before the window is built, so the server answers while it is
// made and the first frame can show the list. Their builds hop through the event loop (one
// turn per step from the gate to the request), so a few turns are run here, no more.
void Program::sendFirstRequests() {
    m_state->tasks().holder().value();
    for (int turn = 0; turn < 8 && ApiClient::inFlight() < 2; ++turn)
        QCoreApplication::sendPostedEvents();
}

// For the start-up benchmark: one line once the first list has been painted.
void Program::reportListShown() {
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(
        &m_state->tasks().holder(), &HolderSignals::changed, m_shell.get(), [this, connection] {
            const auto* list = m_state->tasks().holder().peek().valueOrNull();
            if (!list)
                return;
            const qsizetype count = list->size();
            QObject::disconnect(*connection);
            QTimer::singleShot(0, m_shell.get(), [this, count] {
                m_shell->repaint();
                std::printf("list-shown %s %lld\n", qPrintable(m_shell->home()->shownView()),
                            static_cast<long long>(count));
                std::fflush(stdout);
            });
        });
}

} // namespace plodwise
