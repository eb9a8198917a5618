#pragma once

#include "crypto.h"
#include "http.h"
#include "services.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QStringList>
#include <optional>

namespace plodwise::server {

// Accounts and sign-in: guests, registration and password sign-in, e-mailed codes, password
// changes, moving a guest's tasks, and the bearer tokens that every other endpoint checks.
class Accounts {
public:
    explicit Accounts(Services services)
        : m_s(services) {}

    // The caller of the request: 401 without a live token issued to this device.
    Session authenticate(const RequestContext& request);

    // What a token's row says about its holder.
    struct Holder {
        qint64 userId = 0;
        qint64 deviceId = 0;
        QString deviceKey;
        bool isGuest = false;
        QString client;
        QString os;
        qint64 syncVersion = 0;
    };
    // The token hash of the request's bearer token: 401 when it has none.
    static QString tokenHashOf(const RequestContext& request);
    // The holders of many tokens at once (PostgreSQL), by token hash.
    QHash<QString, Holder> holders(const QStringList& hashes);
    // authenticate() with the token's holder looked up already (nothing: no such token).
    Session admit(const RequestContext& request, const std::optional<Holder>& holder);

    Response guest(const RequestContext& request);
    Response me(const Session& session);
    Response claimGuest(const RequestContext& request, const Session& session);
    Response sendVerificationCode(const RequestContext& request);
    Response sendResetCode(const RequestContext& request);

    // These hash or check a password on the workers of PasswordWork and finish on the loop.
    QCoro::Task<Response> login(RequestContext request);
    QCoro::Task<Response> registerAccount(RequestContext request);
    QCoro::Task<Response> resetPassword(RequestContext request);
    QCoro::Task<Response> changePassword(RequestContext request, Session session);

private:
    crypto::PasswordCost passwordCost() const;
    QString issueToken(qint64 userId, const RequestContext& request);
    Response tokenAnswer(qint64 userId, const std::optional<QString>& email, const QString& token,
                         int status);
    void sendCode(const RequestContext& request, const QString& email, const QString& purpose);
    // Checks the code: 400 when it is missing, expired, used up or wrong (a wrong try counts).
    // Returns the code's row; the caller deletes it in the transaction that uses it.
    qint64 checkCode(const QString& email, const QString& purpose, const QString& code);
    // Deletes the code checked before; 400 when another request used it meanwhile.
    void spendCode(qint64 codeId);
    [[noreturn]] void rejectLogin(const QString& emailBucket, const QString& addressBucket);
    // A hash of a random password, so that a sign-in with an unknown e-mail takes as long as
    // one with a wrong password.
    QCoro::Task<QString> dummyHash();

    Services m_s;
    QString m_dummyHash;
};

} // namespace plodwise::server
