/*
 * Implements the typed member reads. Each reader first asks present, which treats a missing, null
 * or undefined member alike as absent, then checks the JSON type and throws ParseError through
 * wrongType, naming the key. Numbers pass through truncated, which prefers the exact integer Qt
 * kept while parsing and falls back to the double. optInteger also demands a whole value through
 * isWhole. The required readers wrap the optional ones and turn absence into "missing".
 */
#include "models/json_fields.h"

#include "models/parse_error.h"

#include <cmath>
#include <limits>

namespace plodwise::json {
namespace {

// Outside this range a double has no exact 64-bit integer counterpart.
constexpr double kInt64Limit = 9223372036854775808.0; // 2^63

// A null member is absent here, not a type error.
std::optional<QJsonValue> present(const QJsonObject& obj, const QString& key) {
    const auto it = obj.constFind(key);
    if (it == obj.constEnd() || it->isNull() || it->isUndefined())
        return std::nullopt;
    return *it;
}

[[noreturn]] void wrongType(const QString& key, const char* expected) {
    throw ParseError(key, QStringLiteral("expected %1").arg(QLatin1String(expected)));
}

qint64 truncated(const QJsonValue& v, const QString& key) {
    // Parsed integers keep all 64 bits only through toInteger().
    const qint64 exact = v.toInteger(std::numeric_limits<qint64>::min());
    // Any other result is the exact integer; the sentinel means the value has a fraction or lies
    // beyond 64 bits, so it goes through the double path.
    if (exact != std::numeric_limits<qint64>::min())
        return exact;
    const double d = std::trunc(v.toDouble());
    // Truncation goes toward zero: 3.9 gives 3 and -3.9 gives -3, while 1e19 throws "number out of
    // range" instead of overflowing the cast.
    if (!(d > -kInt64Limit && d < kInt64Limit))
        throw ParseError(key, QStringLiteral("number out of range"));
    return static_cast<qint64>(d);
}

bool isWhole(const QJsonValue& v) {
    const double d = v.toDouble();
    // 2.0 is whole and 2.5 is not; a value outside the 64-bit range also fails.
    return std::trunc(d) == d && d > -kInt64Limit && d < kInt64Limit;
}

} // namespace

std::optional<QString> optString(const QJsonObject& obj, const QString& key) {
    const auto v = present(obj, key);
    if (!v)
        return std::nullopt;
    if (!v->isString())
        wrongType(key, "a string");
    return v->toString();
}

std::optional<qint64> optNumber(const QJsonObject& obj, const QString& key) {
    const auto v = present(obj, key);
    if (!v)
        return std::nullopt;
    if (!v->isDouble())
        wrongType(key, "a number");
    // A fractional value is accepted and truncated, 2.7 reading as 2.
    return truncated(*v, key);
}

std::optional<qint64> optInteger(const QJsonObject& obj, const QString& key) {
    const auto v = present(obj, key);
    if (!v)
        return std::nullopt;
    // 2.5 throws "expected an integer" rather than being truncated.
    if (!v->isDouble() || !isWhole(*v))
        wrongType(key, "an integer");
    return truncated(*v, key);
}

std::optional<bool> optBool(const QJsonObject& obj, const QString& key) {
    const auto v = present(obj, key);
    if (!v)
        return std::nullopt;
    if (!v->isBool())
        wrongType(key, "true or false");
    return v->toBool();
}

std::optional<QJsonObject> optObject(const QJsonObject& obj, const QString& key) {
    const auto v = present(obj, key);
    if (!v)
        return std::nullopt;
    if (!v->isObject())
        wrongType(key, "an object");
    return v->toObject();
}

std::optional<QList<int>> optIntList(const QJsonObject& obj, const QString& key) {
    const auto v = present(obj, key);
    if (!v)
        return std::nullopt;
    if (!v->isArray())
        wrongType(key, "an array of integers");
    QList<int> out;
    for (const QJsonValue& e : v->toArray()) {
        // Elements are limited to a magnitude of 2147483647 so the cast to int is exact; 3e9
        // rejects the whole array.
        if (!e.isDouble() || !isWhole(e) || std::abs(e.toDouble()) > 2147483647.0)
            wrongType(key, "an array of integers");
        out.append(static_cast<int>(e.toDouble()));
    }
    return out;
}

std::optional<QStringList> optStringList(const QJsonObject& obj, const QString& key) {
    const auto v = present(obj, key);
    if (!v)
        return std::nullopt;
    if (!v->isArray())
        wrongType(key, "an array of strings");
    QStringList out;
    for (const QJsonValue& e : v->toArray()) {
        // One non-string element rejects the whole array; nothing partial is returned.
        if (!e.isString())
            wrongType(key, "an array of strings");
        out.append(e.toString());
    }
    return out;
}

QString requiredString(const QJsonObject& obj, const QString& key) {
    std::optional<QString> v = optString(obj, key);
    // A null member counts as missing here too, since optString returns nothing for it.
    if (!v)
        throw ParseError(key, QStringLiteral("missing"));
    return *std::move(v);
}

qint64 requiredNumber(const QJsonObject& obj, const QString& key) {
    const std::optional<qint64> v = optNumber(obj, key);
    if (!v)
        throw ParseError(key, QStringLiteral("missing"));
    return *v;
}

} // namespace plodwise::json
