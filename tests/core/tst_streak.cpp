/*
 * Tests the streak record and the date arithmetic over it. The record is parsed from JSON and
 * written back, and from sets of ISO date strings the code computes the current streak, best
 * streak, break dates, span, liveness and calendar start. Dates sit in a std::set<QString>, so
 * duplicates collapse and ISO strings iterate in calendar order. Times come from testzone, so each
 * case runs in the zone under test. The rows around daylight-saving changes and a Santiago day
 * with no midnight check that counting goes by calendar days, not 24-hour steps; two rows run only
 * when the zone is America/Santiago.
 */
#include "logic/streak_stats.h"
#include "models/parse_error.h"
#include "test_zone.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace plodwise;
using Dates = std::set<QString>;

namespace {

// Mid-afternoon of the date in the zone under test.
QDateTime day(const QString& iso) {
    // Using 15:00 keeps the instant clear of midnight, so a clock change around 00:00 cannot move
    // it onto another date.
    const QDate date = QDate::fromString(iso, Qt::ISODate);
    return testzone::at(date.year(), date.month(), date.day(), 15, 0);
}

// The first instant of Sunday 2027-09-05 in Santiago, whose clocks skip from 00:00 to 01:00.
QDateTime santiagoSundayStart() {
    // testzone::local turns the UTC instant into the zone under test. Callers use it only when
    // that zone is America/Santiago.
    return testzone::local(testzone::utc(2027, 9, 5, 4));
}

// Builds a record with only the start date and completed dates set; the other members stay empty.
StreakData streakOf(const QString& start, Dates dates) {
    StreakData s;
    s.startDate = start;
    s.completedDates = std::move(dates);
    return s;
}

} // namespace

class StreakTest : public QObject {
    Q_OBJECT

private slots:
    void parsesAndDeduplicates() {
        const StreakData s = StreakData::fromJson(QJsonDocument::fromJson(R"({
            "startDate": "2025-03-01", "lastVisitDate": "2025-03-10",
            "accountCreatedDate": "2025-02-01",
            "completedDates": ["2025-03-10", "2025-03-02", "2025-03-10"]})")
                                                      .object());
        QCOMPARE(s.startDate, QStringLiteral("2025-03-01"));
        // The repeated "2025-03-10" collapses to one entry, and the set orders the rest.
        QCOMPARE(s.completedDates, (Dates{"2025-03-02", "2025-03-10"}));
        QCOMPARE(s.lastVisitDate, QStringLiteral("2025-03-10"));
        QCOMPARE(s.accountCreatedDate, QStringLiteral("2025-02-01"));
    }

    void missingMembersGiveEmptyRecord() {
        // A null completedDates is read as absent. The optional dates stay unset rather than
        // becoming empty strings.
        const StreakData s = StreakData::fromJson(QJsonObject{{"completedDates", QJsonValue()}});
        QVERIFY(s.isEmpty());
        QVERIFY(!s.lastVisitDate && !s.accountCreatedDate);
    }

    void wrongMemberTypeFailsParse_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("key");
        QTest::newRow("number in dates")
            << QByteArray(R"({"completedDates": ["2025-03-01", 5]})") << "completedDates";
        QTest::newRow("dates not array")
            << QByteArray(R"({"completedDates": "2025-03-01"})") << "completedDates";
        QTest::newRow("number start") << QByteArray(R"({"startDate": 20250301})") << "startDate";
        QTest::newRow("bool visit") << QByteArray(R"({"lastVisitDate": true})") << "lastVisitDate";
    }
    void wrongMemberTypeFailsParse() {
        QFETCH(QByteArray, json);
        QFETCH(QString, key);
        // fromJson must throw a ParseError whose key names the member of the wrong type; reaching
        // QFAIL means it parsed.
        try {
            StreakData::fromJson(QJsonDocument::fromJson(json).object());
            QFAIL("parse should have failed");
        } catch (const ParseError& e) {
            QCOMPARE(e.key(), key);
        }
    }

    void toJsonSortsDatesAndOmitsReadOnlyMembers() {
        StreakData s;
        s.completedDates.insert("2025-03-10");
        s.completedDates.insert("2025-03-02");
        s.accountCreatedDate = "2025-01-01";
        const QJsonObject json = s.toJson();
        // startDate is always written, as an empty string while unset. accountCreatedDate is never
        // written, and lastVisitDate only once it is set.
        QCOMPARE(json.value("startDate").toString(), QString());
        // The dates were inserted as 10 then 02, yet the array comes out sorted because the set
        // orders ISO strings.
        QCOMPARE(json.value("completedDates").toArray(), QJsonArray({"2025-03-02", "2025-03-10"}));
        QVERIFY(!json.contains("lastVisitDate"));
        QVERIFY(!json.contains("accountCreatedDate"));
        s.lastVisitDate = "2025-03-10";
        QCOMPARE(s.toJson().value("lastVisitDate").toString(), QStringLiteral("2025-03-10"));
    }

    void copyWithKeepsEverythingButTheDates() {
        StreakData s = streakOf("2025-03-01", {"2025-03-01"});
        s.lastVisitDate = "2025-03-05";
        s.accountCreatedDate = "2025-02-01";
        // copyWith returns a new record holding the given dates; the last check shows the source
        // keeps its own.
        const StreakData c = s.copyWith({"2025-03-04"});
        QCOMPARE(c.completedDates, Dates{"2025-03-04"});
        QCOMPARE(c.startDate, s.startDate);
        QCOMPARE(c.lastVisitDate, s.lastVisitDate);
        QCOMPARE(c.accountCreatedDate, s.accountCreatedDate);
        QCOMPARE(s.completedDates, Dates{"2025-03-01"});
    }

    void emptyRecordStatistics() {
        const StreakData s;
        const QDateTime now = day("2025-03-10");
        QCOMPARE(streak::totalDays(s), 0);
        // An empty record still spans one day, today, yet it is not alive and has no streaks or
        // breaks.
        QCOMPARE(streak::spanDays(s, now), 1);
        QVERIFY(!streak::isAlive(s, now));
        QCOMPARE(streak::currentStreak(s.completedDates, now), 0);
        QCOMPARE(streak::bestStreak(s.completedDates), 0);
        QVERIFY(streak::streakBreakDates(s.completedDates, "2025-03-10").empty());
    }

    void currentStreak_data() {
        QTest::addColumn<QStringList>("dates");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("current");
        const QStringList two{"2025-03-09", "2025-03-10"};
        // In "ends today", with the 9th and 10th done at the 10th, the streak is 2. In "today
        // still open", at the 11th the run through yesterday still counts, so 2. In "a day
        // missed", at the 12th nothing covers the 11th, so 0.
        QTest::newRow("ends today") << two << day("2025-03-10") << 2;
        QTest::newRow("today still open") << two << day("2025-03-11") << 2;
        QTest::newRow("a day missed") << two << day("2025-03-12") << 0;
        QTest::newRow("across month end")
            << QStringList{"2025-02-28", "2025-03-01"} << day("2025-03-01") << 2;
        // These rows cross a 23-hour day, a 25-hour day, a day with no midnight and a day whose
        // midnight repeats. Each still counts one step per calendar day.
        QTest::newRow("over spring forward")
            << QStringList{"2025-03-29", "2025-03-30", "2025-03-31"} << day("2025-03-31") << 3;
        QTest::newRow("over fall back")
            << QStringList{"2025-10-25", "2025-10-26", "2025-10-27"} << day("2025-10-27") << 3;
        QTest::newRow("over a day without midnight")
            << QStringList{"2027-09-04", "2027-09-05", "2027-09-06"} << day("2027-09-06") << 3;
        QTest::newRow("over a repeated midnight")
            << QStringList{"2027-04-02", "2027-04-03", "2027-04-04"} << day("2027-04-04") << 3;
        // An unparsable string is skipped, leaving only 2025-03-10 for a streak of 1.
        QTest::newRow("ignores junk")
            << QStringList{"junk", "2025-03-10"} << day("2025-03-10") << 1;
        // At the first instant of 2027-09-05 in Santiago the date is already the 5th. With the 3rd
        // and 4th done, the day is still open and the streak is 2. With the 4th and 5th done, it
        // is also 2.
        if (testzone::is("America/Santiago")) {
            QTest::newRow("first instant, today open")
                << QStringList{"2027-09-03", "2027-09-04"} << santiagoSundayStart() << 2;
            QTest::newRow("first instant, today done")
                << QStringList{"2027-09-04", "2027-09-05"} << santiagoSundayStart() << 2;
        }
    }
    void currentStreak() {
        QFETCH(QStringList, dates);
        QFETCH(QDateTime, now);
        QFETCH(int, current);
        QCOMPARE(streak::currentStreak(Dates(dates.cbegin(), dates.cend()), now), current);
    }

    void bestStreak_data() {
        QTest::addColumn<QStringList>("dates");
        QTest::addColumn<int>("best");
        // In "two runs", the 1st to the 3rd make 3 and the 5th to the 6th make 2, so the best is
        // 3.
        QTest::newRow("two runs") << QStringList{"2025-01-01", "2025-01-02", "2025-01-03",
                                                 "2025-01-05", "2025-01-06"}
                                  << 3;
        QTest::newRow("single day") << QStringList{"2025-01-01"} << 1;
        QTest::newRow("over spring forward")
            << QStringList{"2025-03-29", "2025-03-30", "2025-03-31"} << 3;
        QTest::newRow("over a day without midnight")
            << QStringList{"2027-09-04", "2027-09-05", "2027-09-06"} << 3;
        QTest::newRow("over year end") << QStringList{"2024-12-31", "2025-01-01"} << 2;
        // 2025-02-30 is not a real date and "junk" does not parse, so only the 1st and 2nd count,
        // giving 2.
        QTest::newRow("invalid entries skipped")
            << QStringList{"junk", "2025-01-01", "2025-02-30", "2025-01-02"} << 2;
        QTest::newRow("only invalid") << QStringList{"junk"} << 0;
    }
    void bestStreak() {
        QFETCH(QStringList, dates);
        QFETCH(int, best);
        QCOMPARE(streak::bestStreak(Dates(dates.cbegin(), dates.cend())), best);
    }

    void bestShownTakesTheLarger() {
        const StreakData s = streakOf(
            "2025-01-01", {"2025-01-01", "2025-01-02", "2025-01-03", "2025-01-05", "2025-01-06"});
        // Now is 2025-01-06, so the current run is the 5th and 6th, two days, while the earlier
        // run reaches three. bestShown reports the larger, 3.
        QCOMPARE(streak::currentStreak(s.completedDates, day("2025-01-06")), 2);
        QCOMPARE(streak::bestShown(s, day("2025-01-06")), 3);
    }

    void breakDates_data() {
        QTest::addColumn<QStringList>("dates");
        QTest::addColumn<QString>("today");
        QTest::addColumn<QStringList>("breaks");
        // Only days after the first completed date and before today can be breaks. With the 1st
        // and 3rd done and today the 5th, the 2nd and 4th are missed; today is still open and
        // never listed.
        QTest::newRow("gaps and days before today")
            << QStringList{"2025-01-01", "2025-01-03"} << "2025-01-05"
            << QStringList{"2025-01-02", "2025-01-04"};
        QTest::newRow("today completed")
            << QStringList{"2025-01-03", "2025-01-05"} << "2025-01-05" << QStringList{"2025-01-04"};
        // With only yesterday done, nothing lies between it and today, and days before the first
        // completion are not breaks.
        QTest::newRow("yesterday completed")
            << QStringList{"2025-01-04"} << "2025-01-05" << QStringList{};
        // Missed days across clock changes are still listed one per calendar date. For the
        // fall-back row, with the 25th done and today the 28th, that gives the 26th and 27th.
        QTest::newRow("over spring forward")
            << QStringList{"2025-03-29", "2025-03-31"} << "2025-03-31" << QStringList{"2025-03-30"};
        QTest::newRow("over fall back")
            << QStringList{"2025-10-25"} << "2025-10-28" << QStringList{"2025-10-26", "2025-10-27"};
        QTest::newRow("over a day without midnight")
            << QStringList{"2027-09-04"} << "2027-09-06" << QStringList{"2027-09-05"};
        QTest::newRow("over a repeated midnight")
            << QStringList{"2027-04-02", "2027-04-05"} << "2027-04-05"
            << QStringList{"2027-04-03", "2027-04-04"};
        // "junk" is skipped, so the 1st is the first date and the 2nd the only missed day before
        // today, the 3rd.
        QTest::newRow("invalid entry skipped")
            << QStringList{"junk", "2025-01-01"} << "2025-01-03" << QStringList{"2025-01-02"};
    }
    void breakDates() {
        QFETCH(QStringList, dates);
        QFETCH(QString, today);
        QFETCH(QStringList, breaks);
        QCOMPARE(streak::streakBreakDates(Dates(dates.cbegin(), dates.cend()), today),
                 Dates(breaks.cbegin(), breaks.cend()));
    }

    void aliveNeedsThreeDaysAndEveryDaySinceStart_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QStringList>("dates");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("span");
        QTest::addColumn<bool>("alive");
        // The span counts calendar days from start to now inclusive, so 03-06 to 03-10 is 5. Alive
        // needs every day of the span completed, and per these rows two days are not enough while
        // three are.
        QTest::newRow("every day")
            << "2025-03-06"
            << QStringList{"2025-03-06", "2025-03-07", "2025-03-08", "2025-03-09", "2025-03-10"}
            << day("2025-03-10") << 5 << true;
        QTest::newRow("one missing")
            << "2025-03-06" << QStringList{"2025-03-06", "2025-03-07", "2025-03-09", "2025-03-10"}
            << day("2025-03-10") << 5 << false;
        QTest::newRow("two days") << "2025-03-09" << QStringList{"2025-03-09", "2025-03-10"}
                                  << day("2025-03-10") << 2 << false;
        QTest::newRow("three days")
            << "2025-03-08" << QStringList{"2025-03-08", "2025-03-09", "2025-03-10"}
            << day("2025-03-10") << 3 << true;
        // Days of 23 hours are still whole calendar days.
        QTest::newRow("over the 23-hour day")
            << "2025-03-29" << QStringList{"2025-03-29", "2025-03-30", "2025-03-31"}
            << day("2025-03-31") << 3 << true;
        QTest::newRow("over a day without midnight")
            << "2027-09-04" << QStringList{"2027-09-04", "2027-09-05", "2027-09-06"}
            << day("2027-09-06") << 3 << true;
        // At the first instant of 2027-09-05, the span from the 3rd is already three days, and all
        // three are done.
        if (testzone::is("America/Santiago"))
            QTest::newRow("first instant of a day without midnight")
                << "2027-09-03" << QStringList{"2027-09-03", "2027-09-04", "2027-09-05"}
                << santiagoSundayStart() << 3 << true;
    }
    void aliveNeedsThreeDaysAndEveryDaySinceStart() {
        QFETCH(QString, start);
        QFETCH(QStringList, dates);
        QFETCH(QDateTime, now);
        QFETCH(int, span);
        QFETCH(bool, alive);
        const StreakData s = streakOf(start, Dates(dates.cbegin(), dates.cend()));
        QCOMPARE(streak::spanDays(s, now), span);
        QCOMPARE(streak::isAlive(s, now), alive);
    }

    void calendarStart() {
        StreakData s = streakOf("2025-03-01", {});
        const QDateTime now = day("2025-03-10");
        // Without an accountCreatedDate the calendar starts at startDate. Setting the earlier
        // accountCreatedDate moves it back to 02-01.
        QCOMPARE(streak::calendarStart(s, now), QDate(2025, 3, 1));
        s.accountCreatedDate = "2025-02-01";
        QCOMPARE(streak::calendarStart(s, now), QDate(2025, 2, 1));
        // An empty accountCreatedDate counts as unset. An unparsable startDate then leaves the
        // date of now, 03-10.
        s.accountCreatedDate = "";
        QCOMPARE(streak::calendarStart(s, now), QDate(2025, 3, 1));
        s.startDate = "not a date";
        QCOMPARE(streak::calendarStart(s, now), QDate(2025, 3, 10));
    }
};

QTEST_GUILESS_MAIN(StreakTest)
#include "tst_streak.moc"
