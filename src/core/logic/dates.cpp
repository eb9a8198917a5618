#include "logic/dates.h"

#include <QRegularExpression>

namespace plodwise {

QString two(int n) {
    return QString::number(n).rightJustified(2, QLatin1Char('0'));
}

QString dateIso(QDate date) {
    return QString::number(date.year()) + QLatin1Char('-') + two(date.month()) + QLatin1Char('-') +
           two(date.day());
}

QString dateIso(const QDateTime& instant) {
    return dateIso(instant.date());
}

std::optional<QDate> parseIsoDate(const QString& text) {
    // A time, when present, must be one a clock can show: hours 00-23, minutes and seconds 00-59.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([0-9]{4})-([0-9]{2})-([0-9]{2}))"
        R"((?:[T ](?:[01][0-9]|2[0-3])(?::[0-5][0-9](?::[0-5][0-9](?:[.,][0-9]+)?)?)?)"
        R"((?:Z|[+-][0-9]{2}(?::?[0-9]{2})?)?)?\z)"));
    const auto m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

int daysBetween(const QString& a, const QString& b) {
    const auto from = parseIsoDate(a);
    const auto to = parseIsoDate(b);
    if (!from || !to)
        return 0;
    return static_cast<int>(from->daysTo(*to));
}

int daysInMonth(int year, int month) {
    return QDate(year, month, 1).daysInMonth();
}

QDateTime startOfLocalDay(const QDateTime& instant) {
    return atLocal(instant, instant.date(), QTime(0, 0));
}

} // namespace plodwise
