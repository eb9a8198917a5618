#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>
#include <set>

namespace plodwise {

// The account's daily streak: the day it counts from and the days completed.
struct StreakData {
    QString startDate;                         // "" when the server sent none
    std::set<QString> completedDates;          // ordered, so string order is date order
    std::optional<QString> lastVisitDate;      // carried and sent back unchanged
    std::optional<QString> accountCreatedDate; // read only, never sent

    // Throws ParseError naming the key when a present member has the wrong JSON type.
    static StreakData fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    StreakData copyWith(std::set<QString> dates) const;

    bool isEmpty() const { return startDate.isEmpty() && completedDates.empty(); }
    bool operator==(const StreakData&) const = default;
};

} // namespace plodwise
