// Test helper: the program started again with the server back. It opens the preferences file
// given, signs in with the account stored there (making a guest account the first time),
// replays the offline queue once and prints "left <n>", the entries still queued. Exits 1
// when the session or the replay failed.
//
//   queue_drainer PREFERENCES_FILE API_BASE_URL
#include "fake_secret_store.h"
#include "state/app_state.h"
#include "state/fire_and_forget.h"
#include "storage/local_store.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

namespace {

QCoro::Task<void> drainOnce(plodwise::AppState& app) {
    int exitCode = 1;
    try {
        const plodwise::ServicesPtr session = co_await app.session().future();
        if (session) {
            co_await app.syncQueue().drain();
            co_await app.whenIdle();
            const qsizetype left = plodwise::LocalStore::open().loadSyncQueue().size();
            std::printf("left %lld\n", static_cast<long long>(left));
            std::fflush(stdout);
            exitCode = 0;
        }
    } catch (...) {
        plodwise::logFailure("replaying the queue", std::current_exception());
    }
    QCoreApplication::exit(exitCode);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication qapp(argc, argv);
    if (argc < 3)
        return 2;
    // No secret store here: the token stays in the preferences file, beside the queue.
    auto secrets = std::make_shared<FakeSecretStore>();
    secrets->available = false;
    plodwise::LocalStore::configure({{QString::fromLocal8Bit(argv[1]), QString()}, secrets});
    plodwise::AppState::Config config;
    config.settings.apiBaseUrl = QUrl(QString::fromLocal8Bit(argv[2]));
    plodwise::AppState app(config);
    QTimer::singleShot(0, &app, [&app] { plodwise::fireAndForget(drainOnce(app), "draining"); });
    return qapp.exec();
}
