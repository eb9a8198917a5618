#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

namespace plodwise {

// One installation signed in to the account.
struct DeviceItem {
    QString id;             // as the server sent it; a number becomes its decimal text
    bool isCurrent = false; // the installation that asked
    std::optional<QString> deviceType;
    std::optional<QString> browserName;
    std::optional<QString> osName;
    std::optional<qint64> lastLoginAt; // epoch milliseconds
    std::optional<QString> lastLoginCity;
    std::optional<QString> lastLoginCountry;

    // Throws ParseError when a present member has the wrong JSON type.
    static DeviceItem fromJson(const QJsonObject& json);
};

} // namespace plodwise
