#pragma once

#include "platform/clock.h"

#include <QDateTime>
#include <QTimeZone>

// The zone a run of the day-rule tests works in. By default it is the machine's own local time
// (TZ), read through SystemClock's conversions as the program reads it. When
// PLODWISE_TEST_ZONE names a zone, the tests use that zone explicitly, as the server and
// ManualClock do; such runs set TZ to some other zone so that a stray local-time read shows.
namespace testzone {

inline bool isExplicit() {
    return qEnvironmentVariableIsSet("PLODWISE_TEST_ZONE");
}

inline QByteArray id() {
    return isExplicit() ? qgetenv("PLODWISE_TEST_ZONE") : QTimeZone::systemTimeZoneId();
}

// Rows about one zone's clock changes are added only while that zone is under test.
inline bool is(const char* zoneId) {
    return id() == zoneId;
}

// A clock standing still at the instant, in the zone under test.
inline plodwise::ManualClock clockAt(qint64 ms) {
    if (isExplicit())
        return plodwise::ManualClock(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC), QTimeZone(id()));
    return plodwise::ManualClock(ms);
}

inline plodwise::ManualClock clockAt(const QDateTime& instant) {
    return clockAt(instant.toMSecsSinceEpoch());
}

// The instant as the clock under test shows it.
inline QDateTime local(const QDateTime& instant) {
    return clockAt(instant).now();
}

// The moment the zone's clocks read this date and time. Only for readings that occur exactly
// once: the tests state skipped and repeated readings as instants, not through this.
inline QDateTime at(int y, int mo, int d, int h = 12, int mi = 0, int s = 0) {
    const QDate date(y, mo, d);
    const QTime time(h, mi, s);
    const QDateTime reading = isExplicit() ? QDateTime(date, time, QTimeZone(id()))
                                           : QDateTime(date, time, Qt::LocalTime);
    if (!reading.isValid())
        qFatal("%s %s never shows in %s", qPrintable(date.toString(Qt::ISODate)),
               qPrintable(time.toString()), id().constData());
    return local(reading);
}

// An instant written in UTC, for the moments around a clock change.
inline QDateTime utc(int y, int mo, int d, int h, int mi = 0, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

} // namespace testzone
