// Test helper: appends to the offline queue forever, acknowledging each completed save.
#include "storage/local_store.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    plodwise::LocalStore::configure({{QString::fromLocal8Bit(argv[1]), QString()}, nullptr});
    plodwise::LocalStore store = plodwise::LocalStore::open();
    QList<QJsonObject> ops;
    for (int i = 1;; ++i) {
        ops.append(QJsonObject{{"kind", "check"}, {"id", i}, {"count", 1}});
        store.saveSyncQueue(ops);
        std::printf("ack %d\n", i);
        std::fflush(stdout);
    }
}
