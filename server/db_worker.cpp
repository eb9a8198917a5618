/*
 * Runs database jobs one at a time on a single thread that owns its own Database connection. The
 * constructor blocks until that connection is open and rethrows any error from opening it. post()
 * queues a job under the mutex and wakes the thread, which runs the before-each hook and then the
 * job outside the lock. Destruction discards jobs still queued and joins the thread.
 */
#include "db_worker.h"

#include "database.h"

#include <exception>
#include <future>
#include <memory>

namespace plodwise::server {

DbWorker::DbWorker(const QString& location) {
    // Shared: the thread may still be inside set_value() when the waiting here has ended.
    auto opened = std::make_shared<std::promise<void>>();
    std::future<void> ready = opened->get_future();
    // A Qt SQL connection may only be used on the thread that opened it.
    m_thread.reset(QThread::create([this, location, opened] {
        try {
            // The connection is opened here on the worker thread, and reset on it too once run()
            // returns.
            m_db = std::make_unique<Database>(location);
        } catch (...) {
            opened->set_exception(std::current_exception());
            return;
        }
        opened->set_value();
        run();
        m_db.reset();
    }));
    m_thread->setObjectName(QStringLiteral("database writes"));
    m_thread->start();
    try {
        ready.get();
    } catch (...) {
        // The thread has already returned; waiting lets it end before the error leaves the
        // constructor.
        m_thread->wait();
        throw;
    }
}

DbWorker::~DbWorker() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        // Jobs not yet started are dropped and never run.
        m_jobs.clear();
    }
    m_wake.notify_one();
    m_thread->wait();
}

void DbWorker::post(std::function<void()> job) {
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void DbWorker::setBeforeEachJob(std::function<void()> hook) {
    const std::lock_guard lock(m_mutex);
    m_beforeEachJob = std::move(hook);
}

void DbWorker::run() {
    for (;;) {
        std::function<void()> job;
        std::function<void()> before;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            // Stopping wins over pending jobs.
            if (m_stopping)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            // The hook is copied under the lock, so setBeforeEachJob() may replace it while a job
            // runs.
            before = m_beforeEachJob;
        }
        if (before)
            before();
        job();
    }
}

} // namespace plodwise::server
