#pragma once

#include <QJsonObject>
#include <QString>

namespace plodwise {

// Who the token belongs to.
struct CurrentUser {
    QString email;            // "" for a guest
    bool hasPassword = false; // false: the account can set a first password
    bool isGuest = false;

    // Throws ParseError; "userId" must be present and numeric.
    static CurrentUser fromJson(const QJsonObject& json);
};

// A fresh bearer token from a sign-in, a registration, a guest start or a password change.
struct AuthResult {
    QString token;

    // Throws ParseError; "token" must be a string and "userId" a number.
    static AuthResult fromJson(const QJsonObject& json);
};

} // namespace plodwise
