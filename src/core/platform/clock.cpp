#include "platform/clock.h"

namespace plodwise {

const Clock& Clock::system() {
    static const SystemClock clock;
    return clock;
}

qint64 SystemClock::nowMs() const {
    return QDateTime::currentMSecsSinceEpoch();
}

QDateTime SystemClock::toLocal(qint64 ms) const {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
}

ManualClock::ManualClock(const QDateTime& start, const QTimeZone& zone)
    : m_nowMs(start.toMSecsSinceEpoch())
    , m_zone(zone) {}

ManualClock::ManualClock(QDate date, QTime time, const QTimeZone& zone)
    : ManualClock(QDateTime(date, time, zone), zone) {}

QDateTime ManualClock::toLocal(qint64 ms) const {
    return QDateTime::fromMSecsSinceEpoch(ms, m_zone);
}

} // namespace plodwise
