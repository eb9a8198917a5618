#include "models/user.h"

#include "models/json_fields.h"
#include "models/parse_error.h"

namespace plodwise {

using namespace json;

namespace {

void requireUserId(const QJsonObject& json) {
    if (!optNumber(json, QStringLiteral("userId")))
        throw ParseError(QStringLiteral("userId"), QStringLiteral("missing"));
}

} // namespace

CurrentUser CurrentUser::fromJson(const QJsonObject& json) {
    requireUserId(json);
    return {optString(json, QStringLiteral("email")).value_or(QString()),
            optBool(json, QStringLiteral("hasPassword")).value_or(false),
            optBool(json, QStringLiteral("isGuest")).value_or(false)};
}

AuthResult AuthResult::fromJson(const QJsonObject& json) {
    const auto token = optString(json, QStringLiteral("token"));
    if (!token)
        throw ParseError(QStringLiteral("token"), QStringLiteral("missing"));
    requireUserId(json);
    optString(json, QStringLiteral("email"));
    return {*token};
}

} // namespace plodwise
