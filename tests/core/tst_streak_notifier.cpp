/*
 * Tests how the streak holder reconciles today's completion with the server. reconcile(true) adds
 * today's date to the held record at once and reconcile(false) removes it. Then the whole record
 * is uploaded with PUT /api/streak. Afterwards the holder shows the server's answer, or fetches
 * the record again if the upload is refused. An upload that cannot reach the server, or that the
 * server cannot take now, is stored in the sync queue as a "streak" entry and replayed by drain.
 * The fixture's clock puts today at 2025-03-10.
 */
#include "state_fixture.h"

#include <QTest>

using namespace plodwise;
using Reply = FakeHttpServer::Reply;

namespace {

Reply streakReply(const QStringList& dates) {
    // The reply carries a fixed start date and the given dates, and leaves the other members out.
    return Reply::json(200, QJsonObject{{"startDate", "2025-03-01"},
                                        {"completedDates", QJsonArray::fromStringList(dates)}});
}

} // namespace

// Today is 2025-03-10 in the fixture's clock.
class StreakNotifierTest : public QObject {
    Q_OBJECT

private slots:
    void completingTheDayAddsTodayAndUploads() {
        StateFixture f;
        f.setToken("user-1");
        f.server.setFor("GET /api/streak", streakReply({"2025-03-09"}));
        testing::await(f.app->streak().holder().future());
        // The PUT reply is delayed so that the local record can be checked while the upload is
        // still open.
        f.server.setFor("PUT /api/streak", Reply::late(200, 200, "{}"));
        auto reconcile = f.app->streak().reconcile(true);
        // Today appears before the upload answers.
        QVERIFY(
            f.app->streak().holder().peek().valueOrNull()->completedDates.contains("2025-03-10"));
        QVERIFY(QTest::qWaitFor([&] { return f.server.countOf("PUT /api/streak") == 1; }));
        QCOMPARE(f.server.lastOf("PUT /api/streak").json().toObject().value("completedDates"),
                 QJsonValue(QJsonArray{"2025-03-09", "2025-03-10"}));
        testing::await(std::move(reconcile));
        // The reply "{}" has no startDate, so the empty value shows that the holder replaced its
        // record with the answer.
        QCOMPARE(f.app->streak().holder().peek().valueOrNull()->startDate,
                 QString()); // server's record
    }

    void uncheckingRemovesToday() {
        StateFixture f;
        f.setToken("user-1");
        f.server.setFor("GET /api/streak", streakReply({"2025-03-09", "2025-03-10"}));
        testing::await(f.app->streak().holder().future());
        f.server.setFor("PUT /api/streak", streakReply({"2025-03-09"}));
        testing::await(f.app->streak().reconcile(false));
        QCOMPARE(f.server.lastOf("PUT /api/streak").json().toObject().value("completedDates"),
                 QJsonValue(QJsonArray{"2025-03-09"}));
    }

    void nothingToChangeSendsNothing() {
        StateFixture f;
        f.setToken("user-1");
        f.server.setFor("GET /api/streak", streakReply({"2025-03-10"}));
        testing::await(f.app->streak().holder().future());
        // Today is already in the list, so reconcile(true) has nothing to change and uploads
        // nothing.
        testing::await(f.app->streak().reconcile(true));
        QCOMPARE(f.server.countOf("PUT /api/streak"), 0);
    }

    void offlineUploadIsQueuedAndKept() {
        StateFixture f;
        f.setToken("user-1");
        testing::await(f.app->streak().holder().future());
        // A dropped PUT leaves today in the local record and exactly one queue entry, which holds
        // the record that was sent.
        f.server.setFor("PUT /api/streak", Reply::dropped());
        testing::await(f.app->streak().reconcile(true));
        QVERIFY(
            f.app->streak().holder().peek().valueOrNull()->completedDates.contains("2025-03-10"));
        const QList<QJsonObject> queue = LocalStore::open().loadSyncQueue();
        QCOMPARE(queue.size(), 1);
        QCOMPARE(queue.front().value("kind").toString(), QStringLiteral("streak"));
        const QJsonObject payload = queue.front().value("payload").toObject();

        // Replaying it sends the same record.
        f.server.setFor("PUT /api/streak", streakReply({"2025-03-10"}));
        testing::await(f.app->syncQueue().drain());
        // The replayed body must equal the queued payload.
        QCOMPARE(f.server.lastOf("PUT /api/streak").json().toObject(), payload);
    }

    // A refused upload is dropped and the server's record shown again; one the server cannot
    // take now (a server error, a rate limit) is queued like an offline one.
    void uploadAnswerDecidesReloadOrQueue_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("queued");
        QTest::newRow("400") << 400 << false;
        QTest::newRow("409") << 409 << false;
        QTest::newRow("500") << 500 << true;
        QTest::newRow("503") << 503 << true;
        QTest::newRow("429") << 429 << true;
    }
    void uploadAnswerDecidesReloadOrQueue() {
        QFETCH(int, status);
        QFETCH(bool, queued);
        StateFixture f;
        f.setToken("user-1");
        testing::await(f.app->streak().holder().future());
        f.server.setFor("PUT /api/streak", Reply::empty(status));
        testing::await(f.app->streak().reconcile(true));
        const bool todayShown =
            f.app->streak().holder().peek().valueOrNull()->completedDates.contains("2025-03-10");
        // Queued rows keep today shown and fetch the streak only once. Refused rows drop today and
        // fetch the streak a second time to show the server's record.
        QCOMPARE(todayShown, queued);
        QCOMPARE(LocalStore::open().loadSyncQueue().size(), queued ? 1 : 0);
        QCOMPARE(f.server.countOf("GET /api/streak"), queued ? 1 : 2);
    }

    void signedOutStreakIsEmptyWithoutRequests() {
        StateFixture f;
        // With no token and no guest choice, the streak resolves empty.
        const StreakData s = testing::await(f.app->streak().holder().future());
        QVERIFY(s.isEmpty());
        // The empty list of a signed-out start never completes the day.
        testing::await(f.app->streak().reconcile(false));
        testing::await(f.app->whenIdle());
        // No request at all means that neither a session nor an upload was started.
        QVERIFY(f.server.requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(StreakNotifierTest)
#include "tst_streak_notifier.moc"
