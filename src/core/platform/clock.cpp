#include "platform/clock.h"

#include <initializer_list>
#include <optional>

namespace plodwise {
namespace {

constexpr qint64 kDayMs = 24 * 3600 * 1000;

// The instant as `like`'s zone shows it. Going from an instant to a reading is never ambiguous,
// unlike the other way.
QDateTime inZoneOf(const QDateTime& like, qint64 ms) {
    switch (like.timeSpec()) {
    case Qt::UTC:
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    case Qt::OffsetFromUTC:
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, like.offsetFromUtc());
    case Qt::TimeZone:
        return QDateTime::fromMSecsSinceEpoch(ms, like.timeZone());
    case Qt::LocalTime:
        break;
    }
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
}

// How far the zone's clocks are ahead of UTC at the instant, read off the clock face rather
// than asked of QDateTime, whose answer for local time depends on earlier conversions.
qint64 offsetMsAt(const QDateTime& like, qint64 ms) {
    const QDateTime shown = inZoneOf(like, ms);
    return QDateTime(shown.date(), shown.time(), Qt::UTC).toMSecsSinceEpoch() - ms;
}

} // namespace

QDateTime atLocal(const QDateTime& like, QDate date, QTime time) {
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    const qint64 reading = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
    // No zone is a day away from UTC and none changes its clocks twice within two days, so the
    // offsets a day either side are the only ones that can show this reading.
    const qint64 before = offsetMsAt(like, reading - kDayMs);
    const qint64 after = offsetMsAt(like, reading + kDayMs);
    std::optional<qint64> first;
    for (const qint64 offset : {before, after}) {
        const qint64 candidate = reading - offset;
        if (offsetMsAt(like, candidate) == offset && (!first || candidate < *first))
            first = candidate;
    }
    // Skipped: read with the offset from before the change, the reading lands past the jump.
    return inZoneOf(like, first.value_or(reading - before));
}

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
    : ManualClock(atLocal(QDateTime::fromMSecsSinceEpoch(0, zone), date, time), zone) {}

ManualClock::ManualClock(qint64 startMs)
    : m_nowMs(startMs)
    , m_zone(QTimeZone::systemTimeZone())
    , m_localTime(true) {}

QDateTime ManualClock::toLocal(qint64 ms) const {
    if (m_localTime)
        return Clock::system().toLocal(ms);
    return QDateTime::fromMSecsSinceEpoch(ms, m_zone);
}

} // namespace plodwise
