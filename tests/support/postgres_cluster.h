#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace testing {

// A throw-away PostgreSQL cluster in a temp folder, on a free port, run by the postgres user.
class PostgresCluster {
public:
    // `fast`: fsync off, for tests that never cut the power. `durable`: fsync on, as in
    // production, for tests that cut it.
    enum class Sync { fast, durable };

    // Nothing when PostgreSQL is not installed; throws a message when it fails to start.
    static std::unique_ptr<PostgresCluster> start(Sync sync = Sync::fast);
    ~PostgresCluster();

    // A new, empty database; its URL.
    QString createDatabase();
    // Starts a fast restart of the cluster (every connection is cut) and returns at once; the
    // process has ended when the cluster takes connections again.
    std::unique_ptr<QProcess> startRestart();
    // As a crash: every backend ends at once, nothing is checkpointed, and the next start
    // recovers from the log.
    void stopImmediately();
    // Starts the stopped cluster again; throws when it does not start.
    void startAgain();

private:
    PostgresCluster() = default;
    bool run(const QString& tool, const QStringList& args, QString* output = nullptr);
    // Starts a tool of the cluster as the user that owns it.
    void launch(QProcess& process, const QString& tool, const QStringList& args);
    QString data() const;

    QString m_bin;
    QTemporaryDir m_dir;
    Sync m_sync = Sync::fast;
    quint16 m_port = 0;
    bool m_running = false;
    int m_databases = 0;
};

} // namespace testing
