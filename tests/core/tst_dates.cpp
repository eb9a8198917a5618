#include "berlin.h"
#include "logic/dates.h"

#include <QTest>

using namespace plodwise;

class DatesTest : public QObject {
    Q_OBJECT

private slots:
    void twoPadsToTwoDigits_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "00";
        QTest::newRow("7") << 7 << "07";
        QTest::newRow("12") << 12 << "12";
        QTest::newRow("123") << 123 << "123";
    }
    void twoPadsToTwoDigits() {
        QFETCH(int, n);
        QFETCH(QString, text);
        QCOMPARE(two(n), text);
    }

    void dateIsoUsesLocalCalendarDay() {
        QCOMPARE(dateIso(berlinAt(2025, 3, 7, 23, 59, 59)), QStringLiteral("2025-03-07"));
        // 23:30 UTC on 6 March is already 7 March in Berlin.
        const QDateTime utc(QDate(2025, 3, 6), QTime(23, 30), Qt::UTC);
        QCOMPARE(dateIso(utc.toTimeZone(berlin())), QStringLiteral("2025-03-07"));
        QCOMPARE(dateIso(QDate(987, 1, 2)), QStringLiteral("987-01-02"));
    }

    void daysBetweenCountsCalendarDays_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("days");
        QTest::newRow("forward") << "2025-01-01"
                                 << "2025-01-31" << 30;
        QTest::newRow("backward") << "2025-01-31"
                                  << "2025-01-01" << -30;
        QTest::newRow("same") << "2025-01-01"
                              << "2025-01-01" << 0;
        QTest::newRow("with time") << "2025-01-01T23:00:00"
                                   << "2025-01-02" << 1;
        QTest::newRow("leap year") << "2024-02-28"
                                   << "2024-03-01" << 2;
        QTest::newRow("into summer time") << "2025-03-30"
                                          << "2025-03-31" << 1;
        QTest::newRow("across summer time") << "2025-03-29"
                                            << "2025-03-31" << 2;
        QTest::newRow("out of summer time") << "2025-10-26"
                                            << "2025-10-27" << 1;
        QTest::newRow("unparsable a") << "soon"
                                      << "2025-01-01" << 0;
        QTest::newRow("unparsable b") << "2025-01-01"
                                      << "" << 0;
        QTest::newRow("no such day") << "2025-02-30"
                                     << "2025-03-01" << 0;
        QTest::newRow("trailing break") << "2025-01-01\n"
                                        << "2025-01-02" << 0;
    }
    void daysBetweenCountsCalendarDays() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, days);
        QCOMPARE(daysBetween(a, b), days);
    }

    void daysInMonth_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("days");
        QTest::newRow("leap February") << 2024 << 2 << 29;
        QTest::newRow("February") << 2025 << 2 << 28;
        QTest::newRow("century February") << 1900 << 2 << 28;
        QTest::newRow("April") << 2025 << 4 << 30;
        QTest::newRow("December") << 2025 << 12 << 31;
    }
    void daysInMonth() {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, days);
        QCOMPARE(plodwise::daysInMonth(year, month), days);
    }

    void atLocalKeepsWallClockOnChangeDays() {
        const QDateTime nine = atLocal(berlinAt(2025, 3, 29), QDate(2025, 3, 30), QTime(9, 0));
        QCOMPARE(nine.toUTC().time(), QTime(7, 0)); // summer time, UTC+2
        const QDateTime back = atLocal(berlinAt(2025, 10, 25), QDate(2025, 10, 26), QTime(9, 0));
        QCOMPARE(back.toUTC().time(), QTime(8, 0)); // winter time again, UTC+1
    }

    void atLocalResolvesSkippedTimeForward() {
        // 02:30 does not exist on 2025-03-30 in Berlin; the clocks read 03:30 instead.
        const QDateTime t = atLocal(berlinAt(2025, 3, 30), QDate(2025, 3, 30), QTime(2, 30));
        QVERIFY(t.isValid());
        QCOMPARE(t.toTimeZone(berlin()).time(), QTime(3, 30));
        QCOMPARE(t.toUTC(), QDateTime(QDate(2025, 3, 30), QTime(1, 30), Qt::UTC));
    }
};

QTEST_GUILESS_MAIN(DatesTest)
#include "tst_dates.moc"
