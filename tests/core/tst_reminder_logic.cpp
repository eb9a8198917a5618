#include "berlin.h"
#include "logic/reminder_logic.h"

#include <QTest>

using namespace plodwise;

namespace {

qint64 ms(const QDateTime& t) {
    return t.toMSecsSinceEpoch();
}

} // namespace

class ReminderLogicTest : public QObject {
    Q_OBJECT

private slots:
    void computeReminderAtReadsTimeOfDay_data() {
        QTest::addColumn<QString>("hhmm");
        QTest::addColumn<QTime>("expected"); // invalid: no instant
        QTest::newRow("one hour digit") << "9:05" << QTime(9, 5);
        QTest::newRow("two hour digits") << "09:05" << QTime(9, 5);
        QTest::newRow("midnight") << "00:00" << QTime(0, 0);
        QTest::newRow("last minute") << "23:59" << QTime(23, 59);
        QTest::newRow("one minute digit") << "9:5" << QTime();
        QTest::newRow("seconds") << "09:05:00" << QTime();
        QTest::newRow("leading space") << " 09:05" << QTime();
        QTest::newRow("trailing break") << "09:05\n" << QTime();
        QTest::newRow("hour 24") << "24:00" << QTime();
        QTest::newRow("minute 60") << "12:60" << QTime();
        QTest::newRow("empty") << "" << QTime();
        QTest::newRow("other digits") << "\u0660\u0669:\u0660\u0665" << QTime();
    }
    void computeReminderAtReadsTimeOfDay() {
        QFETCH(QString, hhmm);
        QFETCH(QTime, expected);
        const QDateTime day = berlinAt(2025, 3, 10, 15, 45);
        const auto at = computeReminderAt(day, hhmm);
        if (!expected.isValid()) {
            QVERIFY(!at);
            return;
        }
        QVERIFY(at);
        QCOMPARE(*at, ms(QDateTime(QDate(2025, 3, 10), expected, berlin())));
    }

    void computeReminderAtOnChangeDays() {
        // 09:00 is 07:00 UTC on the first day of summer time, and 08:00 UTC after it ends.
        QCOMPARE(computeReminderAt(berlinAt(2025, 3, 30, 0, 0), "09:00"),
                 ms(QDateTime(QDate(2025, 3, 30), QTime(7, 0), Qt::UTC)));
        QCOMPARE(computeReminderAt(berlinAt(2025, 10, 26, 0, 0), "09:00"),
                 ms(QDateTime(QDate(2025, 10, 26), QTime(8, 0), Qt::UTC)));
        // A time the clocks skip still gives a reminder, at the reading they jumped to.
        const auto skipped = computeReminderAt(berlinAt(2025, 3, 30), "02:30");
        QVERIFY(skipped);
        QCOMPARE(*skipped, ms(QDateTime(QDate(2025, 3, 30), QTime(1, 30), Qt::UTC)));
    }

    void nextRepeatReminder_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<std::optional<int>>("monthDay");
        QTest::addColumn<std::optional<QList<int>>>("weekdays");
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("next"); // invalid: none
        using Day = std::optional<int>;
        using Days = std::optional<QList<int>>;
        const QDateTime from = berlinAt(2024, 11, 2, 7, 30); // only its time of day matters
        QTest::newRow("inside the margin")
            << "daily" << Day() << Days() << from << berlinAt(2025, 3, 10, 7, 29, 50)
            << berlinAt(2025, 3, 11, 7, 30);
        QTest::newRow("before the margin")
            << "daily" << Day() << Days() << from << berlinAt(2025, 3, 10, 7, 29, 0)
            << berlinAt(2025, 3, 10, 7, 30);
        QTest::newRow("ringing now")
            << "daily" << Day() << Days() << from << berlinAt(2025, 3, 10, 7, 30, 10)
            << berlinAt(2025, 3, 11, 7, 30);
        // Wednesday 12 March after the time: the coming Monday.
        QTest::newRow("weekly") << "weekly" << Day() << Days(QList<int>{1, 3}) << from
                                << berlinAt(2025, 3, 12, 9, 0) << berlinAt(2025, 3, 17, 7, 30);
        QTest::newRow("monthly short month")
            << "monthly" << Day(31) << Days() << from << berlinAt(2025, 2, 1, 6, 0)
            << berlinAt(2025, 2, 28, 7, 30);
        QTest::newRow("monthly after the time")
            << "monthly" << Day(31) << Days() << from << berlinAt(2025, 2, 28, 8, 0)
            << berlinAt(2025, 3, 31, 7, 30);
        QTest::newRow("monthly absent day") << "monthly" << Day() << Days() << from
                                            << berlinAt(2025, 3, 10) << berlinAt(2025, 4, 1, 7, 30);
        // A winter reminder keeps its wall-clock time in summer.
        QTest::newRow("across spring forward")
            << "daily" << Day() << Days() << berlinAt(2025, 1, 10, 9, 0)
            << berlinAt(2025, 3, 29, 10, 0) << berlinAt(2025, 3, 30, 9, 0);
        QTest::newRow("across fall back")
            << "daily" << Day() << Days() << berlinAt(2025, 7, 1, 9, 0)
            << berlinAt(2025, 10, 25, 10, 0) << berlinAt(2025, 10, 26, 9, 0);
        QTest::newRow("weekly without days")
            << "weekly" << Day() << Days() << from << berlinAt(2025, 3, 10) << QDateTime();
        QTest::newRow("weekly empty days") << "weekly" << Day() << Days(QList<int>{}) << from
                                           << berlinAt(2025, 3, 10) << QDateTime();
        QTest::newRow("unknown kind")
            << "yearly" << Day() << Days() << from << berlinAt(2025, 3, 10) << QDateTime();
    }
    void nextRepeatReminder() {
        QFETCH(QString, kind);
        QFETCH(std::optional<int>, monthDay);
        QFETCH(std::optional<QList<int>>, weekdays);
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, next);
        const ManualClock clock(now, berlin());
        const auto at = nextRepeatReminderAt(kind, monthDay, ms(from), weekdays, clock);
        if (!next.isValid()) {
            QVERIFY(!at);
            return;
        }
        QVERIFY(at);
        QCOMPARE(clock.toLocal(*at), next);
    }

    void defaultReminderIsFiveMinutesAhead_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("hhmm");
        QTest::newRow("afternoon") << berlinAt(2025, 3, 10, 14, 3) << "14:08";
        QTest::newRow("across the hour") << berlinAt(2025, 3, 10, 9, 58, 30) << "10:03";
        QTest::newRow("still today") << berlinAt(2025, 3, 10, 23, 54) << "23:59";
        QTest::newRow("already tomorrow") << berlinAt(2025, 3, 10, 23, 57) << "23:59";
        QTest::newRow("year end") << berlinAt(2025, 12, 31, 23, 58) << "23:59";
    }
    void defaultReminderIsFiveMinutesAhead() {
        QFETCH(QDateTime, now);
        QFETCH(QString, hhmm);
        QCOMPARE(defaultReminderHHMM(ManualClock(now, berlin())), hhmm);
    }

    void formatReminderHHMM() {
        const ManualClock clock(berlinAt(2025, 3, 10), berlin());
        QCOMPARE(plodwise::formatReminderHHMM(std::nullopt, clock), QString());
        QCOMPARE(plodwise::formatReminderHHMM(ms(berlinAt(2025, 3, 10, 18, 30)), clock),
                 QStringLiteral("18:30"));
        QCOMPARE(plodwise::formatReminderHHMM(ms(berlinAt(2025, 7, 1, 0, 5)), clock),
                 QStringLiteral("00:05"));
    }

    void composeReminderMessage_data() {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::newRow("none") << QStringList() << "Reminder"
                              << "";
        QTest::newRow("one") << QStringList{"Call mum"} << "Call mum"
                             << "Reminder \u00B7 18:30";
        QTest::newRow("three") << QStringList{"A", "B", "C"} << "3 reminders due"
                               << "A, B, C";
    }
    void composeReminderMessage() {
        QFETCH(QStringList, texts);
        QFETCH(QString, title);
        QFETCH(QString, body);
        const ManualClock clock(berlinAt(2025, 3, 10), berlin());
        QList<ReminderItem> items;
        for (const QString& text : texts)
            items.append({ms(berlinAt(2025, 3, 10, 18, 30)), text});
        QCOMPARE(plodwise::composeReminderMessage(items, clock), (ReminderMessage{title, body}));
    }

    void composeOneWithoutInstant() {
        const ManualClock clock(berlinAt(2025, 3, 10), berlin());
        QCOMPARE(plodwise::composeReminderMessage({{std::nullopt, "Tea"}}, clock).body,
                 QString::fromUtf8("Reminder \u00B7 "));
    }
};

QTEST_GUILESS_MAIN(ReminderLogicTest)
#include "tst_reminder_logic.moc"
