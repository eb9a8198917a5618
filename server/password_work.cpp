#include "password_work.h"

#include "http.h"

#include <QThread>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>

namespace plodwise::server {

namespace {

// A worker runs at a lower priority than the event loop, so that when they compete for a core
// the requests waiting on the loop go first and only the sign-ins wait longer.
void yieldToTheLoop() {
    thread_local bool lowered = false;
    if (!lowered) {
        lowered = true;
        setpriority(PRIO_PROCESS, id_t(gettid()), 10);
    }
}

} // namespace

template<typename T>
struct PasswordWork::TypedJob final : Job {
    explicit TypedJob(std::function<T()> work)
        : work(std::move(work)) {}
    void execute() override {
        try {
            result = work();
        } catch (...) {
            error = std::current_exception();
        }
    }
    std::function<T()> work;
    std::optional<T> result;
};

// Suspends the awaiting coroutine and hands the job to the workers. It holds plain pointers:
// GCC 12 may destroy an awaiter's members twice, so the job's owner is a local of the
// coroutine instead.
struct PasswordWork::Submit {
    PasswordWork* owner;
    std::shared_ptr<Job>* job;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) {
        (*job)->waiter = waiter;
        owner->submit(*job);
    }
    void await_resume() const {
        if ((*job)->cancelled)
            throw Cancelled();
        if ((*job)->error)
            std::rethrow_exception((*job)->error);
    }
};

PasswordWork::Admission::Admission(Admission&& other) noexcept
    : m_owner(std::exchange(other.m_owner, nullptr))
    , m_address(std::move(other.m_address)) {}

PasswordWork::Admission::~Admission() {
    if (m_owner)
        m_owner->release(m_address);
}

PasswordWork::PasswordWork(int threads, int perAddress)
    : m_perAddress(perAddress) {
    if (threads <= 0)
        threads = qBound(1, QThread::idealThreadCount() - 1, 4);
    m_pool.setMaxThreadCount(threads);
    // Each worker holds one argon2id buffer; a longer queue only makes clients wait longer.
    m_maxAdmitted = 32 * threads;
}

PasswordWork::~PasswordWork() {
    m_pool.clear();
    m_pool.waitForDone();
    // Every coroutine still waiting ends now, so none is left suspended for ever.
    const auto pending = std::exchange(m_pending, {});
    for (const auto& job : pending) {
        job->cancelled = true;
        job->waiter.resume();
    }
}

PasswordWork::Admission PasswordWork::admit(const QHostAddress& address) {
    const QString key = address.toString();
    int& count = m_perAddressCount[key];
    if (count >= m_perAddress) {
        if (count == 0)
            m_perAddressCount.remove(key);
        throw HttpError(429,
                        QStringLiteral("Too many sign-ins at once from this address; try again "
                                       "in a moment."),
                        1);
    }
    if (m_admitted >= m_maxAdmitted) {
        if (count == 0)
            m_perAddressCount.remove(key);
        throw HttpError(503, QStringLiteral("The server is busy; try again in a moment."), 1);
    }
    ++count;
    ++m_admitted;
    return Admission(this, key);
}

void PasswordWork::release(const QString& address) {
    --m_admitted;
    const auto it = m_perAddressCount.find(address);
    if (it != m_perAddressCount.end() && --*it <= 0)
        m_perAddressCount.erase(it);
}

void PasswordWork::submit(std::shared_ptr<Job> job) {
    m_pending.insert(job.get(), job);
    // The destructor waits for every worker before it goes, so `this` outlives this call.
    m_pool.start([this, job, before = m_beforeEachJob] {
        yieldToTheLoop();
        if (before)
            before();
        job->execute();
        QMetaObject::invokeMethod(
            this, [this, raw = job.get()] { handBack(raw); }, Qt::QueuedConnection);
    });
}

void PasswordWork::handBack(Job* job) {
    const auto it = m_pending.find(job);
    if (it == m_pending.end())
        return;
    const std::shared_ptr<Job> kept = *it;
    m_pending.erase(it);
    kept->waiter.resume();
}

template<typename T, typename Work>
QCoro::Task<T> PasswordWork::run(Work work) {
    auto typed = std::make_shared<TypedJob<T>>(std::function<T()>(std::move(work)));
    std::shared_ptr<Job> job = typed;
    Submit submit{this, &job};
    co_await submit;
    T result = std::move(*typed->result);
    co_return result;
}

QCoro::Task<bool> PasswordWork::verify(QString encodedHash, QString password) {
    return run<bool>([encodedHash = std::move(encodedHash), password = std::move(password)] {
        return crypto::verifyPassword(encodedHash, password);
    });
}

QCoro::Task<QString> PasswordWork::hash(QString password, crypto::PasswordCost cost) {
    return run<QString>(
        [password = std::move(password), cost] { return crypto::hashPassword(password, cost); });
}

} // namespace plodwise::server
