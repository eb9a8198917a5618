// Start-up figures of the program under Xvfb: time from launch until the list of 200 tasks
// has been painted (median of 10), and resident memory 3 s after start with the list loaded.
// A minimal Qt Widgets window is measured in the same run, to its first painted frame.
//
//   bench_startup <plodwise> <minimal_widget> <plodwise-server>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

const QByteArray kDevice = "bench-device";
const QByteArray kDesktopKey = "56f66e62c8da46ed5111d7fff81924bb6a38ecaad8cc2f36";

quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QJsonValue request(QNetworkAccessManager& http, const QByteArray& method, const QUrl& url,
                   const QByteArray& token, const QJsonObject& body = {}) {
    QNetworkRequest r(url);
    r.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    r.setRawHeader("X-Device-Id", kDevice);
    r.setRawHeader("X-Plodwise-Client", "desktop");
    r.setRawHeader("X-Plodwise-Desktop-Key", kDesktopKey);
    if (!token.isEmpty())
        r.setRawHeader("Authorization", "Bearer " + token);
    std::unique_ptr<QNetworkReply> reply(
        http.sendCustomRequest(r, method, QJsonDocument(body).toJson(QJsonDocument::Compact)));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    return QJsonDocument::fromJson(reply->readAll()).object();
}

// Milliseconds from launch to a line that starts with `mark`; -1 when it never came.
qint64 timeTo(const QString& program, const QProcessEnvironment& env, const QByteArray& mark) {
    QProcess p;
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(program, {});
    qint64 ms = -1;
    QByteArray out;
    while (p.waitForReadyRead(20000)) {
        out += p.readAll();
        const qsizetype at = out.indexOf(mark);
        if (at >= 0 && out.indexOf('\n', at) > at) {
            ms = t.elapsed();
            const QByteArray line = out.mid(at, out.indexOf('\n', at) - at);
            // The program says what it painted: the list, and how long it is.
            if (mark == "list-shown" && line != "list-shown content 200") {
                std::fprintf(stderr, "the list did not load: %s\n", line.constData());
                ms = -1;
            }
            break;
        }
    }
    p.kill();
    p.waitForFinished();
    return ms;
}

qint64 rssKiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLongLong();
    }
    return -1;
}

qint64 memoryAfter3s(const QString& program, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, {});
    p.waitForStarted();
    QThread::sleep(3);
    QCoreApplication::processEvents();
    const qint64 rss = rssKiB(p.processId());
    p.kill();
    p.waitForFinished();
    return rss;
}

double median(std::vector<qint64> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : double(v[v.size() / 2]);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: bench_startup <plodwise> <minimal_widget> <plodwise-server>\n");
        return 2;
    }
    const QString program = argv[1];
    const QString minimal = argv[2];
    const QString serverBin = argv[3];
    QTemporaryDir dir;

    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"), {":97", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"});
    QThread::msleep(700);

    const quint16 port = freePort();
    QProcess server;
    server.start(serverBin, {"--listen", QStringLiteral("127.0.0.1:%1").arg(port), "--database",
                             dir.filePath("bench.sqlite3"), "--outbox", dir.filePath("outbox")});
    server.waitForStarted();
    QThread::msleep(800);

    // A guest account with 200 tasks, signed in on this machine.
    QNetworkAccessManager http;
    const QString api = QStringLiteral("http://127.0.0.1:%1/api").arg(port);
    const QByteArray token = request(http, "POST", QUrl(api + "/auth/guest"), {})
                                 .toObject()
                                 .value("token")
                                 .toString()
                                 .toUtf8();
    for (int i = 0; i < 200; ++i)
        request(http, "POST", QUrl(api + "/tasks"), token,
                {{"text", QStringLiteral("Task number %1").arg(i)}, {"targetCount", 1 + i % 3}});
    QDir().mkpath(dir.filePath("appdata/Plodwise"));
    QDir().mkpath(dir.filePath("config/Plodwise"));
    QFile id(dir.filePath("appdata/Plodwise/device-id"));
    id.open(QIODevice::WriteOnly);
    id.write(kDevice);
    id.close();
    QFile prefs(dir.filePath("config/Plodwise/preferences.json"));
    prefs.open(QIODevice::WriteOnly);
    prefs.write(QJsonDocument(QJsonObject{{"plodwise_token", QString::fromUtf8(token)},
                                          {"plodwise_autostart_init", true}})
                    .toJson());
    prefs.close();
    QFile settings(QFileInfo(program).absolutePath() + "/plodwise.json");
    settings.open(QIODevice::WriteOnly);
    settings.write(QJsonDocument(QJsonObject{{"apiBaseUrl", api}}).toJson());
    settings.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", ":97");
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("APPDATA", dir.filePath("appdata"));
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("PLODWISE_REPORT_FIRST_FRAME", "1");
    env.remove("DBUS_SESSION_BUS_ADDRESS");

    std::vector<qint64> ours;
    std::vector<qint64> theirs;
    for (int i = 0; i < 10; ++i) {
        ours.push_back(timeTo(program, env, "list-shown"));
        theirs.push_back(timeTo(minimal, env, "first-frame"));
    }
    std::printf("start to the painted list of 200 tasks, median of 10: Plodwise %.0f ms; "
                "minimal Qt Widgets window to its first frame %.0f ms\n",
                median(ours), median(theirs));
    std::printf(
        "resident memory 3 s after start (200 tasks): Plodwise %.1f MiB, minimal %.1f MiB\n",
        memoryAfter3s(program, env) / 1024.0, memoryAfter3s(minimal, env) / 1024.0);

    settings.remove();
    server.terminate();
    server.waitForFinished();
    xvfb.terminate();
    xvfb.waitForFinished();
    return 0;
}
