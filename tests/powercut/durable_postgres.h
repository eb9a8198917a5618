#pragma once

#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <memory>
#include <pwd.h>
#include <stdexcept>
#include <unistd.h>

namespace powercut {

// A throw-away PostgreSQL cluster with fsync on, as in production, that can be stopped the way
// a crash stops it (pg_ctl -m immediate: no shutdown checkpoint, recovery from the log at the
// next start).
class DurablePostgres {
public:
    // Nothing when PostgreSQL is not installed; throws when it does not start.
    static std::unique_ptr<DurablePostgres> start() {
        const QString bin = binFolder();
        if (bin.isEmpty())
            return nullptr;
        auto cluster = std::unique_ptr<DurablePostgres>(new DurablePostgres(bin));
        // initdb refuses to run as root: the cluster belongs to the postgres user.
        if (geteuid() == 0) {
            const passwd* pg = getpwnam("postgres");
            if (!pg || chown(qPrintable(cluster->m_dir.path()), pg->pw_uid, pg->pw_gid) != 0)
                throw std::runtime_error("cannot hand the cluster folder to the postgres user");
        }
        QString output;
        // initdb's own syncing only costs time here: the cuts keep the page cache.
        if (!cluster->run(QStringLiteral("initdb"),
                          {"-D", cluster->data(), "-U", "postgres", "--auth=trust", "-E", "UTF8",
                           "--no-sync"},
                          &output))
            throw std::runtime_error("initdb failed: " + output.toStdString());
        cluster->startAgain();
        return cluster;
    }

    ~DurablePostgres() { stopImmediately(); }

    void startAgain() {
        const QString options =
            QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=on "
                           "-c synchronous_commit=on -c full_page_writes=on")
                .arg(m_port)
                .arg(m_dir.path());
        QString output;
        if (!run(QStringLiteral("pg_ctl"),
                 {"-D", data(), "-l", m_dir.filePath("log"), "-o", options, "-w", "start"},
                 &output))
            throw std::runtime_error("pg_ctl start failed: " + output.toStdString());
        m_running = true;
    }

    // As a crash: every backend ends at once, nothing is checkpointed.
    void stopImmediately() {
        if (m_running)
            run(QStringLiteral("pg_ctl"), {"-D", data(), "-m", "immediate", "-w", "stop"});
        m_running = false;
    }

    // A new, empty database; its URL.
    QString createDatabase(const QString& name) {
        {
            QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"),
                                                           QStringLiteral("powercut-admin"));
            admin.setHostName(QStringLiteral("127.0.0.1"));
            admin.setPort(m_port);
            admin.setUserName(QStringLiteral("postgres"));
            admin.setDatabaseName(QStringLiteral("postgres"));
            if (!admin.open())
                throw std::runtime_error("cannot reach the cluster: " +
                                         admin.lastError().text().toStdString());
            QSqlQuery query(admin);
            // The name is the test's own: letters and underscores.
            if (!query.exec(QStringLiteral("CREATE DATABASE %1").arg(name)))
                throw std::runtime_error("CREATE DATABASE failed: " +
                                         query.lastError().text().toStdString());
            admin.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("powercut-admin"));
        return QStringLiteral("postgres://postgres@127.0.0.1:%1/%2").arg(m_port).arg(name);
    }

private:
    explicit DurablePostgres(QString bin)
        : m_bin(std::move(bin)) {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
    }

    static QString binFolder() {
        const QDir root(QStringLiteral("/usr/lib/postgresql"));
        const QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (auto it = versions.crbegin(); it != versions.crend(); ++it) {
            const QString bin = root.filePath(*it + QStringLiteral("/bin"));
            if (QFile::exists(bin + QStringLiteral("/initdb")))
                return bin;
        }
        return {};
    }

    QString data() const { return m_dir.filePath(QStringLiteral("data")); }

    bool run(const QString& tool, const QStringList& args, QString* output = nullptr) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        const QString program = m_bin + u'/' + tool;
        if (geteuid() == 0)
            process.start(QStringLiteral("runuser"),
                          QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                      QStringLiteral("--"), program} +
                              args);
        else
            process.start(program, args);
        const bool finished = process.waitForFinished(120000);
        if (output)
            *output = QString::fromLocal8Bit(process.readAll());
        return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    QString m_bin;
    QTemporaryDir m_dir;
    quint16 m_port = 0;
    bool m_running = false;
};

} // namespace powercut
