/*
 * Tests how a TaskDraft, the editor's unsaved task, becomes a create request through
 * buildCreateRequest, along with the editor helpers around it. Every case runs against a
 * ManualClock fixed in Berlin, mostly Monday 2025-03-10 at 09:00, so today, tomorrow and the
 * reminder checks have fixed answers. ms turns a Berlin wall time into the epoch milliseconds a
 * body carries. save_data pairs each draft with either its exact JSON body or the error key of the
 * first failing check. The later slots cover clock changes, switching type and repeat kind,
 * reminder validity, number fields and grapheme counting.
 */
#include "berlin.h"
#include "logic/task_draft.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace plodwise;

// Registers TaskDraft as a metatype so it can be a QTest data column.
Q_DECLARE_METATYPE(TaskDraft)

namespace {

// Monday 2025-03-10, 09:00 in Berlin.
ManualClock mondayNine() {
    return ManualClock(berlinAt(2025, 3, 10, 9, 0), berlin());
}

qint64 ms(int y, int mo, int d, int h, int mi) {
    return berlinAt(y, mo, d, h, mi).toMSecsSinceEpoch();
}

// Only title and type are set. The other fields keep TaskDraft's defaults, which the expected
// bodies show mean a count of 1, no description and no reminder.
TaskDraft draft(const QString& type, const QString& title = QStringLiteral("Water the plants")) {
    TaskDraft t;
    t.title = title;
    t.type = type;
    return t;
}

TaskDraft repeat(const QString& frequency) {
    TaskDraft t = draft(QStringLiteral("repeat"));
    t.frequency = frequency;
    return t;
}

// Takes the draft by value, so the caller's draft is untouched. The time stays as typed text for
// buildCreateRequest to read.
TaskDraft withReminder(TaskDraft t, const QString& time) {
    t.reminderOn = true;
    t.reminderTime = time;
    return t;
}

QJsonObject json(const char* text) {
    return QJsonDocument::fromJson(text).object();
}

} // namespace

class TaskDraftTest : public QObject {
    Q_OBJECT

private slots:
    // Saving: the exact request, or the key of the first check that fails.
    void save_data() {
        QTest::addColumn<TaskDraft>("input");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("error");
        // ok rows expect an empty error key. fails rows expect an empty body, so a failed check
        // must send nothing at all.
        const auto ok = [](const char* name, const TaskDraft& t, QJsonObject body) {
            QTest::newRow(name) << t << body << QString();
        };
        const auto fails = [](const char* name, const TaskDraft& t, const char* key) {
            QTest::newRow(name) << t << QJsonObject() << QString::fromLatin1(key);
        };

        // A once draft is due today, the clock's date 2025-03-10; a tomorrow draft is due on
        // 2025-03-11.
        ok("today", draft("once"), json(R"({"text":"Water the plants","targetCount":1,"type":"once",
                    "dueDate":"2025-03-10"})"));
        // Title and description are trimmed of spaces and newlines, and times becomes targetCount.
        TaskDraft described = draft("once", "  Stretch  ");
        described.description = "\n ten minutes \n";
        described.times = 3;
        ok("trimmed title and description, a count", described,
           json(R"({"text":"Stretch","targetCount":3,"description":"ten minutes","type":"once",
                    "dueDate":"2025-03-10"})"));
        // A description that is blank after trimming is left out entirely rather than sent empty.
        TaskDraft blankDescription = draft("once");
        blankDescription.description = "   ";
        ok("blank description is left out", blankDescription,
           json(R"({"text":"Water the plants","targetCount":1,"type":"once",
                    "dueDate":"2025-03-10"})"));
        ok("tomorrow", draft("tomorrow"),
           json(R"({"text":"Water the plants","targetCount":1,"type":"once",
                    "dueDate":"2025-03-11"})"));
        // A scheduled draft goes out as type once with the picked date as dueDate; only repeat
        // drafts send type repeat.
        TaskDraft scheduled = draft("scheduled");
        scheduled.date = QDate(2025, 4, 2);
        ok("scheduled", scheduled, json(R"({"text":"Water the plants","targetCount":1,"type":"once",
                    "dueDate":"2025-04-02"})"));
        fails("scheduled without a date", draft("scheduled"), "toast.pickDate");
        ok("daily", repeat("daily"),
           json(R"({"text":"Water the plants","targetCount":1,"type":"repeat",
                    "repeat":{"kind":"daily"}})"));
        TaskDraft weekly = repeat("weekly");
        // weekdays is a std::set, so {5, 1, 3} is already held as 1, 3, 5.
        weekly.weekdays = {5, 1, 3};
        weekly.monthDay = 15; // kept in the editor, not sent for a weekly rule
        ok("weekly sends only its sorted weekdays", weekly,
           json(R"({"text":"Water the plants","targetCount":1,"type":"repeat",
                    "repeat":{"kind":"weekly","weekdays":[1,3,5]}})"));
        fails("weekly without weekdays", repeat("weekly"), "toast.pickWeekday");
        // A monthly rule sends only monthDay, and the weekday left in the editor is dropped.
        TaskDraft monthly = repeat("monthly");
        monthly.monthDay = 31;
        monthly.weekdays = {2};
        ok("monthly sends only its day", monthly,
           json(R"({"text":"Water the plants","targetCount":1,"type":"repeat",
                    "repeat":{"kind":"monthly","monthDay":31}})"));

        // Blank title beats every other error.
        TaskDraft everythingWrong = withReminder(draft("scheduled", " \t "), "08:00");
        // Every check in this draft would fail, yet the title check runs first and decides the
        // key.
        fails("blank title beats a missing date", everythingWrong, "validation.titleRequired");
        TaskDraft untitledWeekly = repeat("weekly");
        untitledWeekly.title.clear();
        fails("blank title beats missing weekdays", untitledWeekly, "validation.titleRequired");
        fails("blank title beats a past reminder", withReminder(draft("once", " "), "08:00"),
              "validation.titleRequired");
        // The weekday check still decides the key although the reminder time is unreadable.
        fails("missing weekdays beats a reminder", withReminder(repeat("weekly"), "bad"),
              "toast.pickWeekday");

        // Reminders.
        fails("reminder today already past", withReminder(draft("once"), "08:30"),
              "addModal.reminderInPast");
        // The clock's own minute, 09:00, counts as past: a same-day reminder must be strictly
        // later.
        fails("reminder today at this very minute", withReminder(draft("once"), "09:00"),
              "addModal.reminderInPast");
        QJsonObject later = json(R"({"text":"Water the plants","targetCount":1,"type":"once",
                                     "dueDate":"2025-03-10"})");
        // The expected body is the plain one plus reminderAt, the epoch milliseconds of the Berlin
        // time, and reminderTime.
        later.insert("reminderAt", ms(2025, 3, 10, 9, 1));
        later.insert("reminderTime", "09:01"); // the time of day goes with it, in two digits
        // 9:01 is typed without a leading zero and sent as 09:01.
        ok("reminder today a minute ahead", withReminder(draft("once"), "9:01"), later);
        QJsonObject tomorrow = json(R"({"text":"Water the plants","targetCount":1,"type":"once",
                                        "dueDate":"2025-03-11"})");
        tomorrow.insert("reminderAt", ms(2025, 3, 11, 8, 30));
        tomorrow.insert("reminderTime", "08:30");
        // 08:30 has passed today, but a tomorrow draft places it on 2025-03-11, so it is accepted.
        ok("the same time tomorrow is accepted", withReminder(draft("tomorrow"), "08:30"),
           tomorrow);
        TaskDraft off = draft("once");
        off.reminderTime = "08:30"; // a past time, but the reminder is off
        ok("reminder off sends no reminderAt", off,
           json(R"({"text":"Water the plants","targetCount":1,"type":"once",
                    "dueDate":"2025-03-10"})"));
        // 9h does not read as a time, so the draft saves without a reminder instead of failing.
        ok("a time that does not read sends no reminderAt", withReminder(draft("once"), "9h"),
           json(R"({"text":"Water the plants","targetCount":1,"type":"once",
                    "dueDate":"2025-03-10"})"));

        // Repeating reminders: the first one comes from the repeat rule.
        QJsonObject daily = json(R"({"text":"Water the plants","targetCount":1,"type":"repeat",
                                     "repeat":{"kind":"daily"}})");
        // 08:30 has passed at 09:00, so the daily rule's first reminder lands on 2025-03-11.
        // Repeating bodies carry no dueDate.
        daily.insert("reminderAt", ms(2025, 3, 11, 8, 30));
        daily.insert("reminderTime", "08:30");
        ok("daily, time passed today: tomorrow", withReminder(repeat("daily"), "08:30"), daily);
        TaskDraft mondays = withReminder(repeat("weekly"), "10:00");
        // With Monday as today and the fallback landing on Thursday 2025-03-13, weekday 1 is
        // Monday and 4 is Thursday.
        mondays.weekdays = {1, 4};
        QJsonObject weeklyBody = json(R"({"text":"Water the plants","targetCount":1,
            "type":"repeat","repeat":{"kind":"weekly","weekdays":[1,4]}})");
        // 10:00 is still ahead on Monday, a chosen day, so the first reminder is today.
        weeklyBody.insert("reminderAt", ms(2025, 3, 10, 10, 0));
        weeklyBody.insert("reminderTime", "10:00");
        ok("weekly, later today on a chosen day", mondays, weeklyBody);
        // The draft is reused with 08:00, which has passed today, so the next chosen day, Thursday
        // 2025-03-13, takes the reminder.
        mondays.reminderTime = "08:00";
        weeklyBody.insert("reminderAt", ms(2025, 3, 13, 8, 0));
        weeklyBody.insert("reminderTime", "08:00");
        ok("weekly, passed today: the next chosen day", mondays, weeklyBody);
        TaskDraft lastDay = withReminder(repeat("monthly"), "10:00");
        lastDay.monthDay = 31;
        QJsonObject monthlyBody = json(R"({"text":"Water the plants","targetCount":1,
            "type":"repeat","repeat":{"kind":"monthly","monthDay":31}})");
        // March has 31 days, so day 31 falls on 2025-03-31, later the same month.
        monthlyBody.insert("reminderAt", ms(2025, 3, 31, 10, 0));
        monthlyBody.insert("reminderTime", "10:00");
        ok("monthly on the 31st", lastDay, monthlyBody);
    }
    // Each row is built against the same Monday clock. The error key, ok() and the whole body must
    // all match, so a failure cannot come with a partial body.
    void save() {
        QFETCH(TaskDraft, input);
        QFETCH(QJsonObject, body);
        QFETCH(QString, error);
        const ManualClock clock = mondayNine();
        const DraftRequest r = buildCreateRequest(input, clock);
        QCOMPARE(r.errorKey, error);
        QCOMPARE(r.ok(), error.isEmpty());
        QCOMPARE(r.body, body);
    }

    // A daily 02:30 reminder made on the day the clocks skip 02:30 first rings tomorrow at
    // 02:30, and keeps 02:30 as its time of day.
    void repeatingReminderMadeOnASkippedDay() {
        // Berlin's clocks jump from 02:00 to 03:00 on 2025-03-30, so 02:30 does not exist that
        // day, and at 12:00 it would have passed anyway.
        const ManualClock clock(berlinAt(2025, 3, 30, 12, 0), berlin());
        const DraftRequest r = buildCreateRequest(withReminder(repeat("daily"), "2:30"), clock);
        QVERIFY(r.ok());
        // The expected value is written in UTC: 00:30 UTC on 2025-03-31 is 02:30 Berlin summer
        // time (UTC+2).
        QCOMPARE(r.body.value("reminderAt").toInteger(),
                 QDateTime(QDate(2025, 3, 31), QTime(0, 30), Qt::UTC).toMSecsSinceEpoch());
        QCOMPARE(r.body.value("reminderTime").toString(), QStringLiteral("02:30"));
    }

    // Early on a day whose clocks go back, 24 hours later is still the same date; tomorrow
    // and the day after are the next calendar days.
    void tomorrowIsTheNextCalendarDayOnAClockChange() {
        // Berlin's clocks fall back on 2025-10-26, so that day has 25 hours, and 24 hours after
        // 00:30 is 23:30 on the same date. The due date must still be the next calendar day.
        const ManualClock clock(berlinAt(2025, 10, 26, 0, 30), berlin());
        const DraftRequest r = buildCreateRequest(draft("tomorrow"), clock);
        QCOMPARE(r.body.value("dueDate").toString(), QStringLiteral("2025-10-27"));
        // firstScheduledDay is the day after tomorrow, counted in calendar days as well.
        QCOMPARE(firstScheduledDay(clock), QDate(2025, 10, 28));
    }

    void choosingScheduledPreselectsAndKeepsTheDate() {
        const ManualClock clock = mondayNine();
        TaskDraft t;
        // With no date set, choosing scheduled picks 2025-03-12, two days after today, which
        // matches firstScheduledDay.
        t.chooseType("scheduled", clock);
        QCOMPARE(t.date, QDate(2025, 3, 12));
        t.date = QDate(2025, 5, 1);
        // A date the user set survives switching to another type and back.
        t.chooseType("once", clock);
        t.chooseType("scheduled", clock);
        QCOMPARE(t.date, QDate(2025, 5, 1));
        QCOMPARE(t.type, QStringLiteral("scheduled"));
    }

    void weeklyStartsWithTodayAndEmptiedFails() {
        const ManualClock clock = mondayNine();
        TaskDraft t = draft("repeat");
        // Switching to weekly with no weekdays selects today's weekday, Monday = 1.
        t.setRepeatKind("weekly", clock);
        QCOMPARE(t.weekdays, (std::set<int>{1}));
        t.toggleWeekday(3);
        t.setRepeatKind("monthly", clock);
        t.setRepeatKind("weekly", clock);
        // Weekdays chosen earlier survive a trip through monthly.
        QCOMPARE(t.weekdays, (std::set<int>{1, 3})); // kept, not reset
        t.toggleWeekday(1);
        // Untoggling every day leaves the set empty, which saving rejects.
        t.toggleWeekday(3);
        QCOMPARE(buildCreateRequest(t, clock).errorKey, QStringLiteral("toast.pickWeekday"));
    }

    // Only a once draft compares against now and needs a minute after 09:00. tomorrow and repeat
    // accept midnight, and scheduled accepts it both before a date is picked and on 2025-03-12.
    void validReminderTimes() {
        const ManualClock clock = mondayNine();
        QVERIFY(!isValidReminderTime(draft("once"), 8, 59, clock));
        QVERIFY(!isValidReminderTime(draft("once"), 9, 0, clock));
        QVERIFY(isValidReminderTime(draft("once"), 9, 1, clock));
        QVERIFY(isValidReminderTime(draft("tomorrow"), 0, 0, clock));
        QVERIFY(isValidReminderTime(draft("repeat"), 0, 0, clock));
        QVERIFY(isValidReminderTime(draft("scheduled"), 0, 0, clock)); // no date yet
        TaskDraft scheduled = draft("scheduled");
        scheduled.date = QDate(2025, 3, 12);
        QVERIFY(isValidReminderTime(scheduled, 0, 0, clock));
    }

    // numFieldValue is the value while typing. It is clamped to 1..max, so 12 becomes 9 and 0
    // becomes 1, and it gives no value for empty text, shown as -1 via value_or. numFieldSettled
    // is the value kept afterwards, 1 for empty text.
    void numberField_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("typed"); // -1: no change
        QTest::addColumn<int>("settled");
        QTest::newRow("in range") << "4" << 4 << 4;
        QTest::newRow("above the maximum") << "12" << 9 << 9;
        QTest::newRow("zero") << "0" << 1 << 1;
        QTest::newRow("empty") << "" << -1 << 1;
    }
    void numberField() {
        QFETCH(QString, text);
        QFETCH(int, typed);
        QFETCH(int, settled);
        QCOMPARE(numFieldValue(text, 9).value_or(-1), typed);
        QCOMPARE(numFieldSettled(text, 9), settled);
    }

    // The count is of user-perceived characters, not QChars. A skin-toned thumb is four UTF-16
    // units but one grapheme, the ZWJ family is one, e plus a combining acute is one, and two
    // regional indicators make one flag.
    void graphemes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("ascii") << "abc" << 3;
        QTest::newRow("thumb with skin tone") << QString::fromUtf8("👍🏽") << 1;
        QTest::newRow("family joined by ZWJ") << QString::fromUtf8("a👨‍👩‍👧b") << 3;
        QTest::newRow("combining accent") << QString::fromUtf8("e\u0301") << 1;
        QTest::newRow("flag") << QString::fromUtf8("🇯🇵!") << 2;
    }
    // Clipping to the full count returns the text unchanged, and clipping to one fewer leaves
    // exactly count - 1, so a cluster is dropped whole.
    void graphemes() {
        QFETCH(QString, text);
        QFETCH(int, count);
        QCOMPARE(graphemeCount(text), count);
        QCOMPARE(clipGraphemes(text, count), text);
        if (count > 0)
            QCOMPARE(graphemeCount(clipGraphemes(text, count - 1)), count - 1);
    }

    void clippingNeverSplitsACharacter() {
        const QString thumbs = QString::fromUtf8("👍🏽👍🏽👍🏽");
        // Both skin-tone modifiers stay attached to their thumbs, and clipping to zero gives an
        // empty string.
        QCOMPARE(clipGraphemes(thumbs, 2), QString::fromUtf8("👍🏽👍🏽"));
        QCOMPARE(clipGraphemes(thumbs, 0), QString());
    }
};

QTEST_MAIN(TaskDraftTest)
#include "tst_task_draft.moc"
