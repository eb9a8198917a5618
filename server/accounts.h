#pragma once

#include "http.h"
#include "services.h"

namespace plodwise::server {

// Accounts and sign-in: guests, registration and password sign-in, e-mailed codes, password
// changes, moving a guest's tasks, and the bearer tokens that every other endpoint checks.
class Accounts {
public:
    explicit Accounts(Services services)
        : m_s(services) {}

    // The caller of the request: 401 without a live token issued to this device.
    Session authenticate(const RequestContext& request);

    Response guest(const RequestContext& request);
    Response login(const RequestContext& request);
    Response registerAccount(const RequestContext& request);
    Response me(const Session& session);
    Response claimGuest(const RequestContext& request, const Session& session);
    Response sendVerificationCode(const RequestContext& request);
    Response sendResetCode(const RequestContext& request);
    Response resetPassword(const RequestContext& request);
    Response changePassword(const RequestContext& request, const Session& session);

private:
    QString issueToken(qint64 userId, const RequestContext& request);
    Response tokenAnswer(qint64 userId, const std::optional<QString>& email, const QString& token,
                         int status);
    void sendCode(const RequestContext& request, const QString& email, const QString& purpose);
    // Spends the code: 400 when it is missing, expired, used up or wrong (a wrong try counts).
    void consumeCode(const QString& email, const QString& purpose, const QString& code);
    void rejectLogin(const QString& emailBucket, const QString& addressBucket);
    const QString& dummyHash();

    Services m_s;
    QString m_dummyHash;
};

} // namespace plodwise::server
