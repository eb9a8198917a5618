/*
 * Tests the queue of pending writes that LocalStore keeps and drain sends. Each entry is a SyncOp,
 * either a task check or a streak upload, stored in order as a JSON object. drain sends entries
 * from the front and drops each one that is sent, refused outright or unreadable. It stops at the
 * first entry that fails for a reason that may pass, keeping that entry and all behind it. When at
 * least one entry left the queue, the task list is reloaded once. count reflects only what the
 * queue object itself has read or written, not entries stored behind its back.
 */
#include "state_fixture.h"

#include <QTest>

using namespace plodwise;
using Reply = FakeHttpServer::Reply;

class SyncQueueTest : public QObject {
    Q_OBJECT

    static void store(const QList<SyncOp>& ops) {
        // Writes straight to LocalStore, bypassing the queue object, so the entries are already
        // stored when the fixture's queue reads them.
        QList<QJsonObject> json;
        for (const SyncOp& op : ops)
            json.append(op.toJson());
        LocalStore::open().saveSyncQueue(json);
    }

private slots:
    void jsonFormsCarryOnlyTheirMembers() {
        // A check writes only kind, taskId and checkedCount, and a streak writes only kind and
        // payload.
        QCOMPARE(SyncOp::check(4, 2).toJson(),
                 (QJsonObject{{"kind", "check"}, {"taskId", 4}, {"checkedCount", 2}}));
        const QJsonObject streak = SyncOp::streak(QJsonObject{{"startDate", ""}}).toJson();
        QCOMPARE(streak.keys(), QStringList({"kind", "payload"}));
        const SyncOp back = SyncOp::fromJson(
            QJsonObject{{"kind", "check"}, {"taskId", 4.9}, {"checkedCount", QJsonValue()}});
        // On reading back, the fractional taskId 4.9 gives 4, and a null checkedCount leaves the
        // value unset.
        QCOMPARE(back.taskId, 4);
        QVERIFY(!back.checkedCount);
        // A kind that is not a string fails with ParseError.
        QVERIFY_THROWS_EXCEPTION(ParseError, SyncOp::fromJson(QJsonObject{{"kind", 3}}));
    }

    void emptyQueueDrainTouchesNothing() {
        StateFixture f;
        // Nothing is stored, so drain finishes without loading a session.
        testing::await(f.app->syncQueue().drain());
        QCOMPARE(f.app->syncQueue().count(), 0);
        testing::await(f.app->whenIdle());
        QVERIFY(f.server.requests().isEmpty()); // not even the session
    }

    void countStartsAtZeroWhateverIsStored() {
        StateFixture f;
        store({SyncOp::check(1, 1), SyncOp::check(2, 1)});
        // Two entries were written behind the queue's back, so count stays 0 until enqueue reads
        // the store and appends: 2 plus 1 gives 3.
        QCOMPARE(f.app->syncQueue().count(), 0);
        testing::await(f.app->syncQueue().enqueue(SyncOp::check(3, 1)));
        QCOMPARE(f.app->syncQueue().count(), 3);
    }

    void networkFailureKeepsEverythingInOrder() {
        // The delayed reply to entry 1 ends the drain there, before entries 2 and 3 are sent.
        StateFixture f({std::chrono::seconds(5), std::chrono::milliseconds(150)});
        f.setToken("user-1");
        const QList<SyncOp> ops{SyncOp::check(1, 1), SyncOp::check(2, 1), SyncOp::check(3, 1)};
        store(ops);
        f.server.setFor("PATCH /api/tasks/1/check", Reply::late(600));
        testing::await(f.app->syncQueue().drain());
        QCOMPARE(f.server.countOf("PATCH /api/tasks/2/check"), 0);
        QCOMPARE(f.server.countOf("PATCH /api/tasks/3/check"), 0);
        const QList<QJsonObject> left = LocalStore::open().loadSyncQueue();
        // All three entries stay, in their original order and unchanged.
        QCOMPARE(left.size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(left[i], ops[i].toJson());
        QCOMPARE(f.app->syncQueue().count(), 3);
        QCOMPARE(f.server.countOf("GET /api/tasks"), 0); // no reload
    }

    void refusedEntryIsDroppedAndTheRestSent() {
        StateFixture f;
        f.setToken("user-1");
        store({SyncOp::check(1, 1), SyncOp::check(2, 1),
               SyncOp::streak(
                   QJsonObject{{"startDate", "2025-03-01"}, {"completedDates", QJsonArray{}}})});
        // The streak is loaded first, so its later isLoading shows that the drain invalidated it.
        testing::await(f.app->streak().holder().future());
        // Entry 1 is sent, entry 2 gets a 404 and is dropped, and the streak entry behind it is
        // still sent, so the queue empties.
        f.server.setFor("PATCH /api/tasks/1/check", Reply::json(200, StateFixture::task(1, 1)));
        f.server.setFor("PATCH /api/tasks/2/check", Reply::empty(404));
        f.server.setFor("PUT /api/streak", Reply{200, R"({"startDate":"2025-03-01"})"});
        testing::await(f.app->syncQueue().drain());
        QCOMPARE(f.server.countOf("PUT /api/streak"), 1);
        QVERIFY(LocalStore::open().loadSyncQueue().isEmpty());
        QCOMPARE(f.app->syncQueue().count(), 0);
        QCOMPARE(f.server.countOf("GET /api/tasks"), 1);      // reloaded
        QVERIFY(f.app->streak().holder().peek().isLoading()); // invalidated
    }

    // A server in trouble (5xx), a time-out, a rate limit or a refused token keep the entry
    // and everything behind it; only a definite refusal drops it.
    void answerDecidesKeepOrDrop_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("kept");
        // Statuses in the first group keep the entry and stop the drain; those in the second drop
        // the entry and go on to entry 2.
        for (int status : {500, 502, 503, 408, 429, 401})
            QTest::addRow("%d", status) << status << true;
        for (int status : {400, 403, 404, 409})
            QTest::addRow("%d", status) << status << false;
    }
    void answerDecidesKeepOrDrop() {
        QFETCH(int, status);
        QFETCH(bool, kept);
        StateFixture f;
        f.setToken("user-1");
        const QList<SyncOp> ops{SyncOp::check(1, 1), SyncOp::check(2, 1)};
        store(ops);
        f.server.setFor("PATCH /api/tasks/1/check", Reply{status, R"({"message":"no"})"});
        f.server.setFor("PATCH /api/tasks/2/check", Reply::json(200, StateFixture::task(2, 1)));
        testing::await(f.app->syncQueue().drain());
        const QList<QJsonObject> left = LocalStore::open().loadSyncQueue();
        // When kept, both entries remain exactly as stored and entry 2 is never sent. When
        // dropped, the queue empties, entry 2 goes out and the tasks reload once.
        if (kept) {
            QCOMPARE(left, (QList<QJsonObject>{ops[0].toJson(), ops[1].toJson()}));
            QCOMPARE(f.server.countOf("PATCH /api/tasks/2/check"), 0); // stopped at the first
            QCOMPARE(f.app->syncQueue().count(), 2);
            QCOMPARE(f.server.countOf("GET /api/tasks"), 0);
        } else {
            QVERIFY(left.isEmpty());
            QCOMPARE(f.server.countOf("PATCH /api/tasks/2/check"), 1);
            QCOMPARE(f.app->syncQueue().count(), 0);
            QCOMPARE(f.server.countOf("GET /api/tasks"), 1);
        }
    }

    // Sent entries go, the one that failed and those behind it stay in order, and an entry
    // added meanwhile comes last.
    void drainFailingPartWayKeepsOrder() {
        StateFixture f;
        f.setToken("user-1");
        store({SyncOp::check(1, 1), SyncOp::check(2, 1), SyncOp::check(3, 1)});
        f.server.setFor("PATCH /api/tasks/1/check", Reply::json(200, StateFixture::task(1, 1)));
        // Entry 2 answers 503 late, which leaves time to enqueue entry 4 while the drain waits on
        // it.
        f.server.setFor("PATCH /api/tasks/2/check", Reply::late(300, 503, "{}"));
        auto drain = f.app->syncQueue().drain();
        QVERIFY(QTest::qWaitFor([&] { return f.server.countOf("PATCH /api/tasks/2/check") == 1; }));
        testing::await(f.app->syncQueue().enqueue(SyncOp::check(4, 1)));
        testing::await(std::move(drain));
        // Entry 1 is gone, 2 and 3 stay in order, and entry 4, added during the drain, comes last;
        // entry 3 is never tried.
        QCOMPARE(LocalStore::open().loadSyncQueue(),
                 (QList<QJsonObject>{SyncOp::check(2, 1).toJson(), SyncOp::check(3, 1).toJson(),
                                     SyncOp::check(4, 1).toJson()}));
        QCOMPARE(f.app->syncQueue().count(), 3);
        QCOMPARE(f.server.countOf("PATCH /api/tasks/3/check"), 0);
        QCOMPARE(f.server.countOf("GET /api/tasks"), 1); // the first one changed the list
    }

    void unknownAndBrokenEntriesAreDropped() {
        StateFixture f;
        f.setToken("user-1");
        // An unknown kind, a check with no taskId and a non-string kind are each dropped instead
        // of blocking the queue.
        LocalStore::open().saveSyncQueue({QJsonObject{{"kind", "archive"}},
                                          QJsonObject{{"kind", "check"}},
                                          QJsonObject{{"kind", 7}}});
        testing::await(f.app->syncQueue().drain());
        QVERIFY(LocalStore::open().loadSyncQueue().isEmpty());
        // The entries left the queue without being sent, yet the task list is still reloaded once.
        QCOMPARE(f.server.countOf("GET /api/tasks"), 1);
    }

    void entryAddedDuringADrainSurvivesIt() {
        StateFixture f;
        f.setToken("user-1");
        store({SyncOp::check(1, 1)});
        f.server.setFor("PATCH /api/tasks/1/check",
                        Reply::late(300, 200, QJsonDocument(StateFixture::task(1, 1)).toJson()));
        auto drain = f.app->syncQueue().drain();
        QVERIFY(QTest::qWaitFor([&] { return f.server.countOf("PATCH /api/tasks/1/check") == 1; }));
        testing::await(f.app->syncQueue().enqueue(SyncOp::check(2, 1)));
        testing::await(f.app->syncQueue().drain()); // a drain already runs: nothing
        testing::await(std::move(drain));
        // When the first drain ends, only the sent entry is removed. The entry enqueued meanwhile
        // stays, and count shows 1.
        QCOMPARE(LocalStore::open().loadSyncQueue(),
                 QList<QJsonObject>{SyncOp::check(2, 1).toJson()});
        QCOMPARE(f.app->syncQueue().count(), 1);
        QCOMPARE(f.server.countOf("PATCH /api/tasks/1/check"), 1);
    }

    void unreachableSessionLeavesTheQueue() {
        StateFixture f;
        f.setToken("user-1");
        store({SyncOp::check(1, 1)});
        // If the session cannot be loaded, drain leaves the stored entry where it is.
        f.server.setFor("GET /api/auth/me", Reply::dropped());
        testing::await(f.app->syncQueue().drain());
        QCOMPARE(LocalStore::open().loadSyncQueue().size(), 1);
    }
};

QTEST_GUILESS_MAIN(SyncQueueTest)
#include "tst_sync_queue.moc"
