/*
 * Creates, starts, stops and restarts a disposable PostgreSQL cluster by running its command-line
 * tools, and creates databases in it through Qt's QPSQL driver. start finds the tools, picks a
 * port, runs initdb and then startAgain. After that, stopImmediately and startAgain may alternate
 * on the same data folder, and the destructor stops the cluster if it is still running. Every tool
 * runs through launch, which switches to the postgres user when the process runs as root.
 */
#include "postgres_cluster.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <pwd.h>
#include <stdexcept>
#include <unistd.h>

namespace testing {

namespace {

// Returns the bin folder of the last version folder in name order that holds initdb. With 15 and
// 16 installed, that is the one under 16; with no initdb anywhere, it is an empty string.
QString postgresBin() {
    const QDir root(QStringLiteral("/usr/lib/postgresql"));
    const QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (auto it = versions.crbegin(); it != versions.crend(); ++it) {
        const QString bin = root.filePath(*it + QStringLiteral("/bin"));
        if (QFile::exists(bin + QStringLiteral("/initdb")))
            return bin;
    }
    return {};
}

} // namespace

std::unique_ptr<PostgresCluster> PostgresCluster::start(Sync sync) {
    const QString bin = postgresBin();
    if (bin.isEmpty())
        return nullptr;
    auto cluster = std::unique_ptr<PostgresCluster>(new PostgresCluster);
    cluster->m_bin = bin;
    cluster->m_sync = sync;
    // initdb refuses to run as root: the cluster belongs to the postgres user.
    if (geteuid() == 0) {
        const passwd* pg = getpwnam("postgres");
        if (!pg)
            throw std::runtime_error("PostgreSQL is installed but there is no postgres user");
        if (chown(qPrintable(cluster->m_dir.path()), pg->pw_uid, pg->pw_gid) != 0)
            throw std::runtime_error("cannot hand the cluster folder to the postgres user");
    }
    {
        // The system picks a free port, which is released when the probe closes at the end of this
        // block so that the cluster can take it.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        cluster->m_port = probe.serverPort();
    }
    QString output;
    // initdb's own syncing only costs time: even the power-cut tests keep the page cache.
    if (!cluster->run(
            QStringLiteral("initdb"),
            {"-D", cluster->data(), "-U", "postgres", "--auth=trust", "--no-sync", "-E", "UTF8"},
            &output))
        throw std::runtime_error("initdb failed: " + output.toStdString());
    cluster->startAgain();
    return cluster;
}

PostgresCluster::~PostgresCluster() {
    stopImmediately();
}

QString PostgresCluster::data() const {
    return m_dir.filePath(QStringLiteral("data"));
}

void PostgresCluster::startAgain() {
    // Durable mode turns on flushing to disk and full-page writes; fast mode only turns fsync off.
    const QString sync = m_sync == Sync::durable
                             ? QStringLiteral("-c fsync=on -c synchronous_commit=on "
                                              "-c full_page_writes=on")
                             : QStringLiteral("-c fsync=off");
    // -k puts the Unix socket in the temporary folder, and the server listens only on the loopback
    // address.
    const QString options = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 %3")
                                .arg(m_port)
                                .arg(m_dir.path(), sync);
    QString output;
    // -w makes pg_ctl wait until the server accepts connections, so callers can connect at once.
    if (!run(QStringLiteral("pg_ctl"),
             {"-D", data(), "-l", m_dir.filePath("log"), "-o", options, "-w", "start"}, &output))
        throw std::runtime_error("pg_ctl start failed: " + output.toStdString());
    m_running = true;
}

void PostgresCluster::stopImmediately() {
    // Immediate mode skips the shutdown checkpoint. m_running stops a second call, such as the
    // destructor's, from running pg_ctl again.
    if (m_running)
        run(QStringLiteral("pg_ctl"), {"-D", data(), "-m", "immediate", "-w", "stop"});
    m_running = false;
}

void PostgresCluster::launch(QProcess& process, const QString& tool, const QStringList& args) {
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QString program = m_bin + u'/' + tool;
    if (geteuid() == 0)
        process.start(QStringLiteral("runuser"),
                      QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                  QStringLiteral("--"), program} +
                          args);
    else
        process.start(program, args);
}

bool PostgresCluster::run(const QString& tool, const QStringList& args, QString* output) {
    QProcess process;
    launch(process, tool, args);
    // Waits up to two minutes. Success needs a normal exit with code 0, and the output is read
    // even on failure.
    const bool finished = process.waitForFinished(120000);
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

std::unique_ptr<QProcess> PostgresCluster::startRestart() {
    auto process = std::make_unique<QProcess>();
    launch(*process, QStringLiteral("pg_ctl"),
           {"-D", data(), "-l", m_dir.filePath("log"), "-m", "fast", "-w", "restart"});
    // The caller owns the process and waits on it; it is not waited for here.
    return process;
}

QString PostgresCluster::createDatabase() {
    // The counter gives each call a new name: plodwise_test_1, then plodwise_test_2.
    const QString name = QStringLiteral("plodwise_test_%1").arg(++m_databases);
    const QString connection = QStringLiteral("cluster-admin");
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        admin.setHostName(QStringLiteral("127.0.0.1"));
        admin.setPort(m_port);
        admin.setUserName(QStringLiteral("postgres"));
        admin.setDatabaseName(QStringLiteral("postgres"));
        if (!admin.open())
            throw std::runtime_error("cannot reach the test cluster: " +
                                     admin.lastError().text().toStdString());
        QSqlQuery query(admin);
        // The name is ours, made of letters, digits and underscores.
        if (!query.exec(QStringLiteral("CREATE DATABASE %1").arg(name)))
            throw std::runtime_error("CREATE DATABASE failed: " +
                                     query.lastError().text().toStdString());
        admin.close();
    }
    // Removed only after the block has destroyed the QSqlDatabase and QSqlQuery that used the
    // connection.
    QSqlDatabase::removeDatabase(connection);
    return QStringLiteral("postgres://postgres@127.0.0.1:%1/%2").arg(m_port).arg(name);
}

} // namespace testing
