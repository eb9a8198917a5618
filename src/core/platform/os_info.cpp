/*
 * Reports the operating system to the server: a fixed name, the product name worked out once and
 * cut to 32 characters, and a label for Windows version text taken from the largest number in it.
 */
#include "platform/os_info.h"

#include <QRegularExpression>
#include <QSysInfo>
#include <algorithm>
#include <limits>

namespace plodwise {

QString osName() {
    return QStringLiteral("Linux");
}

QString osVersion() {
    static const QString version = QSysInfo::prettyProductName().left(32);
    return version;
}

// E.g. "10.0.22631" yields the runs 10, 0 and 22631; the largest is at least 22000, giving "11".
// "10.0.19045" gives "10"; text with no digits, or only zeros, comes back cut to 32 characters.
QString detectWindowsOsVersion(const QString& versionText) {
    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    qint64 largest = 0;
    for (auto it = digits.globalMatch(versionText); it.hasNext();) {
        // A run too long for 64 bits is certainly above any build number.
        bool ok = false;
        const qint64 n = it.next().captured().toLongLong(&ok);
        largest = std::max(largest, ok ? n : std::numeric_limits<qint64>::max());
    }
    if (largest >= 22000)
        return QStringLiteral("11");
    if (largest >= 1)
        return QStringLiteral("10");
    return versionText.left(32);
}

} // namespace plodwise
