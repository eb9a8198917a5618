#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// Typed reads of one JSON member. A missing or null member reads as nothing; a member of
// another JSON type throws ParseError naming the key, so no half-read record escapes.
namespace plodwise::json {

std::optional<QString> optString(const QJsonObject& obj, const QString& key);
// Any JSON number, a fraction truncated toward zero.
std::optional<qint64> optNumber(const QJsonObject& obj, const QString& key);
// A JSON number without a fraction.
std::optional<qint64> optInteger(const QJsonObject& obj, const QString& key);
std::optional<bool> optBool(const QJsonObject& obj, const QString& key);
std::optional<QJsonObject> optObject(const QJsonObject& obj, const QString& key);
// An array whose every element is a whole number.
std::optional<QList<int>> optIntList(const QJsonObject& obj, const QString& key);
// An array whose every element is a string.
std::optional<QStringList> optStringList(const QJsonObject& obj, const QString& key);

// A member the record cannot do without: a missing or null one throws ParseError "missing".
QString requiredString(const QJsonObject& obj, const QString& key);
qint64 requiredNumber(const QJsonObject& obj, const QString& key);

} // namespace plodwise::json
