#pragma once

#include "platform/clock.h"

#include <QTimeZone>

namespace plodwise::server {

// The machine's time read in a chosen zone: the server's "today" is the date of this zone.
class ZonedClock final : public Clock {
public:
    explicit ZonedClock(QTimeZone zone)
        : m_zone(std::move(zone)) {}

    qint64 nowMs() const override;
    QDateTime toLocal(qint64 ms) const override;

private:
    QTimeZone m_zone;
};

} // namespace plodwise::server
