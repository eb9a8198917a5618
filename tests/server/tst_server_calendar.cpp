// The calendar feed: a private address per account that serves its tasks as iCalendar
// to-dos. Runs on SQLite, and once more on a throw-away PostgreSQL cluster when
// PLODWISE_TEST_BACKEND=postgres.
#include "database.h"
#include "server_fixture.h"

#include <QMutex>
#include <QtTest>

using namespace testing;

namespace {

// The to-dos of a feed, each as its unfolded content lines.
QList<QStringList> todosOf(const QByteArray& feed) {
    QString text = QString::fromUtf8(feed);
    text.replace(QLatin1String("\r\n "), QString()).replace(QLatin1String("\r\n\t"), QString());
    QList<QStringList> todos;
    bool inside = false;
    for (const QString& line : text.split(QStringLiteral("\r\n"))) {
        if (line == QLatin1String("BEGIN:VTODO")) {
            inside = true;
            todos.append(QStringList());
        } else if (line == QLatin1String("END:VTODO")) {
            inside = false;
        } else if (inside) {
            todos.last().append(line);
        }
    }
    return todos;
}

QString valueOf(const QStringList& lines, const QString& name) {
    for (const QString& line : lines) {
        if (line.startsWith(name + u':') || line.startsWith(name + u';'))
            return line.mid(line.indexOf(u':') + 1);
    }
    return {};
}

QStringList summaries(const QByteArray& feed) {
    QStringList out;
    for (const QStringList& todo : todosOf(feed))
        out.append(valueOf(todo, QStringLiteral("SUMMARY")));
    out.sort();
    return out;
}

// What the server logged while it lived.
QMutex logMutex;
QStringList* capturedLog = nullptr;
QtMessageHandler previousHandler = nullptr;

void capture(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    {
        QMutexLocker lock(&logMutex);
        if (capturedLog)
            capturedLog->append(message);
    }
    previousHandler(type, context, message);
}

} // namespace

class TestServerCalendar : public ServerTestCase {
    Q_OBJECT

private:
    // A new link of the caller's account; its path on the server.
    static QString link(ServerFixture& server, const Caller& caller) {
        const Reply reply = server.send("POST", "/api/calendar/link", caller);
        if (reply.status != 201)
            qFatal("link failed: %d %s", reply.status, reply.body.constData());
        return QUrl(reply.object().value("url").toString()).path(QUrl::FullyEncoded);
    }
    // A fetch as a calendar program makes it: no token, no desktop headers.
    static Reply fetch(ServerFixture& server, const QString& path,
                       const QList<QPair<QByteArray, QByteArray>>& headers = {}) {
        QList<QPair<QByteArray, QByteArray>> bare{{"X-Device-Id", QByteArray()},
                                                  {"X-Plodwise-Client", QByteArray()},
                                                  {"X-Plodwise-Desktop-Key", QByteArray()},
                                                  {"Content-Type", QByteArray()}};
        bare.append(headers);
        return server.send("GET", path, Caller(), std::nullopt, bare);
    }
    static QString randomSecretPath() {
        return QStringLiteral("/calendar/") +
               QByteArray(32, '\x5a')
                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals) +
               QStringLiteral(".ics");
    }

private slots:
    void feedServesTheAccountsTasks() {
        Caller a;
        s().guest(a);
        QCOMPARE(s().sendJson("POST", "/api/tasks", a,
                              {{"text", "dentist"},
                               {"dueDate", inDays(3)},
                               {"reminderAt", 1741680000000.0},
                               {"reminderTime", "09:00"}})
                     .status,
                 201);
        QCOMPARE(s().sendJson("POST", "/api/tasks", a,
                              {{"text", "gym"},
                               {"type", "repeat"},
                               {"repeat",
                                QJsonObject{{"kind", "weekly"}, {"weekdays", QJsonArray{1, 4}}}},
                               {"reminderAt", 1741680000000.0},
                               {"reminderTime", "18:30"}})
                     .status,
                 201);
        QCOMPARE(s().sendJson("POST", "/api/tasks", a, {{"text", "someday"}}).status, 201);

        const Reply made = s().send("POST", "/api/calendar/link", a);
        QCOMPARE(made.status, 201);
        const QString url = made.object().value("url").toString();
        const QString base = QStringLiteral("http://127.0.0.1:%1/calendar/").arg(s().port());
        QVERIFY2(url.startsWith(base) && url.endsWith(".ics"), qPrintable(url));
        const QString secret = url.mid(base.size()).chopped(4);
        // 256 bits, base64url without padding.
        QCOMPARE(secret.size(), 43);
        QCOMPARE(QByteArray::fromBase64(secret.toLatin1(), QByteArray::Base64UrlEncoding).size(),
                 32);

        const Reply feed = fetch(s(), QUrl(url).path());
        QCOMPARE(feed.status, 200);
        QCOMPARE(feed.header("Content-Type"), QByteArray("text/calendar; charset=utf-8"));
        QVERIFY(feed.body.startsWith("BEGIN:VCALENDAR\r\n"));
        const QList<QStringList> todos = todosOf(feed.body);
        QCOMPARE(todos.size(), 3);
        QCOMPARE(summaries(feed.body), QStringList({"dentist", "gym", "someday"}));
        int alarms = 0;
        for (const QStringList& todo : todos) {
            const QString summary = valueOf(todo, "SUMMARY");
            alarms += int(todo.count(QStringLiteral("BEGIN:VALARM")));
            if (summary == QLatin1String("dentist")) {
                QCOMPARE(valueOf(todo, "DUE"), QString(inDays(3)).remove(u'-'));
                QVERIFY(todo.contains(QStringLiteral("BEGIN:VALARM")));
            } else if (summary == QLatin1String("gym")) {
                QCOMPARE(valueOf(todo, "RRULE"), QStringLiteral("FREQ=WEEKLY;BYDAY=MO,TH"));
                QVERIFY(todo.contains(QStringLiteral("BEGIN:VALARM")));
            } else {
                QVERIFY(valueOf(todo, "DUE").isEmpty());
                QVERIFY(valueOf(todo, "RRULE").isEmpty());
            }
        }
        QCOMPARE(alarms, 2);
    }

    // Links point at the public address the server is told it has.
    void linksUseThePublicUrl() {
        auto options = ServerFixture::testOptions();
        options.publicUrl = QStringLiteral("https://plodwise.example/sync");
        const auto server = makeServer(options);
        Caller a;
        server->guest(a);
        const Reply made = server->send("POST", "/api/calendar/link", a);
        QCOMPARE(made.status, 201);
        QVERIFY2(made.object().value("url").toString().startsWith(
                     "https://plodwise.example/sync/calendar/"),
                 made.body);
        QCOMPARE(server->send("POST", "/api/calendar/link", Caller()).status, 401);
        QCOMPARE(server->send("DELETE", "/api/calendar/link", Caller()).status, 401);
    }

    // A new link ends the old one; a revoked link ends at once; every dead address answers
    // alike, so none tells a guesser anything.
    void linksAreReplacedAndRevoked() {
        Caller a;
        s().guest(a);
        QCOMPARE(s().sendJson("POST", "/api/tasks", a, {{"text", "mine"}}).status, 201);
        const QString first = link(s(), a);
        QCOMPARE(fetch(s(), first).status, 200);
        const QString second = link(s(), a);
        QVERIFY(second != first);
        const Reply old = fetch(s(), first);
        QCOMPARE(old.status, 404);
        QCOMPARE(fetch(s(), second).status, 200);
        QCOMPARE(s().send("DELETE", "/api/calendar/link", a).status, 204);
        const Reply revoked = fetch(s(), second);
        QCOMPARE(revoked.status, 404);
        QCOMPARE(revoked.body, old.body);
        QCOMPARE(s().send("DELETE", "/api/calendar/link", a).status, 204);

        // Only the exact address of a live link serves; near misses of it answer as the dead.
        const QString live = link(s(), a);
        QCOMPARE(fetch(s(), live).status, 200);
        const QString secret = live.mid(10).chopped(4);
        for (const QString& path :
             {randomSecretPath(), QStringLiteral("/calendar/short.ics"), "/calendar/" + secret,
              "/calendar/" + secret + ".ICS", "/calendar/" + secret + "x.ics",
              "/calendar/" + secret.chopped(1) + ".ics", QStringLiteral("/calendar/")}) {
            const Reply dead = fetch(s(), path);
            QVERIFY2(dead.status == 404, qPrintable(path));
            QCOMPARE(dead.body, old.body);
        }
    }

    // Each address serves its own account's tasks and nobody else's.
    void feedsAreKeptApart() {
        Caller a{QStringLiteral("device-a")};
        Caller b{QStringLiteral("device-b")};
        s().guest(a);
        s().guest(b);
        QCOMPARE(s().sendJson("POST", "/api/tasks", a, {{"text", "a's task"}}).status, 201);
        QCOMPARE(s().sendJson("POST", "/api/tasks", b, {{"text", "b's task"}}).status, 201);
        QCOMPARE(s().sendJson("POST", "/api/tasks", b, {{"text", "b's other"}}).status, 201);
        const QString feedA = link(s(), a);
        const QString feedB = link(s(), b);
        QCOMPARE(summaries(fetch(s(), feedA).body), QStringList({"a's task"}));
        QCOMPARE(summaries(fetch(s(), feedB).body), QStringList({"b's other", "b's task"}));
        // One account's new link or revoke leaves the other's alone.
        link(s(), a);
        QCOMPARE(s().send("DELETE", "/api/calendar/link", a).status, 204);
        QCOMPARE(summaries(fetch(s(), feedB).body), QStringList({"b's other", "b's task"}));
    }

    // A guest account that goes (its tasks moved into a registered one) takes its link along.
    void aRemovedAccountsLinkEnds() {
        Caller device{QStringLiteral("device-moving")};
        s().guest(device);
        const QString guestToken = device.token;
        QCOMPARE(s().sendJson("POST", "/api/tasks", device, {{"text", "guest task"}}).status, 201);
        const QString guestFeed = link(s(), device);
        QCOMPARE(fetch(s(), guestFeed).status, 200);
        Caller account{QStringLiteral("device-moving")};
        s().registerAccount(account, "moving@example.com", "secret123");
        QCOMPARE(
            s().sendJson("POST", "/api/auth/claim-guest", account, {{"guestToken", guestToken}})
                .status,
            204);
        QCOMPARE(fetch(s(), guestFeed).status, 404);
    }

    // Every fetch from one client address counts, of a live address or not.
    void fetchesAreLimitedPerClientAddress() {
        auto options = ServerFixture::testOptions();
        options.limits.calendarFetchesPerAddressPerHour = 3;
        options.trustedProxies = {QHostAddress::parseSubnet(QStringLiteral("127.0.0.1/32"))};
        const auto server = makeServer(options);
        Caller a;
        server->guest(a);
        const QString feed = link(*server, a);
        QCOMPARE(fetch(*server, feed).status, 200);
        QCOMPARE(fetch(*server, randomSecretPath()).status, 404);
        QCOMPARE(fetch(*server, feed).status, 200);
        const Reply limited = fetch(*server, feed);
        QCOMPARE(limited.status, 429);
        QVERIFY(limited.header("Retry-After").toInt() > 0);
        // Another client (behind the trusted proxy) has its own count.
        QCOMPARE(fetch(*server, feed, {{"X-Forwarded-For", "203.0.113.7"}}).status, 200);
        server->clock().advanceMs(3600 * 1000 + 1);
        QCOMPARE(fetch(*server, feed).status, 200);
    }

    // Neither a fetch nor a failing one logs the address it was made to.
    void theSecretNeverReachesTheLog() {
        auto options = ServerFixture::testOptions();
        const auto server = makeServer(options);
        QStringList log;
        {
            QMutexLocker lock(&logMutex);
            capturedLog = &log;
        }
        previousHandler = qInstallMessageHandler(capture);
        QLoggingCategory::setFilterRules(QStringLiteral("qt.httpserver*=true"));
        Caller a;
        server->guest(a);
        const QString first = link(*server, a);
        const QString feed = link(*server, a);
        QCOMPARE(fetch(*server, feed).status, 200);
        QCOMPARE(fetch(*server, first).status, 404);
        QCOMPARE(server->send("POST", feed, Caller()).status, 405);
        // A fault while serving the feed is logged with the request's path.
        {
            plodwise::server::Database db(server->database());
            db.execScript(QStringLiteral("DROP TABLE calendar_links"));
        }
        // PostgreSQL's driver reports the missing table like a lost connection (503, logged by
        // the database); SQLite's is a fault of the request (500, logged with its path).
        const int failed = fetch(*server, feed).status;
        QVERIFY2(failed == 500 || failed == 503, QByteArray::number(failed));
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(previousHandler);
        {
            QMutexLocker lock(&logMutex);
            capturedLog = nullptr;
        }
        const QString all = log.join(u'\n');
        if (failed == 500)
            QVERIFY2(all.contains("GET /calendar/"), qPrintable(all));
        for (const QString& path : {first, feed}) {
            const QString secret = path.mid(10).chopped(4);
            QVERIFY2(!all.contains(secret), qPrintable(all));
        }
    }
};

QTEST_GUILESS_MAIN(TestServerCalendar)
#include "tst_server_calendar.moc"
