#include "logic/dates.h"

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

namespace {

// `count` ASCII digits at `at`, as a number; -1 when they are not there.
int digitsAt(QStringView text, qsizetype at, int count) {
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return -1;
        value = value * 10 + (text[i].unicode() - u'0');
    }
    return value;
}

// The time and zone after a date: [T ]HH[:MM[:SS[.fraction]]][Z|±HH[[:]MM]], to the end.
bool timeAndZoneAt(QStringView text, qsizetype i) {
    if (i == text.size())
        return true;
    if (text[i] != u'T' && text[i] != u' ')
        return false;
    // A time, when present, must be one a clock can show: hours 00-23, minutes and seconds
    // 00-59.
    const int hour = digitsAt(text, i + 1, 2);
    if (hour < 0 || hour > 23)
        return false;
    i += 3;
    if (i < text.size() && text[i] == u':') {
        const int minute = digitsAt(text, i + 1, 2);
        if (minute < 0 || minute > 59)
            return false;
        i += 3;
        if (i < text.size() && text[i] == u':') {
            const int second = digitsAt(text, i + 1, 2);
            if (second < 0 || second > 59)
                return false;
            i += 3;
            if (i < text.size() && (text[i] == u'.' || text[i] == u',')) {
                if (digitsAt(text, ++i, 1) < 0)
                    return false;
                while (i < text.size() && digitsAt(text, i, 1) >= 0)
                    ++i;
            }
        }
    }
    if (i < text.size() && text[i] == u'Z') {
        ++i;
    } else if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        if (digitsAt(text, i + 1, 2) < 0)
            return false;
        i += 3;
        if (i < text.size() && text[i] == u':' && digitsAt(text, i + 1, 2) >= 0)
            i += 3;
        else if (digitsAt(text, i, 2) >= 0)
            i += 2;
    }
    return i == text.size();
}

} // namespace

// Scanned by hand: every task's dates pass through here at start, and a regular expression
// would load its engine for the first screen.
std::optional<QDate> parseIsoDate(const QString& text) {
    const int year = digitsAt(text, 0, 4);
    const int month = digitsAt(text, 5, 2);
    const int day = digitsAt(text, 8, 2);
    if (year < 0 || month < 0 || day < 0 || text[4] != u'-' || text[7] != u'-' ||
        !timeAndZoneAt(text, 10))
        return std::nullopt;
    const QDate date(year, month, day);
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
