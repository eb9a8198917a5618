#include "i18n/date_format.h"

#include <QHash>
#include <QLocale>
#include <memory>
#include <optional>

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

// The patterns ICU's generator picks for the skeletons of the first screen (the hero's date,
// due dates, repeat days) in the program's languages. Filled with QLocale's names, which are
// compiled into QtCore, they give ICU's text without loading ICU's data: about 3.5 MiB that
// the first screen does not need. A test holds every entry to ICU's own output.
struct Shape {
    const char* locale;
    const char* skeleton;
    const char16_t* pattern;
};

constexpr Shape kShapes[] = {
    {"en", "yMMMMEEEEd", u"EEEE, MMMM d, y"},
    {"en", "MMMd", u"MMM d"},
    {"en", "EEEE", u"cccc"},
    {"en", "E", u"ccc"},
    {"ja", "yMMMMEEEEd", u"y年M月d日EEEE"},
    {"ja", "MMMd", u"M月d日"},
    {"ja", "EEEE", u"cccc"},
    {"ja", "E", u"ccc"},
    {"zh_CN", "yMMMMEEEEd", u"y年M月d日EEEE"},
    {"zh_CN", "MMMd", u"M月d日"},
    {"zh_CN", "EEEE", u"cccc"},
    {"zh_CN", "E", u"ccc"},
    {"ko", "yMMMMEEEEd", u"y년 MMMM d일 EEEE"},
    {"ko", "MMMd", u"MMM d일"},
    {"ko", "EEEE", u"cccc"},
    {"ko", "E", u"ccc"},
    {"es", "yMMMMEEEEd", u"EEEE, d 'de' MMMM 'de' y"},
    {"es", "MMMd", u"d MMM"},
    {"es", "EEEE", u"cccc"},
    {"es", "E", u"ccc"},
    {"pt_BR", "yMMMMEEEEd", u"EEEE, d 'de' MMMM 'de' y"},
    {"pt_BR", "MMMd", u"d 'de' MMM"},
    {"pt_BR", "EEEE", u"cccc"},
    {"pt_BR", "E", u"ccc"},
};

const char16_t* tablePattern(const QString& skeleton, const QString& locale) {
    for (const Shape& shape : kShapes) {
        if (locale == QLatin1String(shape.locale) && skeleton == QLatin1String(shape.skeleton))
            return shape.pattern;
    }
    return nullptr;
}

QString twoDigits(int n) {
    return QString::number(n).rightJustified(2, QLatin1Char('0'));
}

// One field of a pattern with QLocale's names; nothing for a field this does not know.
std::optional<QString> field(QDate date, QChar letter, int count, const QLocale& locale) {
    const auto width = [count] {
        return count == 4   ? QLocale::LongFormat
               : count == 5 ? QLocale::NarrowFormat
                            : QLocale::ShortFormat;
    };
    switch (letter.unicode()) {
    case u'y':
        if (count == 1)
            return QString::number(date.year());
        break;
    case u'M':
    case u'L':
        if (count <= 2)
            return count == 1 ? QString::number(date.month()) : twoDigits(date.month());
        return letter == u'M' ? locale.monthName(date.month(), width())
                              : locale.standaloneMonthName(date.month(), width());
    case u'd':
        if (count <= 2)
            return count == 1 ? QString::number(date.day()) : twoDigits(date.day());
        break;
    case u'E':
        return locale.dayName(date.dayOfWeek(), width());
    case u'c':
        if (count >= 3)
            return locale.standaloneDayName(date.dayOfWeek(), width());
        break;
    default:
        break;
    }
    return std::nullopt;
}

// A pattern in ICU's syntax (runs of letters, 'quoted' text, '' for a quote) filled with
// QLocale's names.
std::optional<QString> withQLocale(QDate date, QStringView pattern, const QLocale& locale) {
    QString out;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        if (c == u'\'') {
            if (i + 1 < pattern.size() && pattern[i + 1] == u'\'') {
                out += c;
                i += 2;
                continue;
            }
            const qsizetype close = pattern.indexOf(u'\'', i + 1);
            if (close < 0)
                return std::nullopt;
            out += pattern.mid(i + 1, close - i - 1);
            i = close + 1;
            continue;
        }
        if (!(c >= u'a' && c <= u'z') && !(c >= u'A' && c <= u'Z')) {
            out += c;
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < pattern.size() && pattern[end] == c)
            ++end;
        const std::optional<QString> text = field(date, c, int(end - i), locale);
        if (!text)
            return std::nullopt;
        out += *text;
        i = end;
    }
    return out;
}

} // namespace

QString bySkeleton(QDate date, const QString& skeleton, const QString& intlLocale) {
    if (!date.isValid())
        return QString();
    // ICU counts days before the Gregorian reform in the Julian calendar, and years past
    // 9999 are no concern of the first screen.
    if (date >= QDate(1582, 10, 15) && date.year() <= 9999) {
        if (const char16_t* pattern = tablePattern(skeleton, intlLocale)) {
            static QHash<QString, QLocale> locales;
            auto it = locales.find(intlLocale);
            if (it == locales.end())
                it = locales.insert(intlLocale, QLocale(intlLocale));
            if (const std::optional<QString> text = withQLocale(date, QStringView(pattern), *it))
                return *text;
        }
    }
    return format(date, skeleton, true, intlLocale);
}

QString bySkeletonWithIcu(QDate date, const QString& skeleton, const QString& intlLocale) {
    return format(date, skeleton, true, intlLocale);
}

QString byPattern(QDate date, const QString& pattern, const QString& intlLocale) {
    return format(date, pattern, false, intlLocale);
}

} // namespace plodwise::dateformat
