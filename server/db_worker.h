#pragma once

#include <QString>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace plodwise::server {

class Database;

// A thread with a database connection of its own, for the writes to PostgreSQL. There each
// statement is a round trip to another process and a commit waits for the server's log: done
// on the event loop, every write would hold up every read behind it. Jobs run one at a time in
// the order they were posted, each to its end (a commit or a rollback) before the next.
class DbWorker {
public:
    // Opens the connection on the new thread; throws DbError when it cannot.
    explicit DbWorker(const QString& location);
    // Lets the running job finish, drops the ones that have not started, and ends the thread.
    ~DbWorker();
    DbWorker(const DbWorker&) = delete;
    DbWorker& operator=(const DbWorker&) = delete;

    // The worker's connection: only to be used by jobs, on the worker.
    Database& database() { return *m_db; }
    void post(std::function<void()> job);
    // For tests: run on the worker before each job.
    void setBeforeEachJob(std::function<void()> hook);

private:
    void run();

    std::unique_ptr<QThread> m_thread;
    std::unique_ptr<Database> m_db;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::function<void()> m_beforeEachJob;
    bool m_stopping = false;
};

} // namespace plodwise::server
