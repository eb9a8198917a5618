#pragma once

#include <QDateTime>
#include <QTimeZone>

// Europe/Berlin changes to summer time on 2025-03-30 (02:00 → 03:00) and back on
// 2025-10-26 (03:00 → 02:00): the days on which "24 hours later" is not "the next day".
inline QTimeZone berlin() {
    return QTimeZone(QByteArrayLiteral("Europe/Berlin"));
}

inline QDateTime berlinAt(int y, int mo, int d, int h = 12, int mi = 0, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), berlin());
}
