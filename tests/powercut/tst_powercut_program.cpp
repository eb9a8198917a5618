// The program's offline queue survives a power cut: check-offs are queued while the server is
// away, the power goes at a random moment of the queue writes, the program starts again on
// what the disk holds and the server is back: every check-off whose queue write had returned
// reaches the server, none reaches it twice, and the preferences file always parses.
#include "cut_process.h"
#include "server_process.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <random>

using namespace powercut;

namespace {

// Tasks of the account the queued check-offs name (the writer checks off ids 1, 2, 3, …).
constexpr int taskCount = 60;
// Changes one queue write makes: a new file, its data, its sync, its name, the rename, the
// folder's sync.
constexpr int changesPerEnqueue = 6;

// A JSON object, or nothing when the text is not one.
std::optional<QJsonObject> objectIn(const QByteArray& text) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

} // namespace

class PowerCutProgramTest : public QObject {
    Q_OBJECT

private:
    ServerProcess m_server;
    QNetworkAccessManager m_network;
    QTemporaryDir m_dir;
    QString m_folder = m_dir.filePath(QStringLiteral("config"));
    QString m_prefs = m_folder + QStringLiteral("/preferences.json");
    QString m_token;
    QString m_device;

    QByteArray call(const QByteArray& method, const QString& path, const QJsonObject& body = {},
                    int* status = nullptr) {
        QNetworkRequest request(QUrl(m_server.baseUrl().toString() + path));
        request.setRawHeader("X-Device-Id", m_device.toUtf8());
        request.setRawHeader("X-Plodwise-Client", "desktop");
        request.setRawHeader("X-Plodwise-Desktop-Key",
                             "56f66e62c8da46ed5111d7fff81924bb6a38ecaad8cc2f36");
        request.setRawHeader("Authorization", "Bearer " + m_token.toUtf8());
        request.setRawHeader("Content-Type", "application/json");
        QNetworkReply* reply =
            method == "GET"
                ? m_network.get(request)
                : m_network.sendCustomRequest(request, method,
                                              QJsonDocument(body).toJson(QJsonDocument::Compact));
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();
        if (status)
            *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray answer = reply->readAll();
        reply->deleteLater();
        return answer;
    }

    qint64 syncVersion() {
        return QJsonDocument::fromJson(call("GET", QStringLiteral("/sync/version")))
            .object()
            .value("version")
            .toInteger(-1);
    }

    // The program started again with the server there: replays the queue; what is left.
    int drain() {
        QProcess drainer;
        drainer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (!startProgram(drainer, QStringLiteral(QUEUE_DRAINER),
                          {m_prefs, m_server.baseUrl().toString()}) ||
            !drainer.waitForFinished(60000) || drainer.exitStatus() != QProcess::NormalExit ||
            drainer.exitCode() != 0)
            return -1;
        const QByteArray out = drainer.readAllStandardOutput().trimmed();
        return out.startsWith("left ") ? out.mid(5).toInt() : -1;
    }

    // Runs the queue writer under the simulator until the cut (or `wanted` answers, then the
    // power goes); the last check-off it reported done.
    int writeUntilCut(qint64 cutAt, int wanted, const QString& log) {
        QProcess writer;
        writer.setProcessEnvironment(
            underPowerCut(QProcessEnvironment::systemEnvironment(), m_folder, log, cutAt));
        writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (!startProgram(writer, QStringLiteral(QUEUE_WRITER), {m_prefs}))
            return -1;
        int acked = 0;
        const auto readAcks = [&] {
            while (writer.canReadLine()) {
                const QByteArray line = writer.readLine().trimmed();
                if (line.startsWith("ack "))
                    acked = line.mid(4).toInt();
            }
        };
        while (acked < wanted && writer.state() != QProcess::NotRunning) {
            writer.waitForReadyRead(1000);
            readAcks();
        }
        const bool running = writer.state() != QProcess::NotRunning;
        writer.kill();
        writer.waitForFinished(30000);
        readAcks();
        // Ended otherwise than by the cut: it failed, or did something the simulator refuses.
        if (!running && !CutImage(QFile::encodeName(log).toStdString()).cut())
            return -1;
        return acked;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_server.start());
        QVERIFY(QDir().mkpath(m_folder));
        // The first start: a guest account, its token kept in the preferences file.
        QCOMPARE(drain(), 0);
        QFile file(m_prefs);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const auto prefs = objectIn(file.readAll());
        QVERIFY(prefs);
        m_token = prefs->value("plodwise_token").toString();
        m_device = prefs->value("plodwise_device_id").toString();
        QVERIFY(!m_token.isEmpty() && !m_device.isEmpty());
        for (int i = 1; i <= taskCount; ++i) {
            int status = 0;
            const QJsonObject task =
                QJsonDocument::fromJson(call("POST", QStringLiteral("/tasks"),
                                             {{"text", QStringLiteral("Task %1").arg(i)},
                                              {"type", "once"},
                                              {"targetCount", 3}},
                                             &status))
                    .object();
            QCOMPARE(status, 201);
            // The writer names tasks 1, 2, 3, …: the fresh server numbers them so.
            QCOMPARE(task.value("id").toInteger(), i);
        }
    }

    void queuedCheckOffsSurvivePowerCuts() {
        const quint64 seed = seedToUse();
        qInfo("seed %llu", seed);
        std::mt19937_64 random(seed);
        const QString log = m_dir.filePath(QStringLiteral("cut.log"));
        const int rounds = roundsToRun(12);
        int acknowledged = 0;
        int cutWhileWriting = 0;
        for (int round = 0; round < rounds; ++round) {
            const int wanted = std::uniform_int_distribution<int>(1, 30)(random);
            const qint64 cutAt = std::uniform_int_distribution<qint64>(
                1, qint64(changesPerEnqueue * wanted * 1.25))(random);
            const int acked = writeUntilCut(cutAt, wanted, log);
            QVERIFY2(acked >= 0, "the writer stopped by itself or did not start");
            const CutImage image(QFile::encodeName(log).toStdString());
            cutWhileWriting += image.cut() ? 1 : 0;
            // Every other round keeps a random prefix of what was not synced.
            replaceWithImage(image, m_folder, log, random,
                             round % 2 ? CutImage::Unsynced::Prefix : CutImage::Unsynced::Lost);

            // The preferences file always parses, and still holds the account.
            QFile file(m_prefs);
            QVERIFY2(file.open(QIODevice::ReadOnly),
                     qPrintable(QStringLiteral("round %1").arg(round)));
            const auto prefs = objectIn(file.readAll());
            file.close();
            QVERIFY2(prefs, qPrintable(QStringLiteral("round %1: not JSON").arg(round)));
            QCOMPARE(prefs->value("plodwise_token").toString(), m_token);
            // Every check-off reported done is queued, in order; the one being written when
            // the power went may be there too.
            const QJsonArray queue =
                QJsonDocument::fromJson(prefs->value("plodwise_sync_queue").toString().toUtf8())
                    .array();
            QVERIFY2(queue.size() >= acked && queue.size() <= acked + 1,
                     qPrintable(QStringLiteral("round %1: %2 queued, %3 reported done")
                                    .arg(round)
                                    .arg(queue.size())
                                    .arg(acked)));
            for (qsizetype i = 0; i < queue.size(); ++i)
                QCOMPARE(queue[i].toObject().value("taskId").toInteger(), i + 1);
            acknowledged += acked;
            if ((round + 1) % 100 == 0)
                qInfo("%d rounds, %d check-offs reported queued", round + 1, acknowledged);

            // The server back: each queued check-off reaches it exactly once (each write moves
            // the account's change counter by one).
            const qint64 before = syncVersion();
            QCOMPARE(drain(), 0);
            const qint64 after = syncVersion();
            QList<qint64> checked;
            for (const QJsonValue& task :
                 QJsonDocument::fromJson(call("GET", QStringLiteral("/tasks"))).array()) {
                if (task.toObject().value("checkedCount").toInt() > 0)
                    checked.append(task.toObject().value("id").toInteger());
            }
            std::sort(checked.begin(), checked.end());
            QList<qint64> expected;
            for (qint64 id = 1; id <= queue.size(); ++id)
                expected.append(id);
            QCOMPARE(checked, expected);
            QCOMPARE(after - before, qint64(queue.size()));

            // Unchecked again for the next round.
            for (qint64 id : checked) {
                int status = 0;
                call("PATCH", QStringLiteral("/tasks/%1/check").arg(id), {{"checkedCount", 0}},
                     &status);
                QCOMPARE(status, 200);
            }
        }
        qInfo("%d rounds (%d cut while writing the queue): %d check-offs reported queued, none "
              "lost, none twice",
              rounds, cutWhileWriting, acknowledged);
        QVERIFY(acknowledged > 0);
        QVERIFY(cutWhileWriting > 0);
    }
};

QTEST_GUILESS_MAIN(PowerCutProgramTest)
#include "tst_powercut_program.moc"
