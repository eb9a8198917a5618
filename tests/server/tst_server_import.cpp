// POST /api/tasks/import: every task of the body is stored, in its order, or none is. Runs on
// SQLite, and once more on a throw-away PostgreSQL cluster when PLODWISE_TEST_BACKEND=postgres
// (where the import runs on the write thread).
#include "server_fixture.h"

#include <QTcpSocket>
#include <QtTest>
#include <atomic>

using namespace testing;

namespace {

// Builds a one-off task; dueDate is added only for a non-empty date, so once("x") sends no dueDate
// member at all rather than an empty one.
QJsonObject once(const QString& text, const QString& due = {}) {
    QJsonObject task{{"text", text}, {"type", "once"}};
    if (!due.isEmpty())
        task.insert("dueDate", due);
    return task;
}

// Wraps the tasks as {"tasks": [...]} in compact JSON; importBody({}) gives {"tasks":[]}, which
// emptyAndMalformedImports expects to be accepted with 201.
QByteArray importBody(const QJsonArray& tasks) {
    return QJsonDocument(QJsonObject{{"tasks", tasks}}).toJson(QJsonDocument::Compact);
}

// Collects each element's "text" in array order, so order can be checked against a QStringList; an
// element that is not an object, or has no text, adds an empty string.
QStringList texts(const QJsonArray& tasks) {
    QStringList out;
    for (const QJsonValue& task : tasks)
        out.append(task.toObject().value("text").toString());
    return out;
}

// The largest body a create accepts: every member at its longest, in characters of four
// UTF-8 bytes.
QJsonObject largestTask() {
    // A code point outside the Basic Multilingual Plane: two UTF-16 units in QString but four
    // bytes in UTF-8 JSON, so 120 of them make 480 bytes of text and 500 make 2,000 bytes of
    // description.
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    // targetCount 9 is one below the 10 that oneBadTaskStoresNothing and
    // aFullAccountOfTheLargestTasksFits show being refused, and all seven weekdays make the
    // longest weekday list.
    return {
        {"text", emoji.repeated(120)},
        {"description", emoji.repeated(500)},
        {"type", "repeat"},
        {"targetCount", 9},
        {"repeat", QJsonObject{{"kind", "weekly"}, {"weekdays", QJsonArray{0, 1, 2, 3, 4, 5, 6}}}},
        {"reminderAt", 253402300799999.0},
        {"reminderTime", "23:59"}};
}

} // namespace

// Tests that need their own options build a separate server with makeServer, so their caps and
// rate limits do not touch the other tests.
class TestServerImport : public ServerTestCase {
    Q_OBJECT

private:
    // A refused import must leave this number unchanged, so tests read it before and after to tell
    // whether anything was stored.
    static qint64 version(ServerFixture& server, const Caller& caller) {
        return server.get("/api/sync/version", caller).object().value("version").toInteger();
    }

private slots:
    // The imported tasks come first in the list, the file's first task first, each with every
    // member it was sent with; the account's version grows once.
    void importStoresEveryTaskInTheFilesOrder() {
        // Atomic because on PostgreSQL the hook runs on the write thread while this thread reads
        // the count.
        std::atomic<int> writes = 0;
        // The hook's return value says whether writes go through a write thread; it must be true
        // exactly when the test runs on PostgreSQL.
        const bool onWriteThread = s().server().setBeforeDatabaseWrite([&writes] { ++writes; });
        QCOMPARE(onWriteThread, m_postgres != nullptr);
        Caller a;
        s().guest(a);
        QCOMPARE(s().sendJson("POST", "/api/tasks", a, once("already there")).status, 201);
        const qint64 before = version(s(), a);
        // Taken after the setup create, so only the import's writes are counted below.
        const int writesBefore = writes;

        QJsonObject first = once("first", inDays(2));
        first.insert("description", "with notes");
        first.insert("targetCount", 3);
        first.insert("reminderAt", 1741680000000.0);
        first.insert("reminderTime", "09:00");
        const QJsonObject second{
            {"text", "second"},
            {"type", "repeat"},
            {"repeat", QJsonObject{{"kind", "weekly"}, {"weekdays", QJsonArray{1, 4}}}}};
        // "first" carries every optional member, "second" is a weekly repeat, and "third" has only
        // text, so one import covers each shape.
        const Reply reply =
            s().send("POST", "/api/tasks/import", a, importBody({first, second, once("third")}));
        QCOMPARE(reply.status, 201);
        const QJsonArray answered = reply.object().value("tasks").toArray();
        // The answer holds only the created tasks, in the order sent; "already there" is not among
        // them.
        QCOMPARE(texts(answered), QStringList({"first", "second", "third"}));

        const QJsonObject one = answered[0].toObject();
        QCOMPARE(one.value("dueDate").toString(), inDays(2));
        QCOMPARE(one.value("description").toString(), QStringLiteral("with notes"));
        QCOMPARE(one.value("targetCount").toInt(), 3);
        QCOMPARE(one.value("checkedCount").toInt(), 0);
        // Sent as a double but compared as an integer, so the stored instant must come back with
        // no fraction.
        QCOMPARE(one.value("reminderAt").toInteger(), 1741680000000);
        QCOMPARE(one.value("reminderTime").toString(), QStringLiteral("09:00"));
        const QJsonObject two = answered[1].toObject();
        QCOMPARE(two.value("type").toString(), QStringLiteral("repeat"));
        QCOMPARE(two.value("repeat").toObject().value("weekdays").toArray(), QJsonArray({1, 4}));

        const QJsonArray list = s().get("/api/tasks", a).array();
        // The imported tasks come ahead of the earlier create, in file order.
        QCOMPARE(texts(list), QStringList({"first", "second", "third", "already there"}));
        // As stored, not only as answered.
        QCOMPARE(list[0].toObject(), one);
        QCOMPARE(list[1].toObject(), two);
        // Three tasks, yet the version grows by one: the import counts as one change.
        QCOMPARE(version(s(), a), before + 1);
        // One counted write means all three tasks were stored in a single write on the write
        // thread.
        if (m_postgres)
            QCOMPARE(writes - writesBefore, 1);
        // The hook captures the local writes by reference; clearing it keeps later writes on the
        // shared server from touching it after this test returns.
        s().server().setBeforeDatabaseWrite({});
    }

    // existing + new may reach the cap but not pass it; past it the answer is the create
    // route's own 409 and nothing is stored.
    void importPastTheCapStoresNothing() {
        auto options = ServerFixture::testOptions();
        // With two tasks already stored, three more would make five and pass the cap of 4, while
        // two more make exactly 4 and are allowed.
        options.maxTasksPerAccount = 4;
        const auto server = makeServer(options);
        Caller a;
        server->guest(a);
        for (const char* text : {"one", "two"})
            QCOMPARE(server->sendJson("POST", "/api/tasks", a, once(text)).status, 201);
        const qint64 before = version(*server, a);

        // 2 existing + 3 sent = 5 > 4, so this is refused.
        const Reply refused = server->send("POST", "/api/tasks/import", a,
                                           importBody({once("x"), once("y"), once("z")}));
        QCOMPARE(refused.status, 409);
        QCOMPARE(server->get("/api/tasks", a).array().size(), 2);
        // An unchanged version shows that no part of the refused import was kept.
        QCOMPARE(version(*server, a), before);
        // More tasks than the cap at all: refused the same way.
        QJsonArray many;
        // Five tasks pass the cap of 4 even in an empty account.
        for (int i = 0; i < 5; ++i)
            many.append(once(QStringLiteral("m%1").arg(i)));
        QCOMPARE(server->send("POST", "/api/tasks/import", a, importBody(many)).status, 409);

        // 2 + 2 = 4 reaches the cap exactly, which is allowed.
        const Reply fits =
            server->send("POST", "/api/tasks/import", a, importBody({once("x"), once("y")}));
        QCOMPARE(fits.status, 201);
        QCOMPARE(server->get("/api/tasks", a).array().size(), 4);
        const Reply createRefused = server->sendJson("POST", "/api/tasks", a, once("full"));
        QCOMPARE(createRefused.status, 409);
        const Reply importRefused =
            server->send("POST", "/api/tasks/import", a, importBody({once("full")}));
        QCOMPARE(importRefused.status, 409);
        // The import's 409 body is the create route's own, both at the cap and when the import
        // alone would pass it.
        QCOMPARE(importRefused.object(), createRefused.object());
        QCOMPARE(refused.object(), createRefused.object());
    }

    // Each row is an element that the create route alone would refuse, or a value that is not an
    // object at all.
    void oneBadTaskStoresNothing_data() {
        QTest::addColumn<QJsonValue>("bad");
        QTest::newRow("no text") << QJsonValue(QJsonObject{{"type", "once"}});
        QTest::newRow("target too high")
            << QJsonValue(QJsonObject{{"text", "t"}, {"targetCount", 10}});
        QTest::newRow("repeat without rule")
            << QJsonValue(QJsonObject{{"text", "t"}, {"type", "repeat"}});
        // Well-formed but impossible: February has no 30th.
        QTest::newRow("no such date")
            << QJsonValue(QJsonObject{{"text", "t"}, {"dueDate", "2025-02-30"}});
        QTest::newRow("not an object") << QJsonValue(7);
    }

    // The element's index leads the create route's own message for it.
    void oneBadTaskStoresNothing() {
        QFETCH(QJsonValue, bad);
        Caller a;
        s().guest(a);
        const qint64 before = version(s(), a);
        // The bad element sits at index 1 between two valid ones, so the message must name
        // tasks[1] and the valid task before it must not be stored either.
        const Reply reply = s().send("POST", "/api/tasks/import", a,
                                     importBody({once("good"), bad, once("also good")}));
        QCOMPARE(reply.status, 400);
        const QString message = reply.object().value("message").toString();
        QVERIFY2(message.startsWith("tasks[1]: "), qPrintable(message));
        // Only an object can be sent to the create route for comparison; the non-object row checks
        // the prefix alone.
        if (bad.isObject()) {
            const Reply created = s().sendJson("POST", "/api/tasks", a, bad.toObject());
            QCOMPARE(created.status, 400);
            QCOMPARE(message, "tasks[1]: " + created.object().value("message").toString());
        }
        // No tasks at all: not even "good" at index 0 survived.
        QCOMPARE(s().get("/api/tasks", a).array().size(), 0);
        QCOMPARE(version(s(), a), before);
    }

    // Each row pairs progress as sent with the members GET /api/tasks must show; a null there also
    // accepts the member being absent.
    void progressComesBackAsItWas_data() {
        QTest::addColumn<QJsonObject>("sent");
        QTest::addColumn<QJsonObject>("stored"); // the members that matter, as GET /tasks gives
        const QString today = inDays(0), yesterday = inDays(-1), lastWeek = inDays(-7);
        // Rows expecting completedAt equal to now rely on the fixture's clock still reading this
        // instant when the import runs.
        const qint64 now = s().clock().nowMs();
        const QJsonObject daily{{"kind", "daily"}};
        QTest::newRow("one-off finished last week")
            << QJsonObject{{"type", "once"},
                           {"targetCount", 2},
                           {"checkedCount", 2},
                           {"createdDate", lastWeek},
                           {"lastCheckedDate", yesterday},
                           {"completedDate", yesterday},
                           {"completedAt", 1700000000000.0}}
            << QJsonObject{{"checkedCount", 2},
                           {"createdDate", lastWeek},
                           {"completedDate", yesterday},
                           {"completedAt", 1700000000000.0}};
        QTest::newRow("one-off half done, postponed")
            << QJsonObject{{"type", "once"},
                           {"targetCount", 3},
                           {"checkedCount", 1},
                           {"dueDate", today},
                           {"postponedFromDueDate", yesterday},
                           {"lastCheckedDate", today}}
            << QJsonObject{{"checkedCount", 1},
                           {"postponedFromDueDate", yesterday},
                           {"completedDate", QJsonValue::Null}};
        // A completedDate alone finishes the task: checkedCount is filled up to its target of 2
        // and completedAt becomes now.
        QTest::newRow("one-off with only a completed date is finished")
            << QJsonObject{{"type", "once"}, {"targetCount", 2}, {"completedDate", lastWeek}}
            << QJsonObject{{"checkedCount", 2}, {"completedDate", lastWeek}, {"completedAt", now}};
        // createdDate tomorrow and completedAt 3,600,000 ms (one hour) ahead are pulled back to
        // today and now, and completedDate is set to today.
        QTest::newRow("dates from a zone ahead are today")
            << QJsonObject{{"type", "once"},
                           {"checkedCount", 1},
                           {"createdDate", inDays(1)},
                           {"completedAt", double(now + 3600000)}}
            << QJsonObject{{"createdDate", today}, {"completedDate", today}, {"completedAt", now}};
        // Checked today, so the count of 2 and even an instant as small as 1.0 are kept as sent.
        QTest::newRow("repeat checked today")
            << QJsonObject{{"type", "repeat"},  {"repeat", daily},          {"targetCount", 2},
                           {"checkedCount", 2}, {"lastCheckedDate", today}, {"completedAt", 1.0}}
            << QJsonObject{{"checkedCount", 2}, {"lastCheckedDate", today}, {"completedAt", 1.0}};
        // The last check was yesterday, so today's count shows 0 and completedAt is absent, while
        // lastCheckedDate keeps yesterday.
        QTest::newRow("repeat checked on an earlier day shows nothing today")
            << QJsonObject{{"type", "repeat"},
                           {"repeat", daily},
                           {"checkedCount", 1},
                           {"lastCheckedDate", yesterday}}
            << QJsonObject{{"checkedCount", 0},
                           {"lastCheckedDate", yesterday},
                           {"completedAt", QJsonValue::Null}};
        // Without lastCheckedDate a repeat's count of 1 cannot be placed on a day, so it becomes
        // 0.
        QTest::newRow("a repeat's count without its day is none")
            << QJsonObject{{"type", "repeat"}, {"repeat", daily}, {"checkedCount", 1}}
            << QJsonObject{{"checkedCount", 0}, {"completedDate", QJsonValue::Null}};
    }

    // An export's progress and dates are stored as they were, fitted together as the task
    // routes would have left them; nothing of it counts as a check-off for the streak.
    void progressComesBackAsItWas() {
        QFETCH(QJsonObject, sent);
        QFETCH(QJsonObject, stored);
        Caller a;
        s().guest(a);
        // Snapshot taken before the import and compared at the end.
        const QJsonObject streak = s().get("/api/streak", a).object();
        sent.insert("text", "restored");
        const Reply reply = s().send("POST", "/api/tasks/import", a, importBody({sent}));
        QCOMPARE(reply.status, 201);
        const QJsonObject task = s().get("/api/tasks", a).array().first().toObject();
        // The task as answered equals the task as stored, member for member.
        QCOMPARE(reply.object().value("tasks").toArray().first().toObject(), task);
        for (auto it = stored.begin(); it != stored.end(); ++it) {
            const QJsonValue got = task.value(it.key());
            // A null expectation accepts either null or a missing member; on failure the message
            // names the member and what came back.
            QVERIFY2(got == it.value() || (it.value().isNull() && got.isUndefined()),
                     qPrintable(it.key() + ": " + got.toVariant().toString()));
        }
        // Restored progress, even a finished task, must leave the streak exactly as it was.
        QCOMPARE(s().get("/api/streak", a).object(), streak);
    }

    void badProgressStoresNothing_data() {
        QTest::addColumn<QJsonObject>("bad");
        // 3 checks against a target of 2.
        QTest::newRow("count past the target")
            << QJsonObject{{"targetCount", 2}, {"checkedCount", 3}};
        QTest::newRow("negative count") << QJsonObject{{"checkedCount", -1}};
        QTest::newRow("no such date") << QJsonObject{{"completedDate", "2025-02-30"}};
        // A date must be a string; the same digits as a number are refused.
        QTest::newRow("date as a number") << QJsonObject{{"createdDate", 20250101}};
        QTest::newRow("instant as text") << QJsonObject{{"completedAt", "yesterday"}};
    }

    void badProgressStoresNothing() {
        QFETCH(QJsonObject, bad);
        Caller a;
        s().guest(a);
        bad.insert("text", "bad");
        // The good task at index 0 shows that a fault in progress, not only in text or type,
        // discards the whole import.
        const Reply reply =
            s().send("POST", "/api/tasks/import", a, importBody({once("good"), bad}));
        QCOMPARE(reply.status, 400);
        QVERIFY2(reply.object().value("message").toString().startsWith("tasks[1]: "),
                 qPrintable(reply.object().value("message").toString()));
        QCOMPARE(s().get("/api/tasks", a).array().size(), 0);
    }

    void emptyAndMalformedImports() {
        Caller a;
        s().guest(a);
        const qint64 before = version(s(), a);
        // An empty import is accepted with 201 and an empty list, and the version below shows it
        // changed nothing.
        const Reply empty = s().send("POST", "/api/tasks/import", a, importBody({}));
        QCOMPARE(empty.status, 201);
        QCOMPARE(empty.object(), QJsonObject({{"tasks", QJsonArray()}}));
        QCOMPARE(version(s(), a), before);
        // No tasks member, tasks as an object, an array at the top, and JSON cut off mid-array:
        // each gets 400.
        for (const QByteArray& body : {QByteArray("{}"), QByteArray("{\"tasks\":{}}"),
                                       QByteArray("[]"), QByteArray("{\"tasks\":[")}) {
            const Reply reply = s().send("POST", "/api/tasks/import", a, body);
            QVERIFY2(reply.status == 400, body);
        }
        QCOMPARE(s().get("/api/tasks", a).array().size(), 0);
    }

    void importNeedsASignIn() {
        Caller nobody{QStringLiteral("device-x")};
        // No token at all.
        QCOMPARE(s().send("POST", "/api/tasks/import", nobody, importBody({once("t")})).status,
                 401);
        // A token the server never issued gets the same 401.
        Caller forged{QStringLiteral("device-x"), QStringLiteral("not-a-token")};
        QCOMPARE(s().send("POST", "/api/tasks/import", forged, importBody({once("t")})).status,
                 401);
    }

    // The import's body may be larger than any other request's, and no larger than a full
    // account of the largest tasks needs.
    void importBodyHasItsOwnLimit() {
        auto options = ServerFixture::testOptions(); // 64 KiB for other bodies
        options.maxTasksPerAccount = 40;
        const auto server = makeServer(options);
        Caller a;
        server->guest(a);
        QJsonArray tasks;
        // 30 of the largest tasks make a body past maxBodyBytes, yet within the import's limit for
        // a cap of 40.
        for (int i = 0; i < 30; ++i)
            tasks.append(largestTask());
        const QByteArray body = importBody(tasks);
        // Guards the test itself: if the body fit the ordinary limit, the 201 would prove nothing.
        QVERIFY(body.size() > options.maxBodyBytes);
        const Reply reply = server->send("POST", "/api/tasks/import", a, body);
        QCOMPARE(reply.status, 201);
        QCOMPARE(server->get("/api/tasks", a).array().size(), 30);

        // Past the import's own limit (40 tasks' worth): refused before it is read.
        const qint64 limit = plodwise::server::importBodyLimit(options);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server->port());
        QVERIFY(socket.waitForConnected(5000));
        // Declares limit + 1 bytes but sends only "{": the server must refuse on the
        // Content-Length header alone, or it would wait for the rest and the test would time out.
        socket.write("POST /api/tasks/import HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                     "Content-Type: application/json\r\nContent-Length: " +
                     QByteArray::number(limit + 1) + "\r\n\r\n{");
        QByteArray answer;
        // Reads until a "}" arrives, the end of the JSON error body.
        QTRY_VERIFY_WITH_TIMEOUT((answer += socket.readAll()).contains("}"), 5000);
        QVERIFY2(answer.startsWith("HTTP/1.1 413"), answer);
        // Other routes keep their limit.
        const Reply create = server->send("POST", "/api/tasks", a, body);
        // 0 is also accepted, for when the server ends the exchange before an answer status
        // reaches the client.
        QVERIFY2(create.status == 413 || create.status == 0, create.body);
    }

    // 10,000 of the largest tasks fit in one body: this one is read to the end and refused
    // only because the account already holds a task.
    void aFullAccountOfTheLargestTasksFits() {
        Caller a;
        s().guest(a);
        // With this task stored, 10,000 more would pass the cap, so a body that is valid
        // throughout ends in 409.
        QCOMPARE(s().sendJson("POST", "/api/tasks", a, once("already there")).status, 201);
        QJsonArray tasks;
        for (int i = 0; i < 10000; ++i)
            tasks.append(largestTask());
        // Appended and then the first element removed, leaving exactly 10,000 elements with the
        // faulty one last, at index 9999.
        QJsonObject last = largestTask();
        last.insert("targetCount", 10); // a fault at the very end is still seen
        tasks.append(last);
        tasks.removeAt(0);
        const Reply reply = s().send("POST", "/api/tasks/import", a, importBody(tasks));
        // 400 with tasks[9999] shows the whole body was read and checked to its last element.
        QCOMPARE(reply.status, 400);
        QVERIFY2(reply.object().value("message").toString().startsWith("tasks[9999]: "),
                 reply.body);
        // With the fault replaced every element is valid, so the only refusal left is the cap: 1 +
        // 10,000 tasks.
        tasks.replace(9999, largestTask());
        QCOMPARE(s().send("POST", "/api/tasks/import", a, importBody(tasks)).status, 409);
        QCOMPARE(s().get("/api/tasks", a).array().size(), 1);
    }

    void importsAreRateLimited() {
        auto options = ServerFixture::testOptions();
        // Two imports an hour per account.
        options.limits.importsPerHour = 2;
        const auto server = makeServer(options);
        Caller a;
        server->guest(a);
        QCOMPARE(server->send("POST", "/api/tasks/import", a, importBody({once("a")})).status, 201);
        // A refused import counts too.
        QCOMPARE(server->send("POST", "/api/tasks/import", a, "{}").status, 400);
        const Reply limited = server->send("POST", "/api/tasks/import", a, importBody({once("b")}));
        QCOMPARE(limited.status, 429);
        QVERIFY(limited.object().value("retryAfterSeconds").toInteger() > 0);
        // Only "a" from the first import was stored.
        QCOMPARE(server->get("/api/tasks", a).array().size(), 1);
        // Per account: another one imports.
        Caller b{QStringLiteral("device-b")};
        server->guest(b);
        QCOMPARE(server->send("POST", "/api/tasks/import", b, importBody({once("c")})).status, 201);
        // One hour and one millisecond later the earlier imports fall outside the window.
        server->clock().advanceMs(3600 * 1000 + 1);
        // The same task that was refused with 429 is now stored.
        QCOMPARE(server->send("POST", "/api/tasks/import", a, importBody({once("b")})).status, 201);
    }
};

// Runs the test class without a GUI application.
QTEST_GUILESS_MAIN(TestServerImport)
#include "tst_server_import.moc"
