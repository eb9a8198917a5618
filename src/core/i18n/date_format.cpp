#include "i18n/date_format.h"

#include <QHash>
#include <memory>

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace plodwise::dateformat {
namespace {

icu::UnicodeString toIcu(const QString& s) {
    return icu::UnicodeString(reinterpret_cast<const UChar*>(s.utf16()),
                              static_cast<int32_t>(s.size()));
}

QString fromIcu(const icu::UnicodeString& s) {
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

// Formatters are costly to build; a screen formats the same few shapes over and over.
icu::SimpleDateFormat* formatter(const QString& pattern, bool isSkeleton, const QString& locale) {
    static QHash<QString, std::shared_ptr<icu::SimpleDateFormat>> cache;
    const QString cacheKey =
        locale + QLatin1Char(isSkeleton ? 's' : 'p') + QLatin1Char('|') + pattern;
    if (const auto it = cache.constFind(cacheKey); it != cache.constEnd())
        return it->get();

    const icu::Locale icuLocale(locale.toLatin1().constData());
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString icuPattern = toIcu(pattern);
    if (isSkeleton) {
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(icuLocale, status));
        if (U_SUCCESS(status))
            icuPattern = generator->getBestPattern(icuPattern, status);
        if (U_FAILURE(status))
            return nullptr;
    }
    auto format = std::make_shared<icu::SimpleDateFormat>(icuPattern, icuLocale, status);
    if (U_FAILURE(status))
        return nullptr;
    // Dates are handed over as midday UTC of the calendar day, so the zone never shifts them.
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString(u"UTC")));
    cache.insert(cacheKey, format);
    return format.get();
}

QString format(QDate date, const QString& pattern, bool isSkeleton, const QString& locale) {
    icu::SimpleDateFormat* f = formatter(pattern, isSkeleton, locale);
    if (!f || !date.isValid())
        return QString();
    constexpr qint64 kUnixEpochJulianDay = 2440588;
    const UDate at =
        (static_cast<double>(date.toJulianDay() - kUnixEpochJulianDay) * 86400.0 + 12 * 3600.0) *
        1000.0;
    icu::UnicodeString out;
    f->format(at, out);
    return fromIcu(out);
}

} // namespace

QString bySkeleton(QDate date, const QString& skeleton, const QString& intlLocale) {
    return format(date, skeleton, true, intlLocale);
}

QString byPattern(QDate date, const QString& pattern, const QString& intlLocale) {
    return format(date, pattern, false, intlLocale);
}

} // namespace plodwise::dateformat
