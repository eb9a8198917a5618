#include "platform/secret_store.h"

#include <QCoro/QCoroSignal>
#include <QDebug>
#include <QPointer>
#include <qt6keychain/keychain.h>

namespace plodwise {
namespace {

const QString kService = QStringLiteral("Plodwise");

// Starts the job and waits for it; nothing when no store answered in time. The job
// deletes itself once finished, also when it finishes after the time-out.
template<typename Job>
QCoro::Task<std::optional<QKeychain::Error>> run(Job* job, std::chrono::milliseconds timeout) {
    job->setAutoDelete(true);
    const QPointer<Job> alive(job);
    job->start();
    const auto finished = co_await qCoro(job, &QKeychain::Job::finished, timeout);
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
