/*
 * Gives the machine's current epoch milliseconds and turns epoch milliseconds into a date-time in
 * the chosen zone.
 */
#include "zoned_clock.h"

namespace plodwise::server {

qint64 ZonedClock::nowMs() const {
    return QDateTime::currentMSecsSinceEpoch();
}

QDateTime ZonedClock::toLocal(qint64 ms) const {
    return QDateTime::fromMSecsSinceEpoch(ms, m_zone);
}

} // namespace plodwise::server
