// plodwise-server loses nothing it answered with success when the power goes: clients write
// while the server runs under the power-cut simulator, the power goes at a random moment, the
// server starts again on what the disk would hold, and every write it acknowledged is there.
#include "cut_process.h"
#include "postgres_cluster.h"
#include "server_workload.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <vector>

using namespace powercut;

namespace {

constexpr int clientCount = 4;

quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// plodwise-server as a child process on one port.
class ServerChild {
public:
    ServerChild(QString database, QString outbox, QStringList extra)
        : m_database(std::move(database))
        , m_outbox(std::move(outbox))
        , m_extra(std::move(extra))
        , m_port(freePort()) {}
    ~ServerChild() { kill(); }

    quint16 port() const { return m_port; }

    // Starts it; true once it takes connections, false when it died first.
    bool start(const QProcessEnvironment& env) {
        m_process = std::make_unique<QProcess>();
        m_process->setProcessEnvironment(env);
        m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (!startProgram(*m_process, QStringLiteral(PLODWISE_SERVER),
                          QStringList{"--listen", QStringLiteral("127.0.0.1:%1").arg(m_port),
                                      "--database", m_database, "--outbox", m_outbox, "--time-zone",
                                      "Europe/Berlin", "--guests-per-address", "1000000"} +
                              m_extra))
            return false;
        return QTest::qWaitFor(
                   [&] {
                       if (m_process->state() == QProcess::NotRunning)
                           return true;
                       QTcpSocket probe;
                       probe.connectToHost(QHostAddress::LocalHost, m_port);
                       return probe.waitForConnected(50);
                   },
                   60000) &&
               running();
    }

    bool running() const { return m_process && m_process->state() != QProcess::NotRunning; }

    // SIGKILL, as the power going does it.
    void kill() {
        if (!m_process)
            return;
        if (running())
            m_process->kill();
        m_process->waitForFinished(30000);
    }

    int exitCode() const { return m_process ? m_process->exitCode() : -1; }

private:
    QString m_database;
    QString m_outbox;
    QStringList m_extra;
    quint16 m_port;
    std::unique_ptr<QProcess> m_process;
};

// SQLite's own check of a copy of the database (the copy keeps the image as the cut left it).
QString integrityOf(const QString& folder) {
    const QString database = folder + QStringLiteral("/plodwise.sqlite3");
    if (!QFile::exists(database))
        return QStringLiteral("ok");
    QTemporaryDir copy;
    for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
        if (QFile::exists(database + suffix))
            QFile::copy(database + suffix, copy.filePath("check.sqlite3" + suffix));
    }
    QStringList result;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("integrity"));
        db.setDatabaseName(copy.filePath("check.sqlite3"));
        if (!db.open())
            return QStringLiteral("cannot open: ") + db.lastError().text();
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("PRAGMA integrity_check")))
            result.append(query.lastError().text());
        while (query.next())
            result.append(query.value(0).toString());
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("integrity"));
    return result.join(u' ');
}

struct Tally {
    int rounds = 0;
    int cutsWhileWriting = 0;  // the simulator's cut came during the clients' writes
    int killsAfterAnswers = 0; // the clients were done first; the power went after them
    int cutsAtStart = 0;       // the power went while the server started
    int acknowledged = 0;
    int lost = 0;
    QStringList problems;

    void add(const Verdict& verdict) {
        acknowledged += verdict.acknowledged;
        lost += verdict.lost;
        if (!verdict.detail.isEmpty() && problems.size() < 10)
            problems.append(verdict.detail);
    }
    QString summary() const {
        return QStringLiteral("%1 rounds (%2 cut while writing, %3 after the last answer, %4 "
                              "while starting): %5 writes acknowledged, %6 lost")
            .arg(rounds)
            .arg(cutsWhileWriting)
            .arg(killsAfterAnswers)
            .arg(cutsAtStart)
            .arg(acknowledged)
            .arg(lost);
    }
};

// The clients, and how they check the server after a restart.
struct Clients {
    std::mt19937_64& random;
    std::vector<std::unique_ptr<WorkloadClient>> list;

    explicit Clients(std::mt19937_64& r)
        : random(r) {
        for (int i = 0; i < clientCount; ++i)
            list.push_back(std::make_unique<WorkloadClient>(i, random));
    }

    // False when the server did not answer (it died meanwhile).
    bool verify(QNetworkAccessManager& network, quint16 port, Tally& tally) {
        for (auto& client : list) {
            const Verdict verdict = client->verify(network, port);
            if (!verdict.reached)
                return false;
            tally.add(verdict);
        }
        return true;
    }

    // Each client sends 1 to 10 writes; returns once none waits for an answer (false when one
    // still does after the watchdog).
    bool write(QNetworkAccessManager& network, quint16 port, int* planned = nullptr) {
        int total = 0;
        for (auto& client : list) {
            const int writes = std::uniform_int_distribution<int>(1, 10)(random);
            total += writes;
            client->start(network, port, writes);
        }
        if (planned)
            *planned = total;
        return QTest::qWaitFor(
            [&] {
                return std::none_of(list.begin(), list.end(),
                                    [](const auto& c) { return c->busy(); });
            },
            120000);
    }

    QString errors() const {
        QStringList out;
        for (const auto& client : list) {
            if (!client->error().isEmpty())
                out.append(client->error());
        }
        return out.join(u'\n');
    }
};

// Rounds against SQLite under the simulator; the tally of what was lost.
Tally sqliteRounds(int rounds, const QStringList& extraArguments, quint64 seed) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("data"));
    const QString log = dir.filePath(QStringLiteral("cut.log"));
    const QString cutFile = dir.filePath(QStringLiteral("cut.at"));
    QDir().mkpath(folder);
    std::mt19937_64 random(seed);
    const auto below = [&random](int n) {
        return std::uniform_int_distribution<int>(1, qMax(1, n))(random);
    };
    Clients clients(random);
    int answered = 0;
    for (auto& client : clients.list)
        QObject::connect(client.get(), &WorkloadClient::acknowledged, client.get(),
                         [&answered] { ++answered; });
    ServerChild server(folder + QStringLiteral("/plodwise.sqlite3"),
                       dir.filePath(QStringLiteral("outbox")), extraArguments);
    Tally tally;
    // Learned from the logs as the rounds go: changes while starting, and per answered write.
    int startChanges = 0;
    qint64 writeChanges = 0;
    qint64 writes = 0;

    for (int round = 0; round <= rounds; ++round) {
        const QString integrity = integrityOf(folder);
        if (integrity != QLatin1String("ok")) {
            tally.problems.append(
                QStringLiteral("round %1: integrity_check says %2").arg(round).arg(integrity));
            ++tally.lost;
            return tally;
        }
        // The last start only checks the last round's writes. Now and then the power goes
        // while the server starts on the image (and SQLite recovers its log).
        const bool last = round == rounds;
        const bool cutWhileStarting = !last && startChanges > 0 && below(8) == 1;
        if (!setCut(cutFile, cutWhileStarting ? below(startChanges) : 0))
            qFatal("cannot write %s", qPrintable(cutFile));
        const bool listening = server.start(
            underPowerCut(QProcessEnvironment::systemEnvironment(), folder, log, 0, cutFile));
        if (!listening && server.running()) {
            tally.problems.append(
                QStringLiteral("round %1: the server does not listen").arg(round));
            ++tally.lost;
            return tally;
        }
        QNetworkAccessManager network;
        if (!listening || !clients.verify(network, server.port(), tally)) {
            ++tally.cutsAtStart;
        } else if (!last) {
            // The power goes at a random change of the writes to come.
            const int started = changesSoFar(log);
            startChanges = started;
            const double perWrite = writes > 0 ? double(writeChanges) / double(writes) : 8.0;
            setCut(cutFile, started + below(int(perWrite * clientCount * 5.5 * 1.25)));
            answered = 0;
            if (!clients.write(network, server.port())) {
                tally.problems.append(QStringLiteral("round %1: a write got no answer and no "
                                                     "error")
                                          .arg(round));
                ++tally.lost;
                return tally;
            }
            if (server.running())
                ++tally.killsAfterAnswers;
            else
                ++tally.cutsWhileWriting;
            writeChanges += changesSoFar(log) - started;
            writes += answered;
        }
        // The power goes now, unless the simulator cut it already.
        const bool running = server.running();
        server.kill();
        if (!QFile::exists(log)) {
            tally.problems.append(QStringLiteral("round %1: the server did not start").arg(round));
            ++tally.lost;
            return tally;
        }
        const CutImage image(QFile::encodeName(log).toStdString());
        if (!running && !image.cut()) {
            tally.problems.append(QStringLiteral("round %1: the server ended by itself (exit "
                                                 "code %2)")
                                      .arg(round)
                                      .arg(server.exitCode()));
            ++tally.lost;
            return tally;
        }
        const QString errors = clients.errors();
        if (!errors.isEmpty()) {
            tally.problems.append(errors);
            ++tally.lost;
            return tally;
        }
        if (last)
            break;
        if (++tally.rounds % 100 == 0)
            qInfo("%s", qPrintable(tally.summary()));
        // Every other round keeps a random prefix of what was not synced.
        replaceWithImage(image, folder, log, random,
                         round % 2 ? CutImage::Unsynced::Prefix : CutImage::Unsynced::Lost);
    }
    return tally;
}

} // namespace

class PowerCutServerTest : public QObject {
    Q_OBJECT

private slots:
    // Every write answered with success is on disk: the server on the image holds it, and
    // the file passes SQLite's integrity check.
    void acknowledgedWritesSurvivePowerCuts() {
        const quint64 seed = seedToUse();
        qInfo("seed %llu", seed);
        const Tally tally = sqliteRounds(roundsToRun(20), {}, seed);
        qInfo("SQLite, synchronous full: %s", qPrintable(tally.summary()));
        QVERIFY2(tally.lost == 0, qPrintable(tally.problems.join(u'\n')));
        QVERIFY(tally.acknowledged > 0);
        QVERIFY(tally.cutsWhileWriting > 0);
    }

    // The same loop with syncing left to checkpoints loses answered writes: the simulator
    // sees a missing sync.
    void normalSynchronousLosesAcknowledgedWrites() {
        const quint64 seed = seedToUse();
        qInfo("seed %llu", seed);
        const Tally tally =
            sqliteRounds(roundsToRun(8), {QStringLiteral("--sqlite-synchronous"), "normal"}, seed);
        qInfo("SQLite, synchronous normal: %s", qPrintable(tally.summary()));
        for (const QString& problem : tally.problems.mid(0, 3))
            qInfo("%s", qPrintable(problem));
        QVERIFY(tally.lost > 0);
    }

    // On PostgreSQL (fsync on) the server answers only after its commit: after an immediate
    // shutdown of the database and a kill of the server at a random moment, every answered
    // write is there.
    void acknowledgedWritesSurviveImmediatePostgresShutdowns() {
        const std::unique_ptr<testing::PostgresCluster> postgres =
            testing::PostgresCluster::start(testing::PostgresCluster::Sync::durable);
        if (!postgres)
            QSKIP("PostgreSQL is not installed");
        const quint64 seed = seedToUse();
        qInfo("seed %llu", seed);
        std::mt19937_64 random(seed);
        QTemporaryDir dir;
        ServerChild server(postgres->createDatabase(), dir.filePath(QStringLiteral("outbox")), {});
        Clients clients(random);
        Tally tally;
        const int rounds = roundsToRun(5);
        for (int round = 0; round <= rounds; ++round) {
            QVERIFY(server.start(QProcessEnvironment::systemEnvironment()));
            QNetworkAccessManager network;
            QVERIFY(clients.verify(network, server.port(), tally));
            if (round == rounds)
                break;
            // The cut comes after a random number of answers, with writes in flight.
            const int cutAfter = std::uniform_int_distribution<int>(1, 25)(random);
            int answered = 0;
            bool cut = false;
            const auto cutNow = [&] {
                if (cut)
                    return;
                cut = true;
                postgres->stopImmediately();
                server.kill();
            };
            std::vector<QMetaObject::Connection> watching;
            for (auto& client : clients.list)
                watching.push_back(QObject::connect(client.get(), &WorkloadClient::acknowledged,
                                                    client.get(), [&] {
                                                        if (++answered == cutAfter)
                                                            cutNow();
                                                    }));
            QVERIFY(clients.write(network, server.port()));
            for (const auto& connection : watching)
                QObject::disconnect(connection);
            if (cut)
                ++tally.cutsWhileWriting;
            else
                ++tally.killsAfterAnswers;
            cutNow();
            QVERIFY2(clients.errors().isEmpty(), qPrintable(clients.errors()));
            postgres->startAgain();
            ++tally.rounds;
        }
        server.kill();
        qInfo("PostgreSQL, immediate shutdowns: %s", qPrintable(tally.summary()));
        QVERIFY2(tally.lost == 0, qPrintable(tally.problems.join(u'\n')));
        QVERIFY(tally.acknowledged > 0);
    }

    // A backup taken while the server serves and writes go on holds every write answered
    // before it began, and the documented restore (the copy in place of the database file)
    // serves it; the backup never overwrites a file.
    void backupWhileServingHoldsEveryEarlierWrite() {
        const quint64 seed = seedToUse();
        qInfo("seed %llu", seed);
        std::mt19937_64 random(seed);
        QTemporaryDir dir;
        const QString database = dir.filePath(QStringLiteral("plodwise.sqlite3"));
        const QString backup = dir.filePath(QStringLiteral("backup.sqlite3"));
        ServerChild server(database, dir.filePath(QStringLiteral("outbox")), {});
        QVERIFY(server.start(QProcessEnvironment::systemEnvironment()));
        Clients clients(random);
        QNetworkAccessManager network;
        for (int i = 0; i < 3; ++i)
            QVERIFY(clients.write(network, server.port()));
        QVERIFY2(clients.errors().isEmpty(), qPrintable(clients.errors()));

        // Taken while the clients keep writing.
        std::vector<int> before;
        for (const auto& client : clients.list)
            before.push_back(client->acknowledgedSinceCheck());
        QProcess copy;
        copy.setProcessChannelMode(QProcess::ForwardedChannels);
        copy.start(QStringLiteral(PLODWISE_SERVER), {"--database", database, "--backup", backup});
        QVERIFY(copy.waitForStarted());
        QVERIFY(clients.write(network, server.port()));
        QVERIFY(QTest::qWaitFor([&] { return copy.state() == QProcess::NotRunning; }, 60000));
        QCOMPARE(copy.exitStatus(), QProcess::NormalExit);
        QCOMPARE(copy.exitCode(), 0);
        server.kill();
        QCOMPARE(integrityOf(dir.path()), QStringLiteral("ok"));

        QProcess again;
        again.start(QStringLiteral(PLODWISE_SERVER), {"--database", database, "--backup", backup});
        QVERIFY(again.waitForFinished(60000));
        QCOMPARE(again.exitCode(), 1);

        // The restore: the backup becomes the database file of a server.
        QTemporaryDir restored;
        QVERIFY(QFile::copy(backup, restored.filePath(QStringLiteral("plodwise.sqlite3"))));
        QCOMPARE(integrityOf(restored.path()), QStringLiteral("ok"));
        ServerChild fromBackup(restored.filePath(QStringLiteral("plodwise.sqlite3")),
                               restored.filePath(QStringLiteral("outbox")), {});
        QVERIFY(fromBackup.start(QProcessEnvironment::systemEnvironment()));
        // Writes answered while the copy ran may be in it or not; none before it may be
        // missing.
        int acknowledged = 0;
        for (std::size_t i = 0; i < clients.list.size(); ++i) {
            const Verdict verdict = clients.list[i]->verify(network, fromBackup.port());
            QVERIFY(verdict.reached);
            acknowledged += verdict.acknowledged;
            QVERIFY2(!verdict.unexplained, qPrintable(verdict.detail));
            QVERIFY2(verdict.lost <= verdict.acknowledged - before[i], qPrintable(verdict.detail));
        }
        QVERIFY(acknowledged > 0);
    }

    // The options refuse what they cannot do rather than do something else; a backup never
    // overwrites a file, nor makes a database where there was none.
    void backupAndSyncOptionsRefuseMistakes_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("an unknown synchronous mode")
            << QStringList{"--sqlite-synchronous", "off"} << 2;
        QTest::newRow("a backup of PostgreSQL")
            << QStringList{"--database", "postgres://u@127.0.0.1:1/db", "--backup", "@out"} << 2;
        QTest::newRow("a backup over a file")
            << QStringList{"--database", "@db", "--backup", "@existing"} << 1;
        QTest::newRow("a backup of no database")
            << QStringList{"--database", "@missing", "--backup", "@out"} << 1;
    }

    void backupAndSyncOptionsRefuseMistakes() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QTemporaryDir dir;
        {
            // A real database to copy, and a file in the way.
            ServerChild server(dir.filePath("db"), dir.filePath("outbox"), {});
            QVERIFY(server.start(QProcessEnvironment::systemEnvironment()));
        }
        QFile existing(dir.filePath("existing"));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("keep");
        existing.close();
        for (QString& argument : arguments) {
            if (argument.startsWith(u'@'))
                argument = dir.filePath(argument.mid(1));
        }
        QProcess server;
        server.start(QStringLiteral(PLODWISE_SERVER), arguments);
        QVERIFY(server.waitForFinished(60000));
        QCOMPARE(server.exitStatus(), QProcess::NormalExit);
        QCOMPARE(server.exitCode(), exitCode);
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), QByteArray("keep"));
        QVERIFY(!QFile::exists(dir.filePath("missing")));
        QVERIFY(!QFile::exists(dir.filePath("out")));
    }
};

QTEST_GUILESS_MAIN(PowerCutServerTest)
#include "tst_powercut_server.moc"
