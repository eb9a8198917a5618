#pragma once

#include "platform/clock.h"

#include <QDateTime>
#include <QTimeZone>

// Europe/Berlin changes to summer time on 2025-03-30 (02:00 → 03:00) and back on
// 2025-10-26 (03:00 → 02:00): the days on which "24 hours later" is not "the next day".
inline QTimeZone berlin() {
    return QTimeZone(QByteArrayLiteral("Europe/Berlin"));
}

// Resolved as the program resolves a wall-clock reading (a repeated one is its first pass).
inline QDateTime berlinAt(int y, int mo, int d, int h = 12, int mi = 0, int s = 0) {
    return plodwise::atLocal(QDateTime::fromMSecsSinceEpoch(0, berlin()), QDate(y, mo, d),
                             QTime(h, mi, s));
}
