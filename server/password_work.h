#pragma once

#include "crypto.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QThreadPool>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>

namespace plodwise::server {

// Argon2id takes tens of milliseconds per password. Done on the event loop, a few clients
// signing in would hold up every other request, so it runs here, on a few worker threads,
// and each result is handed back on the loop. The database is never touched from a worker.
class PasswordWork final : public QObject {
public:
    // Thrown into work that was still waiting when the server shut down.
    class Cancelled : public std::runtime_error {
    public:
        Cancelled()
            : std::runtime_error("the server is shutting down") {}
    };

    // One request's place in the queue; the place is free again when this goes.
    class Admission {
    public:
        Admission(Admission&& other) noexcept;
        Admission& operator=(Admission&&) = delete;
        ~Admission();

    private:
        friend class PasswordWork;
        Admission(PasswordWork* owner, QString address)
            : m_owner(owner)
            , m_address(std::move(address)) {}
        PasswordWork* m_owner;
        QString m_address;
    };

    // `threads` 0 picks one fewer than the cores, 1 to 4.
    PasswordWork(int threads, int perAddress);
    // Work that has not run yet is dropped; those awaiting it get Cancelled.
    ~PasswordWork() override;

    // A place for one more request from `address`: 429 when that address already has
    // `perAddress` requests waiting, 503 when the whole queue is full.
    Admission admit(const QHostAddress& address);

    QCoro::Task<bool> verify(QString encodedHash, QString password);
    QCoro::Task<QString> hash(QString password, crypto::PasswordCost cost);

    // Jobs waiting, running, or finished but not yet handed back.
    int inFlight() const { return int(m_pending.size()); }
    // Run on the worker before each job: lets a test hold password work where it can see it.
    void setBeforeEachJob(std::function<void()> hook) { m_beforeEachJob = std::move(hook); }
    int threads() const { return m_pool.maxThreadCount(); }

private:
    struct Job {
        virtual ~Job() = default;
        virtual void execute() = 0; // on a worker
        std::coroutine_handle<> waiter;
        std::exception_ptr error;
        bool cancelled = false;
    };
    template<typename T>
    struct TypedJob;
    struct Submit;

    template<typename T, typename Work>
    QCoro::Task<T> run(Work work);
    void submit(std::shared_ptr<Job> job);
    void handBack(Job* job);
    void release(const QString& address);

    QThreadPool m_pool;
    int m_perAddress;
    int m_maxAdmitted;
    int m_admitted = 0;
    QHash<QString, int> m_perAddressCount;
    QHash<Job*, std::shared_ptr<Job>> m_pending;
    std::function<void()> m_beforeEachJob;
};

} // namespace plodwise::server
