#include "kill_after_acks.h"
#include "storage/local_store.h"

#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace plodwise;

class QueueDurabilityTest : public QObject {
    Q_OBJECT

private slots:
    // A writer that enqueues check-offs is killed with SIGKILL at random moments; every
    // enqueue it acknowledged must be on disk, in order, and the file must still parse.
    void acknowledgedEnqueuesSurviveKill() {
        QTemporaryDir dir;
        const QString prefs = dir.filePath("preferences.json");
        auto* rng = QRandomGenerator::global();
        int kills = 0;
        for (int round = 0; round < 200; ++round) {
            QFile::remove(prefs);
            // Now and then kill it before it could acknowledge anything.
            const int wanted = rng->bounded(8) == 0 ? 0 : 1 + rng->bounded(30);
            const int acked = killAfterAcks(QUEUE_WRITER, {prefs}, wanted);
            QVERIFY(acked >= 0);
            ++kills;

            if (!QFile::exists(prefs)) {
                QCOMPARE(acked, 0);
                continue;
            }
            QVERIFY(parsesAsJson(prefs));
            LocalStore::configure({{prefs, QString()}, nullptr});
            const QList<QJsonObject> queue = LocalStore::open().loadSyncQueue();
            verifyAckedQueue(queue, acked, round, QStringLiteral("taskId"));
        }
        qInfo("killed the writer %d times", kills);
    }
};

QTEST_GUILESS_MAIN(QueueDurabilityTest)
#include "tst_queue_durability.moc"
