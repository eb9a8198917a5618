/*
 * Converts the streak state to and from the server's JSON. Completed dates are held in a std::set,
 * so duplicates collapse and the array written back comes out in sorted order.
 */
#include "models/streak.h"

#include "models/json_fields.h"

#include <QJsonArray>

namespace plodwise {

using namespace json;

StreakData StreakData::fromJson(const QJsonObject& json) {
    StreakData s;
    s.startDate = optString(json, QStringLiteral("startDate")).value_or(QString());
    if (const auto dates = optStringList(json, QStringLiteral("completedDates")))
        s.completedDates = std::set<QString>(dates->cbegin(), dates->cend());
    s.lastVisitDate = optString(json, QStringLiteral("lastVisitDate"));
    s.accountCreatedDate = optString(json, QStringLiteral("accountCreatedDate"));
    return s;
}

QJsonObject StreakData::toJson() const {
    QJsonArray dates;
    for (const QString& d : completedDates)
        dates.append(d);
    QJsonObject o{{QStringLiteral("startDate"), startDate},
                  {QStringLiteral("completedDates"), dates}};
    // An absent lastVisitDate is left out rather than written as null.
    if (lastVisitDate)
        o.insert(QStringLiteral("lastVisitDate"), *lastVisitDate);
    return o;
}

StreakData StreakData::copyWith(std::set<QString> dates) const {
    StreakData s = *this;
    // Every other field is kept from this object; only the dates are replaced.
    s.completedDates = std::move(dates);
    return s;
}

} // namespace plodwise
