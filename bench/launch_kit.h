#pragma once

// What the out-of-process benchmarks share: a throw-away plodwise-server and Xvfb display, a
// home folder where the program starts signed in, and launch, memory and CPU readings.

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace bench {

inline const QByteArray kDevice = "bench-device";
inline const QByteArray kDesktopKey = "56f66e62c8da46ed5111d7fff81924bb6a38ecaad8cc2f36";

inline quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// One request as the desktop program sends it; the answer's JSON object.
inline QJsonValue request(QNetworkAccessManager& http, const QByteArray& method, const QUrl& url,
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

// Task `i` of a day's mix, as a create body: mostly today, some overdue, tomorrow and later;
// one to three boxes; long titles and notes now and then.
inline QJsonObject dayMixTask(int i, QDate today) {
    static const char* words[] = {"Read",  "the",  "report", "call",  "Sam",    "about",
                                  "plans", "for",  "spring", "water", "plants", "and",
                                  "tidy",  "desk", "review", "notes", "send",   "photos"};
    QString text = QStringLiteral("Task %1").arg(i);
    for (int w = 0; w < (i * 7) % 19; ++w)
        text += QLatin1Char(' ') + QLatin1String(words[(i + w) % 18]);
    const int offset = i % 10 == 0 ? -2 : i % 10 == 1 ? 1 : i % 10 == 2 ? 5 : 0;
    QJsonObject body{{"text", text},
                     {"type", "once"},
                     {"targetCount", 1 + i % 3},
                     {"dueDate", today.addDays(offset).toString(Qt::ISODate)}};
    if (i % 6 == 0)
        body.insert("description", QStringLiteral("Notes for task %1").arg(i));
    return body;
}

inline qint64 rssKiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLongLong();
    }
    return -1;
}

// Voluntary context switches of each thread of the process: a thread that sleeps in its event
// loop and is woken adds one.
inline QMap<QString, qint64> switchesByThread(qint64 pid) {
    QMap<QString, qint64> out;
    for (const QString& tid : QDir(QStringLiteral("/proc/%1/task").arg(pid))
                                  .entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(QStringLiteral("/proc/%1/task/%2/status").arg(pid).arg(tid));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:"))
                out.insert(tid, line.mid(24).trimmed().toLongLong());
        }
    }
    return out;
}

struct Wakeups {
    qint64 mainThread = -1; // the event loop's own
    qint64 allThreads = -1; // threads that ended meanwhile are left out
};

// How often the process woke up during `seconds` while nobody touched it, read from outside.
inline Wakeups idleWakeups(qint64 pid, int seconds) {
    const QMap<QString, qint64> before = switchesByThread(pid);
    QThread::sleep(seconds);
    const QMap<QString, qint64> after = switchesByThread(pid);
    Wakeups w{0, 0};
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const qint64 n = it.value() - before.value(it.key(), 0);
        w.allThreads += n;
        if (it.key() == QString::number(pid))
            w.mainThread = n;
    }
    return w;
}

inline double cpuMs(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray all = stat.readAll();
    // Fields after the command's closing parenthesis; utime and stime are the 12th and 13th.
    const QList<QByteArray> f = all.mid(all.lastIndexOf(')') + 2).split(' ');
    const double ticks = f.value(11).toDouble() + f.value(12).toDouble();
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

struct Run {
    qint64 shownMs = -1;
    double rssMiB = -1;
    double cpuMs = -1;
    Wakeups idle;
};

// Launch until the line `mark` ("list-shown" or "first-frame"), then memory and CPU 3 s after
// the mark; with `idleSeconds`, also the wake-ups over that long once 5 s more have passed. A
// list that shows anything but `expectedTasks` loaded counts as no start.
inline Run measure(const QString& program, const QProcessEnvironment& env, const QByteArray& mark,
                   qint64 expectedTasks, const QStringList& args = {}, int idleSeconds = 0) {
    Run run;
    QProcess p;
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    QByteArray out;
    while (p.waitForReadyRead(60000)) {
        out += p.readAll();
        const qsizetype at = out.indexOf(mark);
        if (at >= 0 && out.indexOf('\n', at) > at) {
            run.shownMs = t.elapsed();
            const QByteArray line = out.mid(at, out.indexOf('\n', at) - at);
            if (mark == "list-shown" &&
                line != QByteArray("list-shown content ") + QByteArray::number(expectedTasks)) {
                std::fprintf(stderr, "the list did not load: %s\n", line.constData());
                run.shownMs = -1;
            }
            break;
        }
    }
    const qint64 readAt = t.elapsed() + 3000;
    QThread::msleep(std::max<qint64>(0, readAt - t.elapsed()));
    run.rssMiB = rssKiB(p.processId()) / 1024.0;
    run.cpuMs = cpuMs(p.processId());
    if (idleSeconds > 0) {
        QThread::sleep(5);
        run.idle = idleWakeups(p.processId(), idleSeconds);
    }
    p.kill();
    p.waitForFinished();
    return run;
}

template<typename T>
T medianOf(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? T(-1) : v[v.size() / 2];
}

inline Run medianRun(const std::vector<Run>& runs) {
    std::vector<qint64> shown;
    std::vector<double> rss;
    std::vector<double> cpu;
    std::vector<qint64> mainWake;
    std::vector<qint64> allWake;
    for (const Run& r : runs) {
        shown.push_back(r.shownMs);
        rss.push_back(r.rssMiB);
        cpu.push_back(r.cpuMs);
        mainWake.push_back(r.idle.mainThread);
        allWake.push_back(r.idle.allThreads);
    }
    return {medianOf(shown), medianOf(rss), medianOf(cpu), {medianOf(mainWake), medianOf(allWake)}};
}

// The lowest and highest memory reading of the runs.
inline std::pair<double, double> rssSpread(const std::vector<Run>& runs) {
    std::vector<double> rss;
    for (const Run& r : runs)
        rss.push_back(r.rssMiB);
    std::sort(rss.begin(), rss.end());
    return rss.empty() ? std::pair{-1.0, -1.0} : std::pair{rss.front(), rss.back()};
}

// An Xvfb display, a plodwise-server on a free port with its data in a temporary folder, and
// the environment in which `program` starts as a signed-in user of it.
class Bed {
public:
    Bed(const QString& display, const QString& serverBin, const QString& program)
        : m_settingsFile(QFileInfo(program).absolutePath() + "/plodwise.json") {
        m_xvfb.start(QStringLiteral("Xvfb"),
                     {display, "-screen", "0", "1600x1000x24", "-nolisten", "tcp"});
        QThread::msleep(700);
        const quint16 port = freePort();
        m_server.start(serverBin,
                       {"--listen", QStringLiteral("127.0.0.1:%1").arg(port), "--database",
                        m_dir.filePath("bench.sqlite3"), "--outbox", m_dir.filePath("outbox")});
        m_server.waitForStarted();
        QThread::msleep(800);
        api = QStringLiteral("http://127.0.0.1:%1/api").arg(port);

        QFile settings(m_settingsFile);
        settings.open(QIODevice::WriteOnly);
        settings.write(QJsonDocument(QJsonObject{{"apiBaseUrl", api}}).toJson());

        env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("APPDATA", m_dir.filePath("appdata"));
        env.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
        env.insert("PLODWISE_REPORT_FIRST_FRAME", "1");
        env.remove("DBUS_SESSION_BUS_ADDRESS");
    }

    ~Bed() {
        QFile::remove(m_settingsFile);
        m_server.terminate();
        m_server.waitForFinished();
        m_xvfb.terminate();
        m_xvfb.waitForFinished();
    }

    QByteArray newGuest() {
        return request(http, "POST", QUrl(api + "/auth/guest"), {})
            .toObject()
            .value("token")
            .toString()
            .toUtf8();
    }

    // The program, started in `env`, comes up signed in with `token` on this machine.
    void signInProgram(const QByteArray& token) {
        QDir().mkpath(m_dir.filePath("appdata/Plodwise"));
        QDir().mkpath(m_dir.filePath("config/Plodwise"));
        QFile id(m_dir.filePath("appdata/Plodwise/device-id"));
        id.open(QIODevice::WriteOnly);
        id.write(kDevice);
        QFile prefs(m_dir.filePath("config/Plodwise/preferences.json"));
        prefs.open(QIODevice::WriteOnly);
        prefs.write(QJsonDocument(QJsonObject{{"plodwise_token", QString::fromUtf8(token)},
                                              {"plodwise_autostart_init", true}})
                        .toJson());
    }

    QString api;
    QProcessEnvironment env;
    QNetworkAccessManager http;

private:
    QTemporaryDir m_dir;
    QString m_settingsFile;
    QProcess m_xvfb;
    QProcess m_server;
};

} // namespace bench
