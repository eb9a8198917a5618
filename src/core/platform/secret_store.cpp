#include "platform/secret_store.h"

#include "platform/dbus_reply.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDebug>
#include <QPointer>
#include <QTimer>
#include <coroutine>
#include <memory>
#include <qt6keychain/keychain.h>

namespace plodwise {
namespace {

const QString kService = QStringLiteral("Plodwise");

const QString kSecrets = QStringLiteral("org.freedesktop.secrets");
const QString kSecretsPath = QStringLiteral("/org/freedesktop/secrets");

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

// Values go to the default collection. Only its state is read here: neither Unlock nor
// CreateCollection is called, so the question itself never makes the desktop prompt.
QCoro::Task<SecretStore::Access> KeychainSecretStore::access() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return Access::missing;
    const int timeout = int(m_timeout.count());

    QDBusMessage readAlias = QDBusMessage::createMethodCall(
        kSecrets, kSecretsPath, QStringLiteral("org.freedesktop.Secret.Service"),
        QStringLiteral("ReadAlias"));
    readAlias << QStringLiteral("default");
    const QDBusMessage alias = co_await DBusReply(bus.asyncCall(readAlias, timeout));
    if (alias.type() != QDBusMessage::ReplyMessage || alias.arguments().isEmpty()) {
        qDebug().noquote() << "secret service did not answer:" << alias.errorMessage();
        co_return Access::missing;
    }
    const QString collection = qdbus_cast<QDBusObjectPath>(alias.arguments().constFirst()).path();
    // No default collection yet: the first value would make the desktop ask for a password
    // for a new one.
    if (collection.isEmpty() || collection == QLatin1String("/"))
        co_return Access::prompts;

    QDBusMessage get = QDBusMessage::createMethodCall(
        kSecrets, collection, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    const QDBusMessage locked = co_await DBusReply(bus.asyncCall(get, timeout));
    if (locked.type() != QDBusMessage::ReplyMessage || locked.arguments().isEmpty()) {
        // Cannot tell: take it as locked rather than risk a prompt.
        qDebug().noquote() << "secret service did not say whether it is locked:"
                           << locked.errorMessage();
        co_return Access::prompts;
    }
    const QVariant value = qdbus_cast<QDBusVariant>(locked.arguments().constFirst()).variant();
    if (value.typeId() != QMetaType::Bool || value.toBool())
        co_return Access::prompts;
    co_return Access::open;
}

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
