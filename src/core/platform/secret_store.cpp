#include "platform/secret_store.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QTimer>
#include <coroutine>
#include <memory>
#include <qt6keychain/keychain.h>

namespace plodwise {
namespace {

const QString kService = QStringLiteral("Plodwise");

// Resumes when the job has finished or the time is up, whichever comes first. It resumes inside
// the job's signal, while the job (which deletes itself later) can still be read. (QCoro 0.8's
// signal wait with a time-out never resumed when a keyring could not show its prompt.)
class FinishedOrTimeUp {
public:
    FinishedOrTimeUp(QKeychain::Job* job, std::chrono::milliseconds timeout)
        : m_job(job)
        , m_timeout(timeout) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) {
        auto* timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        const auto state = m_state;
        const auto end = [state, timer, waiting](bool finished) {
            if (state->ended)
                return;
            state->ended = true;
            state->finished = finished;
            QObject::disconnect(state->connection);
            timer->stop();
            timer->deleteLater();
            waiting.resume();
        };
        state->connection =
            QObject::connect(m_job, &QKeychain::Job::finished, timer, [end] { end(true); });
        QObject::connect(timer, &QTimer::timeout, timer, [end] { end(false); });
        timer->start(m_timeout);
    }
    bool await_resume() const noexcept { return m_state->finished; }

private:
    struct State {
        bool ended = false;
        bool finished = false;
        QMetaObject::Connection connection;
    };
    QKeychain::Job* m_job;
    std::chrono::milliseconds m_timeout;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// Starts the job and waits for it; nothing when no store answered in time. The job
// deletes itself once finished, also when it finishes after the time-out.
template<typename Job>
QCoro::Task<std::optional<QKeychain::Error>> run(Job* job, std::chrono::milliseconds timeout) {
    job->setAutoDelete(true);
    const QPointer<Job> alive(job);
    job->start();
    const bool finished = co_await FinishedOrTimeUp(job, timeout);
    if (!finished || !alive) {
        qDebug() << "secret store did not answer in time";
        co_return std::nullopt;
    }
    const QKeychain::Error error = job->error();
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound)
        qDebug().noquote() << "secret store failed:" << job->errorString();
    co_return error;
}

bool answered(const std::optional<QKeychain::Error>& error) {
    return error && (*error == QKeychain::NoError || *error == QKeychain::EntryNotFound);
}

} // namespace

KeychainSecretStore::KeychainSecretStore(std::chrono::milliseconds timeout)
    : m_timeout(timeout) {}

QCoro::Task<SecretStore::Read> KeychainSecretStore::read(QString key) {
    auto* job = new QKeychain::ReadPasswordJob(kService);
    job->setKey(key);
    const QPointer<QKeychain::ReadPasswordJob> alive(job);
    const auto error = co_await run(job, m_timeout);
    if (!answered(error) || !alive)
        co_return Read{};
    if (*error == QKeychain::EntryNotFound)
        co_return Read{true, std::nullopt};
    co_return Read{true, job->textData()};
}

QCoro::Task<bool> KeychainSecretStore::write(QString key, QString value) {
    auto* job = new QKeychain::WritePasswordJob(kService);
    job->setKey(key);
    job->setTextData(value);
    const auto error = co_await run(job, m_timeout);
    co_return answered(error);
}

QCoro::Task<bool> KeychainSecretStore::remove(QString key) {
    auto* job = new QKeychain::DeletePasswordJob(kService);
    job->setKey(key);
    const auto error = co_await run(job, m_timeout);
    co_return answered(error);
}

} // namespace plodwise
