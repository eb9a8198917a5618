/*
 * Tests dateformat: bySkeleton for locale-aware shapes, byPattern for fixed patterns, and
 * bySkeletonWithIcu as the reference. bySkeleton covers some shapes without ICU, and
 * firstScreenShapesMatchIcu compares it with the ICU result for every day of 2024 plus far-apart
 * years. Any change to those shapes must therefore keep the output character for character. Other
 * shapes and locales are only checked against ICU or fixed strings.
 */
#include "i18n/date_format.h"

#include <QTest>

using namespace plodwise;

class DateFormatTest : public QObject {
    Q_OBJECT

private slots:
    // Every row formats 7 March 2025, so the texts differ only by locale and skeleton.
    void formatsBySkeleton_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("skeleton");
        QTest::addColumn<QString>("text");
        // Friday, 7 March 2025.
        QTest::newRow("en full") << "en"
                                 << "yMMMMEEEEd"
                                 << "Friday, March 7, 2025";
        QTest::newRow("en MMMd") << "en"
                                 << "MMMd"
                                 << "Mar 7";
        QTest::newRow("en E") << "en"
                              << "E"
                              << "Fri";
        QTest::newRow("en EEEE") << "en"
                                 << "EEEE"
                                 << "Friday";
        // Five E letters give the narrow weekday, a single letter in English.
        QTest::newRow("en EEEEE") << "en"
                                  << "EEEEE"
                                  << "F";
        QTest::newRow("en yMMMM") << "en"
                                  << "yMMMM"
                                  << "March 2025";
        QTest::newRow("en yMMMd") << "en"
                                  << "yMMMd"
                                  << "Mar 7, 2025";
        QTest::newRow("zh full") << "zh_CN"
                                 << "yMMMMEEEEd"
                                 << "2025年3月7日星期五";
        QTest::newRow("ja full") << "ja"
                                 << "yMMMMEEEEd"
                                 << "2025年3月7日金曜日";
        QTest::newRow("ko full") << "ko"
                                 << "yMMMMEEEEd"
                                 << "2025년 3월 7일 금요일";
        QTest::newRow("es full") << "es"
                                 << "yMMMMEEEEd"
                                 << "viernes, 7 de marzo de 2025";
        QTest::newRow("pt_BR full") << "pt_BR"
                                    << "yMMMMEEEEd"
                                    << "sexta-feira, 7 de março de 2025";
        // A shape without day or weekday, checked in a locale that puts "de" between month and
        // year.
        QTest::newRow("es yMMMM") << "es"
                                  << "yMMMM"
                                  << "marzo de 2025";
    }
    void formatsBySkeleton() {
        QFETCH(QString, locale);
        QFETCH(QString, skeleton);
        QFETCH(QString, text);
        QCOMPARE(dateformat::bySkeleton(QDate(2025, 3, 7), skeleton, locale), text);
    }

    // byPattern ignores the locale's ordering: "ja" still gets month/day/year as written.
    void formatsByFixedPattern() {
        QCOMPARE(dateformat::byPattern(QDate(2025, 3, 7), "MM/dd/yyyy", "en"),
                 QStringLiteral("03/07/2025"));
        QCOMPARE(dateformat::byPattern(QDate(2025, 12, 31), "MM/dd/yyyy", "ja"),
                 QStringLiteral("12/31/2025"));
    }

    // The first and last day of a year are used because a one-day shift there would change the
    // year as well as the day.
    void calendarDayNeverShifts() {
        // Whatever the machine's zone, the first and last days of a year stay themselves.
        QCOMPARE(dateformat::bySkeleton(QDate(2025, 1, 1), "yMMMd", "en"),
                 QStringLiteral("Jan 1, 2025"));
        QCOMPARE(dateformat::bySkeleton(QDate(2024, 12, 31), "yMMMd", "en"),
                 QStringLiteral("Dec 31, 2024"));
    }

    // An invalid QDate gives an empty string rather than an error.
    void invalidDateGivesEmptyText() {
        QCOMPARE(dateformat::bySkeleton(QDate(), "yMMMd", "en"), QString());
    }

    // The first screen's shapes are written without ICU; they must read exactly as ICU writes
    // them, for every day of a leap year (all months and weekdays) and years far apart.
    void firstScreenShapesMatchIcu_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("skeleton");
        // 6 locales × 4 skeletons make 24 rows, named like "ja MMMd".
        for (const char* locale : {"en", "ja", "zh_CN", "ko", "es", "pt_BR"}) {
            for (const char* skeleton : {"yMMMMEEEEd", "MMMd", "EEEE", "E"})
                QTest::addRow("%s %s", locale, skeleton) << locale << skeleton;
        }
    }
    void firstScreenShapesMatchIcu() {
        QFETCH(QString, locale);
        QFETCH(QString, skeleton);
        QList<QDate> days;
        for (QDate d(2024, 1, 1); d.year() == 2024; d = d.addDays(1))
            days << d;
        // Beyond 2024: year 1, both sides of the 1582 calendar switch, the epoch, a non-leap
        // century year, the last four-digit year and a five-digit one.
        days << QDate(1, 1, 1) << QDate(1582, 10, 4) << QDate(1582, 10, 15) << QDate(1970, 1, 1)
             << QDate(2100, 2, 28) << QDate(9999, 12, 31) << QDate(10000, 1, 1);
        for (const QDate& day : days) {
            QCOMPARE(dateformat::bySkeleton(day, skeleton, locale),
                     dateformat::bySkeletonWithIcu(day, skeleton, locale));
        }
    }

    void shapesWithoutATableEntryStillFormat() {
        // Not on the first screen: through ICU, in the same call.
        QCOMPARE(dateformat::bySkeleton(QDate(2025, 3, 7), "MMMEd", "ko"),
                 dateformat::bySkeletonWithIcu(QDate(2025, 3, 7), "MMMEd", "ko"));
        QCOMPARE(dateformat::bySkeleton(QDate(2025, 3, 7), "yMMMMEEEEd", "fr"),
                 QStringLiteral("vendredi 7 mars 2025"));
        QCOMPARE(dateformat::bySkeleton(QDate(-44, 3, 15), "yMMMMEEEEd", "en"),
                 dateformat::bySkeletonWithIcu(QDate(-44, 3, 15), "yMMMMEEEEd", "en"));
    }
};

QTEST_GUILESS_MAIN(DateFormatTest)
#include "tst_date_format.moc"
