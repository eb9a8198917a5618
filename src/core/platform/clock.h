#pragma once

#include <QDateTime>
#include <QTimeZone>

namespace plodwise {

// The moment at which the wall clock of `like`'s zone (local time, a named zone, UTC or a
// fixed offset) reads `time` on `date`, in that zone; invalid for an invalid date or time.
// One rule for every zone and every clock: a reading that a change skips lands as far past the
// jump as it lies past the change, on the same date (02:30 → 03:30, 00:14 → 01:14, so a
// midnight that never shows is the first instant of its date); a reading that occurs twice is
// its first occurrence. Build local dates and times through this rather than QDateTime's
// constructor, which leaves skipped readings invalid and, in local time, picks between the two
// occurrences by what the process converted before.
QDateTime atLocal(const QDateTime& like, QDate date, QTime time);

// The source of "now" and of local wall-clock time. Day and reminder rules depend on the
// machine's time zone, so everything that needs either takes a Clock and tests pass a
// ManualClock, in a fixed zone or in the machine's local time.
class Clock {
public:
    virtual ~Clock() = default;

    virtual qint64 nowMs() const = 0;
    // The instant as a local date and time of this clock's zone.
    virtual QDateTime toLocal(qint64 ms) const = 0;

    QDateTime now() const { return toLocal(nowMs()); }

    // The machine's clock in the machine's zone (honours TZ).
    static const Clock& system();
};

class SystemClock final : public Clock {
public:
    qint64 nowMs() const override;
    QDateTime toLocal(qint64 ms) const override;
};

// A clock that only moves when told to; its zone is fixed at construction.
class ManualClock final : public Clock {
public:
    ManualClock(const QDateTime& start, const QTimeZone& zone);
    // Starts at the given local wall-clock time of the zone.
    ManualClock(QDate date, QTime time, const QTimeZone& zone);
    // Reads instants in the machine's local time exactly as SystemClock does.
    explicit ManualClock(qint64 startMs);

    qint64 nowMs() const override { return m_nowMs; }
    QDateTime toLocal(qint64 ms) const override;

    void setNow(const QDateTime& instant) { m_nowMs = instant.toMSecsSinceEpoch(); }
    void setNowMs(qint64 ms) { m_nowMs = ms; }
    void advanceMs(qint64 ms) { m_nowMs += ms; }
    // The fixed zone, or the machine's zone for a clock in local time.
    const QTimeZone& zone() const { return m_zone; }

private:
    qint64 m_nowMs;
    QTimeZone m_zone;
    bool m_localTime = false;
};

} // namespace plodwise
