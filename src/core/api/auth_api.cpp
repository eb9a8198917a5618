/*
 * Wraps the /auth endpoints over ApiClient and reports refusals as ApiException. post() funnels
 * each POST. A 5xx that ApiClient threw as TransportError becomes an ApiException carrying the
 * server's message, and a network failure becomes one flagged as a network error. authResult() and
 * noResult() check the status against what they accept, then decode or discard the body, with
 * authError() choosing the message. me() goes straight to the client with GET.
 */
#include "api/auth_api.h"

#include "api/responses.h"

namespace plodwise {

// Example: status 400 with body {"message":"Wrong code"} gives "Wrong code" and keeps the whole
// object for callers, e.g. for retryAfterSeconds. {"message":""} or a non-object body gives the
// fallback, and a non-object body is not kept.
ApiException authError(int status, const QJsonValue& body, const QString& fallback) {
    if (!body.isObject())
        return ApiException(status, fallback);
    const QJsonObject object = body.toObject();
    const QJsonValue message = object.value(QStringLiteral("message"));
    const bool ownMessage = message.isString() && !message.toString().isEmpty();
    return ApiException(status, ownMessage ? message.toString() : fallback, object);
}

AuthApi::AuthApi(std::shared_ptr<ApiClient> client)
    : m_client(std::move(client)) {}

QCoro::Task<ApiResponse> AuthApi::post(QString path, std::optional<QJsonObject> body) {
    // The coroutine holds its own copy of the shared pointer, so the client stays alive across the
    // suspension.
    const auto client = m_client;
    try {
        co_return co_await client->post(std::move(path), std::move(body));
    } catch (const TransportError& e) {
        // A status of 500 or more arrives here as badResponse with its code; it gets the same
        // treatment as a 4xx refusal.
        if (e.kind() == TransportError::Kind::badResponse && e.statusCode())
            throw authError(*e.statusCode(), e.body(), QStringLiteral("Server error"));
        // Time-outs, connection failures and socket-caused errors go on below; any other
        // TransportError propagates unchanged.
        if (!isNetworkFailure(std::current_exception()))
            throw;
        const QString description = QString::fromUtf8(e.what());
        // Has no status and no body. The last flag marks it as a network error, which
        // isNetworkFailure and isTransientFailure read.
        throw ApiException(std::nullopt,
                           description.isEmpty() ? QStringLiteral("Network error") : description,
                           std::nullopt, true);
    }
}

QCoro::Task<AuthResult> AuthApi::authResult(QString path, std::optional<QJsonObject> body,
                                            QList<int> accepted, const char* fallback) {
    const ApiResponse response = co_await post(std::move(path), std::move(body));
    // Any status outside `accepted` is a refusal, even another 2xx such as 204.
    if (!accepted.contains(response.status))
        throw authError(response.status, response.body, QLatin1String(fallback));
    co_return AuthResult::fromJson(responses::object(response));
}

QCoro::Task<void> AuthApi::noResult(QString path, QJsonObject body, const char* fallback) {
    const ApiResponse response = co_await post(std::move(path), std::move(body));
    // Only 200 and 204 count, and the body is not read.
    if (response.status != 200 && response.status != 204)
        throw authError(response.status, response.body, QLatin1String(fallback));
}

QCoro::Task<CurrentUser> AuthApi::me() {
    const auto client = m_client;
    // Not routed through post(), so a 5xx or a network failure reaches the caller as
    // TransportError, not ApiException.
    const ApiResponse response = co_await client->get(QStringLiteral("/auth/me"));
    if (response.status != 200)
        throw authError(response.status, response.body, QStringLiteral("me failed"));
    co_return CurrentUser::fromJson(responses::object(response));
}

QCoro::Task<AuthResult> AuthApi::guest() {
    // Both 200 and 201 count as success, as for registerAccount.
    return authResult(QStringLiteral("/auth/guest"), std::nullopt, {200, 201}, "guest failed");
}

QCoro::Task<AuthResult> AuthApi::login(QString email, QString password) {
    return authResult(QStringLiteral("/auth/login"),
                      QJsonObject{{QStringLiteral("email"), email},
                                  {QStringLiteral("password"), password},
                                  {QStringLiteral("turnstileToken"), QString()}},
                      {200}, "login failed");
}

QCoro::Task<AuthResult> AuthApi::registerAccount(QString email, QString password,
                                                 QString verificationCode) {
    return authResult(QStringLiteral("/auth/register"),
                      QJsonObject{{QStringLiteral("email"), email},
                                  {QStringLiteral("password"), password},
                                  {QStringLiteral("verificationCode"), verificationCode},
                                  {QStringLiteral("turnstileToken"), QString()}},
                      {200, 201}, "register failed");
}

// The guest token goes in the body, while the request itself carries whatever token the store
// holds when prepare() runs.
QCoro::Task<void> AuthApi::claimGuest(QString guestToken) {
    return noResult(QStringLiteral("/auth/claim-guest"),
                    QJsonObject{{QStringLiteral("guestToken"), guestToken}}, "claim guest failed");
}

QCoro::Task<void> AuthApi::sendVerificationCode(QString email, QString lang) {
    return noResult(QStringLiteral("/auth/send-verification-code"),
                    QJsonObject{{QStringLiteral("email"), email}, {QStringLiteral("lang"), lang}},
                    "Could not send code");
}

QCoro::Task<void> AuthApi::sendResetCode(QString email, QString lang) {
    return noResult(QStringLiteral("/auth/send-reset-code"),
                    QJsonObject{{QStringLiteral("email"), email}, {QStringLiteral("lang"), lang}},
                    "Could not send code");
}

QCoro::Task<void> AuthApi::resetPassword(QString email, QString verificationCode,
                                         QString newPassword) {
    return noResult(QStringLiteral("/auth/reset-password"),
                    QJsonObject{{QStringLiteral("email"), email},
                                {QStringLiteral("verificationCode"), verificationCode},
                                {QStringLiteral("newPassword"), newPassword}},
                    "Could not reset password");
}

// Unlike the other password calls, this returns an AuthResult and accepts only 200.
QCoro::Task<AuthResult> AuthApi::changePassword(QString currentPassword, QString newPassword) {
    return authResult(QStringLiteral("/auth/change-password"),
                      QJsonObject{{QStringLiteral("currentPassword"), currentPassword},
                                  {QStringLiteral("newPassword"), newPassword}},
                      {200}, "change password failed");
}

} // namespace plodwise
