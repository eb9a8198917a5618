/*
 * Parses who the token belongs to and the answer to a sign-in. Both require a numeric userId but
 * keep no id; absent optional members default to an empty string or false.
 */
#include "models/user.h"

#include "models/json_fields.h"
#include "models/parse_error.h"

namespace plodwise {

using namespace json;

CurrentUser CurrentUser::fromJson(const QJsonObject& json) {
    requiredNumber(json, QStringLiteral("userId"));
    return {optString(json, QStringLiteral("email")).value_or(QString()),
            optBool(json, QStringLiteral("hasPassword")).value_or(false),
            optBool(json, QStringLiteral("isGuest")).value_or(false)};
}

AuthResult AuthResult::fromJson(const QJsonObject& json) {
    QString token = requiredString(json, QStringLiteral("token"));
    requiredNumber(json, QStringLiteral("userId"));
    // Read only so that a non-string email throws; its value is discarded.
    optString(json, QStringLiteral("email"));
    return {std::move(token)};
}

} // namespace plodwise
