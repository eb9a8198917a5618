// Test helper: enqueues check-offs through the offline queue forever, acknowledging each one
// once enqueue() has completed.
#include "state/app_state.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

namespace {

QCoro::Task<void> writeForever(plodwise::AppState& app) {
    for (qint64 i = 1;; ++i) {
        co_await app.syncQueue().enqueue(plodwise::SyncOp::check(i, 1));
        std::printf("ack %lld\n", static_cast<long long>(i));
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication qapp(argc, argv);
    if (argc < 2)
        return 2;
    plodwise::LocalStore::configure({{QString::fromLocal8Bit(argv[1]), QString()}, nullptr});
    plodwise::AppState app(plodwise::AppState::Config{});
    QTimer::singleShot(0, [&app] { writeForever(app); });
    return qapp.exec();
}
