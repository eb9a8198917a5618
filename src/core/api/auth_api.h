#pragma once

#include "api/api_client.h"
#include "models/user.h"

#include <memory>

namespace plodwise {

// The account endpoints under /auth. Every call but me() turns any failure of the exchange
// into an ApiException: the server's own message for a refusal, isNetworkError for no answer.
class AuthApi {
public:
    explicit AuthApi(std::shared_ptr<ApiClient> client);

    QCoro::Task<CurrentUser> me();
    QCoro::Task<AuthResult> guest();
    QCoro::Task<AuthResult> login(QString email, QString password);
    QCoro::Task<AuthResult> registerAccount(QString email, QString password,
                                            QString verificationCode);
    // Moves the guest account's tasks into the account of the stored token.
    QCoro::Task<void> claimGuest(QString guestToken);
    QCoro::Task<void> sendVerificationCode(QString email, QString lang);
    QCoro::Task<void> sendResetCode(QString email, QString lang);
    QCoro::Task<void> resetPassword(QString email, QString verificationCode, QString newPassword);
    // currentPassword is "" when the account has no password yet.
    QCoro::Task<AuthResult> changePassword(QString currentPassword, QString newPassword);

private:
    QCoro::Task<ApiResponse> post(QString path, std::optional<QJsonObject> body);
    QCoro::Task<AuthResult> authResult(QString path, std::optional<QJsonObject> body,
                                       QList<int> accepted, const char* fallback);
    QCoro::Task<void> noResult(QString path, QJsonObject body, const char* fallback);

    std::shared_ptr<ApiClient> m_client;
};

// The refusal of an auth request: the body's non-empty "message", else the fallback.
ApiException authError(int status, const QJsonValue& body, const QString& fallback);

} // namespace plodwise
