/*
 * Checks the quick-add line parser in each interface language against a fixed clock. parseQuickAdd
 * splits a typed line into a title and typed parts (day, repeat, time, count). buildCreateRequest
 * turns the parsed draft into a create request body or an error key, and describeQuickAdd renders
 * the preview under the field. The parse rows pin exact JSON bodies for Monday 2025-03-10 09:00
 * Berlin, so every relative date and reminder is worked from that moment. Other slots check that
 * each language's grammar loads cleanly, that each translated placeholder example parses as
 * promised, and that huge lines keep their parts.
 */
#include "berlin.h"
#include "i18n/i18n.h"
#include "logic/quick_add.h"
#include "logic/quick_add_grammar.h"

#include <QJsonDocument>
#include <QTest>

using namespace plodwise;

namespace {

// Monday 2025-03-10, 09:00 in Berlin (UTC+1 until the 30th).
ManualClock mondayNine() {
    // The instant and the zone both come from berlin, so a 19:00 reminder on the same date lies
    // ten hours after this clock's now.
    return ManualClock(berlinAt(2025, 3, 10, 9, 0), berlin());
}

// The trailing empty return covers a value outside the four cases, which would then print as
// ':text' and fail the comparison.
QString kindName(QuickAddPart::Kind kind) {
    switch (kind) {
    case QuickAddPart::Kind::day:
        return QStringLiteral("day");
    case QuickAddPart::Kind::repeat:
        return QStringLiteral("repeat");
    case QuickAddPart::Kind::time:
        return QStringLiteral("time");
    case QuickAddPart::Kind::count:
        return QStringLiteral("count");
    }
    return {};
}

// The parts as "kind:the text they cover", so a wrong range shows as wrong text.
QStringList partsOf(const QuickAdd& parsed, const QString& line) {
    // Parts are listed in parsed.parts order, so the rows fix that order too; the reordered
    // English row expects count, time, repeat, just as they appear in its line.
    QStringList out;
    for (const QuickAddPart& part : parsed.parts)
        out << kindName(part.kind) + QLatin1Char(':') + line.mid(part.start, part.length);
    return out;
}

// QJsonObject keeps its keys sorted, so comparing compact serialisations ignores the key order and
// line breaks in a row's literal, while a missing, extra or different value still shows in the
// failure.
QString canonical(const QJsonObject& body) {
    return QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact));
}

} // namespace

// Data-driven: each *_data slot adds rows, and the slot of the same name without the suffix runs
// once per row, reading the columns with QFETCH.
class QuickAddTest : public QObject {
    Q_OBJECT

private slots:
    // A typo in a translation's word list would silently switch a phrase off.
    void everyLanguageHasAWorkingGrammar_data() {
        QTest::addColumn<QString>("code");
        // One row per supported code, named by the code, so a broken language fails under its own
        // name.
        for (const QString& code : I18n::supportedCodes())
            QTest::newRow(qPrintable(code)) << code;
    }
    void everyLanguageHasAWorkingGrammar() {
        QFETCH(QString, code);
        const quickadd::Grammar& grammar = quickadd::grammarFor(code);
        // grammarFor must return the grammar for the code asked, not another one. Comparing
        // problems with an empty list prints every reported problem on failure.
        QCOMPARE(grammar.code, code);
        QCOMPARE(grammar.problems, QStringList());
    }

    // Each row: the line in an interface language, the title left over, the parts found, and
    // the exact create request (or the editor's error key) for Monday 2025-03-10 09:00 Berlin.
    void parse_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QString>("request"); // JSON, or the error key
        // Rows are written as UTF-8 literals. The request column holds either an expected JSON
        // body, which parse() tells apart by its opening brace, or an error key.
        const auto row = [](const char* name, const char* language, const char* line,
                            const char* title, QStringList parts, const char* request) {
            QTest::newRow(name) << QString::fromUtf8(language) << QString::fromUtf8(line)
                                << QString::fromUtf8(title) << parts << QString::fromUtf8(request);
        };

        // English.
        row("en weekly, reminder, count", "en", "Water the plants every Mon and Thu at 7pm x2",
            "Water the plants", {"repeat:every Mon and Thu", "time:at 7pm", "count:x2"},
            R"({"text":"Water the plants","targetCount":2,"type":"repeat",
                "repeat":{"kind":"weekly","weekdays":[1,4]},
                "reminderAt":1741629600000,"reminderTime":"19:00"})");
        // The same words in another order give the same body. Weekdays come out as [1,4] although
        // Thursday is named first, so the request does not follow the typed order.
        row("en same parts in another order", "en",
            "x2 at 7pm every Thursday and Monday Water the plants", "Water the plants",
            {"count:x2", "time:at 7pm", "repeat:every Thursday and Monday"},
            R"({"text":"Water the plants","targetCount":2,"type":"repeat",
                "repeat":{"kind":"weekly","weekdays":[1,4]},
                "reminderAt":1741629600000,"reminderTime":"19:00"})");
        // Tomorrow is 2025-03-11. Its reminderAt is exactly 86,400,000 ms, one day, after the
        // 19:30 today row below, since no offset change falls in between.
        row("en tomorrow 7:30 pm", "en", "Dentist tomorrow 7:30 pm", "Dentist",
            {"day:tomorrow", "time:7:30 pm"},
            R"({"text":"Dentist","targetCount":1,"type":"once","dueDate":"2025-03-11",
                "reminderAt":1741717800000,"reminderTime":"19:30"})");
        // An explicit today keeps dueDate at the 10th. Against the 19:00 reminder of the weekly
        // rows, 19:30 on the same day is 1,800,000 ms later.
        row("en today at 19:30", "en", "Call mum today at 19:30", "Call mum",
            {"day:today", "time:at 19:30"},
            R"({"text":"Call mum","targetCount":1,"type":"once","dueDate":"2025-03-10",
                "reminderAt":1741631400000,"reminderTime":"19:30"})");
        // Twelve o'clock: noon is 12 pm, midnight 12 am.
        row("en 12 pm is noon", "en", "Lunch tomorrow 12pm", "Lunch", {"day:tomorrow", "time:12pm"},
            R"({"text":"Lunch","targetCount":1,"type":"once","dueDate":"2025-03-11",
                "reminderAt":1741690800000,"reminderTime":"12:00"})");
        // Midnight tomorrow is 00:00 on the 11th: 1741690800000 in the noon row minus
        // 1741647600000 here is 43,200,000 ms, twelve hours before noon.
        row("en 12 a.m. is midnight", "en", "Feed cat tomorrow 12 a.m.", "Feed cat",
            {"day:tomorrow", "time:12 a.m."},
            R"({"text":"Feed cat","targetCount":1,"type":"once","dueDate":"2025-03-11",
                "reminderAt":1741647600000,"reminderTime":"00:00"})");
        // A bare weekday is the one still ahead this week: Monday the 10th plus four days is
        // Friday the 14th.
        row("en weekday is the next one", "en", "Gym Friday", "Gym", {"day:Friday"},
            R"({"text":"Gym","targetCount":1,"type":"once","dueDate":"2025-03-14"})");
        // Naming today's weekday skips a full week, to the 17th, rather than meaning today.
        row("en today's weekday is a week on", "en", "Gym on Monday", "Gym", {"day:on Monday"},
            R"({"text":"Gym","targetCount":1,"type":"once","dueDate":"2025-03-17"})");
        // English weeks start on Sunday: next week is 16 to 22 March.
        row("en next weekday", "en", "Gym next Friday", "Gym", {"day:next Friday"},
            R"({"text":"Gym","targetCount":1,"type":"once","dueDate":"2025-03-21"})");
        // Next week runs 16 to 22 March, so next Mon is the 17th; the colon left after the part is
        // cut is dropped from the title.
        row("en next short weekday, colon left over", "en", "next Mon: review", "review",
            {"day:next Mon"},
            R"({"text":"review","targetCount":1,"type":"once","dueDate":"2025-03-17"})");
        // 10 + 3 = the 13th.
        row("en in N days", "en", "Pay rent in 3 days", "Pay rent", {"day:in 3 days"},
            R"({"text":"Pay rent","targetCount":1,"type":"once","dueDate":"2025-03-13"})");
        // One day is the 11th, the same as tomorrow.
        row("en in 1 day is tomorrow", "en", "Pay rent in 1 day", "Pay rent", {"day:in 1 day"},
            R"({"text":"Pay rent","targetCount":1,"type":"once","dueDate":"2025-03-11"})");
        // Two days on: the 12th.
        row("en the day after tomorrow", "en", "Haircut the day after tomorrow", "Haircut",
            {"day:the day after tomorrow"},
            R"({"text":"Haircut","targetCount":1,"type":"once","dueDate":"2025-03-12"})");
        // English reads month/day, so 4/15 is 15 April, still ahead this year.
        row("en short date", "en", "Taxes on 4/15", "Taxes", {"day:on 4/15"},
            R"({"text":"Taxes","targetCount":1,"type":"once","dueDate":"2025-04-15"})");
        // 22 March is after the 10th, so it stays in 2025.
        row("en month name", "en", "Party March 22", "Party", {"day:March 22"},
            R"({"text":"Party","targetCount":1,"type":"once","dueDate":"2025-03-22"})");
        // The ordinal suffix is accepted on the day number.
        row("en ordinal day", "en", "Dinner May 5th", "Dinner", {"day:May 5th"},
            R"({"text":"Dinner","targetCount":1,"type":"once","dueDate":"2025-05-05"})");
        // 1 March is already behind 10 March 2025, so the date rolls over to 2026.
        row("en date already past this year is next year's", "en", "Renew 3/1", "Renew",
            {"day:3/1"},
            R"({"text":"Renew","targetCount":1,"type":"once","dueDate":"2026-03-01"})");
        // An explicit year is kept even though the date would be ahead without it.
        row("en date with year", "en", "Visa Jan 5, 2026", "Visa", {"day:Jan 5, 2026"},
            R"({"text":"Visa","targetCount":1,"type":"once","dueDate":"2026-01-05"})");
        // An ISO date is taken as written.
        row("en ISO date", "en", "Launch 2025-06-01", "Launch", {"day:2025-06-01"},
            R"({"text":"Launch","targetCount":1,"type":"once","dueDate":"2025-06-01"})");
        // A daily repeat carries only its kind, with no weekdays or monthDay.
        row("en daily", "en", "Stretch every day", "Stretch", {"repeat:every day"},
            R"({"text":"Stretch","targetCount":1,"type":"repeat","repeat":{"kind":"daily"}})");
        // Every weekday expands to 1 through 5. The 9:15 reminder is 1741629600000 − 1741594500000
        // = 35,100,000 ms (9.75 hours) before 19:00 today, so it is 09:15 today, still after the
        // clock's 09:00.
        row("en every weekday 9:15am", "en", "Stand-up every weekday 9:15am", "Stand-up",
            {"repeat:every weekday", "time:9:15am"},
            R"({"text":"Stand-up","targetCount":1,"type":"repeat",
                "repeat":{"kind":"weekly","weekdays":[1,2,3,4,5]},
                "reminderAt":1741594500000,"reminderTime":"09:15"})");
        // Weekly with no day named takes today's weekday, Monday, numbered 1.
        row("en every week is on today's weekday", "en", "Laundry weekly", "Laundry",
            {"repeat:weekly"},
            R"({"text":"Laundry","targetCount":1,"type":"repeat",
                "repeat":{"kind":"weekly","weekdays":[1]}})");
        // Monthly with no day named takes today's date, the 10th.
        row("en every month is on today's day", "en", "Backup every month", "Backup",
            {"repeat:every month"},
            R"({"text":"Backup","targetCount":1,"type":"repeat",
                "repeat":{"kind":"monthly","monthDay":10}})");
        // The day of the month belongs to the repeat part, not to a separate day part.
        row("en every month on a day", "en", "Pay rent every month on the 1st", "Pay rent",
            {"repeat:every month on the 1st"},
            R"({"text":"Pay rent","targetCount":1,"type":"repeat",
                "repeat":{"kind":"monthly","monthDay":1}})");
        // Plural weekday names are read too: Mondays, Wednesdays, Fridays give 1, 3, 5.
        row("en three weekdays, plural", "en", "Swim every Mondays, Wednesdays and Fridays", "Swim",
            {"repeat:every Mondays, Wednesdays and Fridays"},
            R"({"text":"Swim","targetCount":1,"type":"repeat",
                "repeat":{"kind":"weekly","weekdays":[1,3,5]}})");
        // Tue, Thu, Sat give 2, 4, 6. The reminder is 42,300,000 ms (11.75 hours) after 19:00
        // today, that is 06:45 on Tuesday the 11th, the first listed day ahead; a repeat with an
        // early time raises no past error.
        row("en short weekdays with &, a count with a space", "en",
            "Yoga every Tue, Thu & Sat at 6:45 am x 2", "Yoga",
            {"repeat:every Tue, Thu & Sat", "time:at 6:45 am", "count:x 2"},
            R"({"text":"Yoga","targetCount":2,"type":"repeat",
                "repeat":{"kind":"weekly","weekdays":[2,4,6]},
                "reminderAt":1741671900000,"reminderTime":"06:45"})");
        // The multiplication sign counts like x.
        row("en times and multiplication sign", "en", "Vitamins daily ×3", "Vitamins",
            {"repeat:daily", "count:×3"},
            R"({"text":"Vitamins","targetCount":3,"type":"repeat","repeat":{"kind":"daily"}})");
        // With no day part a task is due today, 2025-03-10, as in every row without one.
        row("en N times", "en", "Push-ups 3 times", "Push-ups", {"count:3 times"},
            R"({"text":"Push-ups","targetCount":3,"type":"once","dueDate":"2025-03-10"})");
        // The commas on both sides of the part collapse to one between the remaining words.
        row("en commas around a part", "en", "Call Bob, tomorrow, about the car",
            "Call Bob, about the car", {"day:tomorrow"},
            R"({"text":"Call Bob, about the car","targetCount":1,"type":"once",
                "dueDate":"2025-03-11"})");
        // Look-alikes stay in the title.
        row("en a year is no date", "en", "Read 1984", "Read 1984", {},
            R"({"text":"Read 1984","targetCount":1,"type":"once","dueDate":"2025-03-10"})");
        // A month name with no day number is not a date.
        row("en a month without a day", "en", "Call May", "Call May", {},
            R"({"text":"Call May","targetCount":1,"type":"once","dueDate":"2025-03-10"})");
        // A weekday joined to .com is part of a word, not a day.
        row("en a weekday inside a domain", "en", "Monday.com notes", "Monday.com notes", {},
            R"({"text":"Monday.com notes","targetCount":1,"type":"once","dueDate":"2025-03-10"})");
        // A lone short weekday name is not taken, while the same short forms are read after next
        // or inside a repeat list.
        row("en a short weekday alone", "en", "Buy sun cream Sat", "Buy sun cream Sat", {},
            R"({"text":"Buy sun cream Sat","targetCount":1,"type":"once","dueDate":"2025-03-10"})");
        // Weekday names with a suffix or underscore attached are left alone.
        row("en a weekday inside a word", "en", "Sundays_list Mondayish", "Sundays_list Mondayish",
            {},
            R"({"text":"Sundays_list Mondayish","targetCount":1,"type":"once",
                "dueDate":"2025-03-10"})");
        // Good Friday is a name, so Friday inside it is not a day.
        row("en a holiday's name", "en", "Good Friday service", "Good Friday service", {},
            R"({"text":"Good Friday service","targetCount":1,"type":"once",
                "dueDate":"2025-03-10"})");
        // Words inside straight quotes are not parsed, while 8pm outside them is: its reminderAt
        // is 3,600,000 ms after the 19:00 today value.
        row("en quoted words stay", "en", "Read \"Tomorrow and Tomorrow\" at 8pm",
            "Read \"Tomorrow and Tomorrow\"", {"time:at 8pm"},
            // Not a raw string: moc loses its place at an escaped quote inside one.
            "{\"text\":\"Read \\\"Tomorrow and Tomorrow\\\"\",\"targetCount\":1,\"type\":\"once\","
            "\"dueDate\":\"2025-03-10\",\"reminderAt\":1741633200000,\"reminderTime\":\"20:00\"}");
        // An unclosed curly quote shields the rest of the line, so tomorrow at the end stays in
        // the title.
        row("en unclosed quote runs to the end", "en", "Watch “Friday night tomorrow",
            "Watch “Friday night tomorrow", {},
            R"({"text":"Watch “Friday night tomorrow","targetCount":1,"type":"once",
                "dueDate":"2025-03-10"})");
        // A count above nine is not read as a count.
        row("en counts above nine stay", "en", "Run x12", "Run x12", {},
            R"({"text":"Run x12","targetCount":1,"type":"once","dueDate":"2025-03-10"})");
        // An hour of 25 and 30 February are both refused, so neither becomes a part.
        row("en impossible times and dates stay", "en", "Shift 25:00 on 2/30",
            "Shift 25:00 on 2/30", {},
            R"({"text":"Shift 25:00 on 2/30","targetCount":1,"type":"once","dueDate":"2025-03-10"})");
        // Only the first day part is taken; the second weekday and the or between them stay in the
        // title.
        row("en a second day stays", "en", "Move sofa Friday or Saturday", "Move sofa or Saturday",
            {"day:Friday"},
            R"({"text":"Move sofa or Saturday","targetCount":1,"type":"once",
                "dueDate":"2025-03-14"})");
        // Once a repeat is found, a later day word is not taken and stays in the title.
        row("en a day after a repeat stays", "en", "Stretch every day tomorrow", "Stretch tomorrow",
            {"repeat:every day"},
            R"({"text":"Stretch tomorrow","targetCount":1,"type":"repeat",
                "repeat":{"kind":"daily"}})");
        // The editor's checks apply.
        row("en reminder already past today", "en", "Breakfast 7am", "Breakfast", {"time:7am"},
            "addModal.reminderInPast");
        // Every word was a part, so the title is empty and the editor's title check wins over the
        // valid date and time.
        row("en nothing but parts", "en", "tomorrow 7pm", "", {"day:tomorrow", "time:7pm"},
            "validation.titleRequired");
        // An empty line has no title.
        row("en empty", "en", "", "", {}, "validation.titleRequired");
        // Whitespace alone trims to an empty title.
        row("en blank", "en", " \t ", "", {}, "validation.titleRequired");

        // Japanese.
        row("ja weekly, reminder, count", "ja", "毎週月曜と木曜の午後7時に水やり 2回", "水やり",
            {"repeat:毎週月曜と木曜の", "time:午後7時に", "count:2回"},
            R"({"text":"水やり","targetCount":2,"type":"repeat",
                "repeat":{"kind":"weekly","weekdays":[1,4]},
                "reminderAt":1741629600000,"reminderTime":"19:00"})");
        // 半 adds half an hour; the reminder matches the English tomorrow 7:30 pm row.
        row("ja tomorrow, half past", "ja", "明日19時半に歯医者", "歯医者",
            {"day:明日", "time:19時半に"},
            R"({"text":"歯医者","targetCount":1,"type":"once","dueDate":"2025-03-11",
                "reminderAt":1741717800000,"reminderTime":"19:30"})");
        // Full-width digits read as 19. The reminder is 86,400,000 ms after 19:00 today, so it
        // falls at 19:00 tomorrow.
        row("ja full-width digits", "ja", "明日１９時に歯医者", "歯医者",
            {"day:明日", "time:１９時に"},
            R"({"text":"歯医者","targetCount":1,"type":"once","dueDate":"2025-03-11",
                "reminderAt":1741716000000,"reminderTime":"19:00"})");
        // The particle に is covered by the day part, so it does not stay in the title.
        row("ja weekday", "ja", "金曜日に美容院", "美容院", {"day:金曜日に"},
            R"({"text":"美容院","targetCount":1,"type":"once","dueDate":"2025-03-14"})");
        // Next week's Monday is the 17th.
        row("ja next week's weekday", "ja", "来週の月曜 会議", "会議", {"day:来週の月曜"},
            R"({"text":"会議","targetCount":1,"type":"once","dueDate":"2025-03-17"})");
        // 10 + 3 = the 13th.
        row("ja in N days", "ja", "3日後に返却", "返却", {"day:3日後に"},
            R"({"text":"返却","targetCount":1,"type":"once","dueDate":"2025-03-13"})");
        // までに stays inside the day part; two days on is the 12th.
        row("ja until the day after tomorrow", "ja", "明後日までに返信", "返信",
            {"day:明後日までに"},
            R"({"text":"返信","targetCount":1,"type":"once","dueDate":"2025-03-12"})");
        // Japanese reads month/day: 20 March.
        row("ja short date", "ja", "3/20 提出", "提出", {"day:3/20"},
            R"({"text":"提出","targetCount":1,"type":"once","dueDate":"2025-03-20"})");
        // Month and day in kanji form, 1 April, with the particle taken along.
        row("ja month and day", "ja", "4月1日に更新", "更新", {"day:4月1日に"},
            R"({"text":"更新","targetCount":1,"type":"once","dueDate":"2025-04-01"})");
        // A daily repeat at the start of the line.
        row("ja daily", "ja", "毎日ストレッチ", "ストレッチ", {"repeat:毎日"},
            R"({"text":"ストレッチ","targetCount":1,"type":"repeat","repeat":{"kind":"daily"}})");
        // 1741629600000 − 1741595400000 = 34,200,000 ms (9.5 hours), so the reminder is 09:30
        // today, after the clock's 09:00.
        row("ja weekdays, morning", "ja", "平日 朝会 午前9時半", "朝会",
            {"repeat:平日", "time:午前9時半"},
            R"({"text":"朝会","targetCount":1,"type":"repeat",
                "repeat":{"kind":"weekly","weekdays":[1,2,3,4,5]},
                "reminderAt":1741595400000,"reminderTime":"09:30"})");
        // The monthly repeat takes its day, 15, with the particle.
        row("ja monthly on a day", "ja", "毎月15日に家賃", "家賃", {"repeat:毎月15日に"},
            R"({"text":"家賃","targetCount":1,"type":"repeat",
                "repeat":{"kind":"monthly","monthDay":15}})");
        // 明日 followed by another kanji is read as part of a word, not as tomorrow.
        row("ja a name holding tomorrow", "ja", "明日香に電話", "明日香に電話", {},
            R"({"text":"明日香に電話","targetCount":1,"type":"once","dueDate":"2025-03-10"})");
        // 時間 is a span of hours, not a time of day.
        row("ja hours of study are no time", "ja", "2時間勉強", "2時間勉強", {},
            R"({"text":"2時間勉強","targetCount":1,"type":"once","dueDate":"2025-03-10"})");
        // English phrases are read even when the interface language is Japanese.
        row("ja English is understood", "ja", "Meeting tomorrow 7pm", "Meeting",
            {"day:tomorrow", "time:7pm"},
            R"({"text":"Meeting","targetCount":1,"type":"once","dueDate":"2025-03-11",
                "reminderAt":1741716000000,"reminderTime":"19:00"})");
        // Japanese corner quotes shield their contents as straight quotes do in English.
        row("ja quoted", "ja", "「明日」を読む", "「明日」を読む", {},
            R"({"text":"「明日」を読む","targetCount":1,"type":"once","dueDate":"2025-03-10"})");

        // Chinese.
        row("zh tomorrow evening", "zh", "明天晚上7点去健身房", "去健身房",
            {"day:明天", "time:晚上7点"},
            R"({"text":"去健身房","targetCount":1,"type":"once","dueDate":"2025-03-11",
                "reminderAt":1741716000000,"reminderTime":"19:00"})");
        // 3点半 in the afternoon is 15:30: 12,600,000 ms (3.5 hours) before 19:00 today, and still
        // after 09:00.
        row("zh weekly, half past, count", "zh", "每周一和周四 下午3点半 浇花 3次", "浇花",
            {"repeat:每周一和周四", "time:下午3点半", "count:3次"},
            R"({"text":"浇花","targetCount":3,"type":"repeat",
                "repeat":{"kind":"weekly","weekdays":[1,4]},
                "reminderAt":1741617000000,"reminderTime":"15:30"})");
        // Weekdays listed by bare numbers after 周 and separated by 、 give 1, 3, 5.
        row("zh weekdays by their numbers", "zh", "每周一、三、五跑步", "跑步",
            {"repeat:每周一、三、五"},
            R"({"text":"跑步","targetCount":1,"type":"repeat",
                "repeat":{"kind":"weekly","weekdays":[1,3,5]}})");
        // Chinese weeks start on Monday: next week is 17 to 23 March.
        row("zh next week's Friday", "zh", "下周五交报告", "交报告", {"day:下周五"},
            R"({"text":"交报告","targetCount":1,"type":"once","dueDate":"2025-03-21"})");
        // Wednesday of this week: the 12th.
        row("zh weekday", "zh", "周三开会", "开会", {"day:周三"},
            R"({"text":"开会","targetCount":1,"type":"once","dueDate":"2025-03-12"})");
        // 10 + 3 = the 13th.
        row("zh in N days", "zh", "3天后还书", "还书", {"day:3天后"},
            R"({"text":"还书","targetCount":1,"type":"once","dueDate":"2025-03-13"})");
        // 15 March, still ahead this year.
        row("zh month and day", "zh", "3月15日 体检", "体检", {"day:3月15日"},
            R"({"text":"体检","targetCount":1,"type":"once","dueDate":"2025-03-15"})");
        // 每天 is daily.
        row("zh daily", "zh", "每天跑步", "跑步", {"repeat:每天"},
            R"({"text":"跑步","targetCount":1,"type":"repeat","repeat":{"kind":"daily"}})");
        // 号 marks the day of the month as 日 does.
        row("zh monthly on a day", "zh", "每月1号交房租", "交房租", {"repeat:每月1号"},
            R"({"text":"交房租","targetCount":1,"type":"repeat",
                "repeat":{"kind":"monthly","monthDay":1}})");
        // 工作日 means Monday through Friday. A plain 9:30 reminder lands at 09:30 today, the same
        // value as the Japanese weekday row.
        row("zh workdays at 9:30", "zh", "工作日 站会 9:30", "站会", {"repeat:工作日", "time:9:30"},
            R"({"text":"站会","targetCount":1,"type":"repeat",
                "repeat":{"kind":"weekly","weekdays":[1,2,3,4,5]},
                "reminderAt":1741595400000,"reminderTime":"09:30"})");
        // 三 followed by 次 counts times in a week; it is not Wednesday, and no part at all is
        // taken.
        row("zh three times a week is not Wednesday", "zh", "每周三次跑步", "每周三次跑步", {},
            R"({"text":"每周三次跑步","targetCount":1,"type":"once","dueDate":"2025-03-10"})");
        // 一 followed by 次 is likewise a frequency, not Monday.
        row("zh once a week is not Monday", "zh", "一周一次大扫除", "一周一次大扫除", {},
            R"({"text":"一周一次大扫除","targetCount":1,"type":"once","dueDate":"2025-03-10"})");
        // A weekday inside a holiday's name stays in the title.
        row("zh a holiday's name", "zh", "黑色星期五购物", "黑色星期五购物", {},
            R"({"text":"黑色星期五购物","targetCount":1,"type":"once","dueDate":"2025-03-10"})");

        // Korean.
        row("ko tomorrow evening", "ko", "내일 오후 7시에 치과", "치과",
            {"day:내일", "time:오후 7시에"},
            R"({"text":"치과","targetCount":1,"type":"once","dueDate":"2025-03-11",
                "reminderAt":1741716000000,"reminderTime":"19:00"})");
        // Weekday initials separated by a comma, 월 and 목, give 1 and 4.
        row("ko weekly, reminder, count", "ko", "매주 월, 목 오후 7시 물 주기 2회", "물 주기",
            {"repeat:매주 월, 목", "time:오후 7시", "count:2회"},
            R"({"text":"물 주기","targetCount":2,"type":"repeat",
                "repeat":{"kind":"weekly","weekdays":[1,4]},
                "reminderAt":1741629600000,"reminderTime":"19:00"})");
        // The particle 에 after the weekday is covered by the part.
        row("ko weekday with its particle", "ko", "금요일에 회의", "회의", {"day:금요일에"},
            R"({"text":"회의","targetCount":1,"type":"once","dueDate":"2025-03-14"})");
        // Next week's Monday is the 17th.
        row("ko next week's weekday", "ko", "다음 주 월요일 보고", "보고", {"day:다음 주 월요일"},
            R"({"text":"보고","targetCount":1,"type":"once","dueDate":"2025-03-17"})");
        // 10 + 3 = the 13th.
        row("ko in N days", "ko", "3일 후 반납", "반납", {"day:3일 후"},
            R"({"text":"반납","targetCount":1,"type":"once","dueDate":"2025-03-13"})");
        // The dotted month. day. form, with its trailing dot, is 20 March.
        row("ko short date", "ko", "3. 20. 제출", "제출", {"day:3. 20."},
            R"({"text":"제출","targetCount":1,"type":"once","dueDate":"2025-03-20"})");
        // 매일 is daily.
        row("ko daily", "ko", "매일 운동", "운동", {"repeat:매일"},
            R"({"text":"운동","targetCount":1,"type":"repeat","repeat":{"kind":"daily"}})");
        // 반 adds half an hour: 09:30 today.
        row("ko weekdays, half past", "ko", "평일 9시 반 스탠드업", "스탠드업",
            {"repeat:평일", "time:9시 반"},
            R"({"text":"스탠드업","targetCount":1,"type":"repeat",
                "repeat":{"kind":"weekly","weekdays":[1,2,3,4,5]},
                "reminderAt":1741595400000,"reminderTime":"09:30"})");
        // The monthly day, 25, is read without a particle.
        row("ko monthly on a day", "ko", "매월 25일 월세", "월세", {"repeat:매월 25일"},
            R"({"text":"월세","targetCount":1,"type":"repeat",
                "repeat":{"kind":"monthly","monthDay":25}})");
        // 시간 is a span of hours, not a time.
        row("ko hours of study are no time", "ko", "2시간 공부", "2시간 공부", {},
            R"({"text":"2시간 공부","targetCount":1,"type":"once","dueDate":"2025-03-10"})");

        // Spanish.
        row("es tomorrow at 19:00", "es", "Dentista mañana a las 19:00", "Dentista",
            {"day:mañana", "time:a las 19:00"},
            R"({"text":"Dentista","targetCount":1,"type":"once","dueDate":"2025-03-11",
                "reminderAt":1741716000000,"reminderTime":"19:00"})");
        // 7 in the afternoon becomes 19:00; the reminder equals the English weekly row's.
        row("es weekly, evening, count", "es",
            "Regar las plantas cada lunes y jueves a las 7 de la tarde 2 veces",
            "Regar las plantas",
            {"repeat:cada lunes y jueves", "time:a las 7 de la tarde", "count:2 veces"},
            R"({"text":"Regar las plantas","targetCount":2,"type":"repeat",
                "repeat":{"kind":"weekly","weekdays":[1,4]},
                "reminderAt":1741629600000,"reminderTime":"19:00"})");
        // el viernes covers the article too: Friday the 14th.
        row("es weekday", "es", "Cena el viernes", "Cena", {"day:el viernes"},
            R"({"text":"Cena","targetCount":1,"type":"once","dueDate":"2025-03-14"})");
        // Spanish weeks start on Monday: next week is 17 to 23 March.
        row("es next weekday", "es", "Cita el próximo domingo", "Cita", {"day:el próximo domingo"},
            R"({"text":"Cita","targetCount":1,"type":"once","dueDate":"2025-03-23"})");
        // 10 + 3 = the 13th.
        row("es in N days", "es", "Pagar en 3 días", "Pagar", {"day:en 3 días"},
            R"({"text":"Pagar","targetCount":1,"type":"once","dueDate":"2025-03-13"})");
        // Spanish reads day/month: 14 March.
        row("es day first", "es", "Reunión 14/3", "Reunión", {"day:14/3"},
            R"({"text":"Reunión","targetCount":1,"type":"once","dueDate":"2025-03-14"})");
        // The interface language reads 3/4 before English does.
        row("es reads its own date order first", "es", "Entregar 3/4", "Entregar", {"day:3/4"},
            R"({"text":"Entregar","targetCount":1,"type":"once","dueDate":"2025-04-03"})");
        // Day, de, and a month name: 2 April.
        row("es month name", "es", "Viaje 2 de abril", "Viaje", {"day:2 de abril"},
            R"({"text":"Viaje","targetCount":1,"type":"once","dueDate":"2025-04-02"})");
        row("es daily", "es", "Yoga todos los días", "Yoga", {"repeat:todos los días"},
            R"({"text":"Yoga","targetCount":1,"type":"repeat","repeat":{"kind":"daily"}})");
        // The day of the month sits inside the phrase around cada mes.
        row("es monthly on a day", "es", "Alquiler el día 1 de cada mes", "Alquiler",
            {"repeat:el día 1 de cada mes"},
            R"({"text":"Alquiler","targetCount":1,"type":"repeat",
                "repeat":{"kind":"monthly","monthDay":1}})");
        // mañana after la means morning here, so it is not taken as tomorrow.
        row("es the morning is not tomorrow", "es", "Correr por la mañana", "Correr por la mañana",
            {}, R"({"text":"Correr por la mañana","targetCount":1,"type":"once",
                    "dueDate":"2025-03-10"})");
        // A short weekday form standing alone as a word stays in the title.
        row("es a short weekday alone", "es", "Ir al mar", "Ir al mar", {},
            R"({"text":"Ir al mar","targetCount":1,"type":"once","dueDate":"2025-03-10"})");

        // Portuguese.
        row("pt tomorrow at 19h", "pt", "Academia amanhã às 19h", "Academia",
            {"day:amanhã", "time:às 19h"},
            R"({"text":"Academia","targetCount":1,"type":"once","dueDate":"2025-03-11",
                "reminderAt":1741716000000,"reminderTime":"19:00"})");
        // 7 da noite becomes 19:00.
        row("pt weekly, evening, count", "pt",
            "Regar as plantas toda segunda e quinta às 7 da noite 2 vezes", "Regar as plantas",
            {"repeat:toda segunda e quinta", "time:às 7 da noite", "count:2 vezes"},
            R"({"text":"Regar as plantas","targetCount":2,"type":"repeat",
                "repeat":{"kind":"weekly","weekdays":[1,4]},
                "reminderAt":1741629600000,"reminderTime":"19:00"})");
        // sexta alone, the first word of the weekday's name, is Friday the 14th.
        row("pt weekday by its first word", "pt", "Reunião na sexta", "Reunião", {"day:na sexta"},
            R"({"text":"Reunião","targetCount":1,"type":"once","dueDate":"2025-03-14"})");
        // Tuesday of next week: the 18th.
        row("pt next weekday", "pt", "Médico na próxima terça", "Médico", {"day:na próxima terça"},
            R"({"text":"Médico","targetCount":1,"type":"once","dueDate":"2025-03-18"})");
        // 10 + 3 = the 13th.
        row("pt in N days", "pt", "Pagar em 3 dias", "Pagar", {"day:em 3 dias"},
            R"({"text":"Pagar","targetCount":1,"type":"once","dueDate":"2025-03-13"})");
        // Portuguese reads day/month: 20 March.
        row("pt day first", "pt", "Prova 20/03", "Prova", {"day:20/03"},
            R"({"text":"Prova","targetCount":1,"type":"once","dueDate":"2025-03-20"})");
        row("pt daily", "pt", "Caminhar todos os dias", "Caminhar", {"repeat:todos os dias"},
            R"({"text":"Caminhar","targetCount":1,"type":"repeat","repeat":{"kind":"daily"}})");
        row("pt monthly on a day", "pt", "Aluguel todo dia 5", "Aluguel", {"repeat:todo dia 5"},
            R"({"text":"Aluguel","targetCount":1,"type":"repeat",
                "repeat":{"kind":"monthly","monthDay":5}})");
        // Segunda followed by an ordinary noun is not Monday.
        row("pt second is not Monday", "pt", "Segunda chamada", "Segunda chamada", {},
            R"({"text":"Segunda chamada","targetCount":1,"type":"once","dueDate":"2025-03-10"})");

        // Repeats the task cannot have stay in the title, weekday and all.
        row("en every other day stays", "en", "Water cactus every other day",
            "Water cactus every other day", {},
            R"({"text":"Water cactus every other day","targetCount":1,"type":"once",
                "dueDate":"2025-03-10"})");
        // The weekday inside an every-other repeat is not taken as a day either.
        row("en every other weekday stays", "en", "Team sync every other Monday",
            "Team sync every other Monday", {},
            R"({"text":"Team sync every other Monday","targetCount":1,"type":"once",
                "dueDate":"2025-03-10"})");
        // 隔週 keeps the weekday after it out of the parts too.
        row("ja every other week stays", "ja", "隔週月曜 ゴミ出し", "隔週月曜 ゴミ出し", {},
            R"({"text":"隔週月曜 ゴミ出し","targetCount":1,"type":"once","dueDate":"2025-03-10"})");
        // 隔周 likewise keeps the following weekday number in the title.
        row("zh every other week stays", "zh", "隔周一开会", "隔周一开会", {},
            R"({"text":"隔周一开会","targetCount":1,"type":"once","dueDate":"2025-03-10"})");
        // Noon and midnight by name; where a language says twelve at night, it is midnight.
        row("en noon", "en", "Lunch with Ana tomorrow at noon", "Lunch with Ana",
            {"day:tomorrow", "time:at noon"},
            R"({"text":"Lunch with Ana","targetCount":1,"type":"once","dueDate":"2025-03-11",
                "reminderAt":1741690800000,"reminderTime":"12:00"})");
        // The same reminder as the 12 a.m. row: 00:00 on the 11th.
        row("en midnight", "en", "Feed cat tomorrow at midnight", "Feed cat",
            {"day:tomorrow", "time:at midnight"},
            R"({"text":"Feed cat","targetCount":1,"type":"once","dueDate":"2025-03-11",
                "reminderAt":1741647600000,"reminderTime":"00:00"})");
        // With no day given, midnight is 00:00 on the 10th, already nine hours behind the clock.
        row("en midnight today is past", "en", "Feed cat at midnight", "Feed cat",
            {"time:at midnight"}, "addModal.reminderInPast");
        // afternoon contains no time and is not read as noon.
        row("en afternoon is no noon", "en", "Nap this afternoon", "Nap this afternoon", {},
            R"({"text":"Nap this afternoon","targetCount":1,"type":"once","dueDate":"2025-03-10"})");
        // 正午 is 12:00, equal to the English noon row.
        row("ja noon", "ja", "明日正午に 昼食", "昼食", {"day:明日", "time:正午に"},
            R"({"text":"昼食","targetCount":1,"type":"once","dueDate":"2025-03-11",
                "reminderAt":1741690800000,"reminderTime":"12:00"})");
        // 12 at night is 00:00 on the named day, the 11th, not the night after it.
        row("ko twelve at night", "ko", "내일 밤 12시 약 먹기", "약 먹기",
            {"day:내일", "time:밤 12시"},
            R"({"text":"약 먹기","targetCount":1,"type":"once","dueDate":"2025-03-11",
                "reminderAt":1741647600000,"reminderTime":"00:00"})");
        // 12 de la noche also lands on 00:00 of the 11th.
        row("es twelve at night", "es", "Tomar pastilla mañana a las 12 de la noche",
            "Tomar pastilla", {"day:mañana", "time:a las 12 de la noche"},
            R"({"text":"Tomar pastilla","targetCount":1,"type":"once","dueDate":"2025-03-11",
                "reminderAt":1741647600000,"reminderTime":"00:00"})");
        // meio-dia with its article ao is noon.
        row("pt noon", "pt", "Almoço amanhã ao meio-dia", "Almoço",
            {"day:amanhã", "time:ao meio-dia"},
            R"({"text":"Almoço","targetCount":1,"type":"once","dueDate":"2025-03-11",
                "reminderAt":1741690800000,"reminderTime":"12:00"})");
        // Chapter and verse are no time of day; a time said with "at" still is.
        row("en chapter and verse", "en", "Read John 3:16 tomorrow", "Read John 3:16",
            {"day:tomorrow"},
            R"({"text":"Read John 3:16","targetCount":1,"type":"once","dueDate":"2025-03-11"})");
        // With at, 9:30pm is a time even after a verse number: 19:00 today plus 9,000,000 ms (2.5
        // hours) is 21:30.
        row("en verse then a time", "en", "Read John 3:16 at 9:30pm", "Read John 3:16",
            {"time:at 9:30pm"},
            R"({"text":"Read John 3:16","targetCount":1,"type":"once","dueDate":"2025-03-10",
                "reminderAt":1741638600000,"reminderTime":"21:30"})");
    }
    // Both the parse and the build use one clock, so 09:00 serves for relative dates and for the
    // past-reminder check alike.
    void parse() {
        QFETCH(QString, language);
        QFETCH(QString, line);
        QFETCH(QString, title);
        QFETCH(QStringList, parts);
        QFETCH(QString, request);
        const ManualClock clock = mondayNine();

        const QuickAdd parsed = parseQuickAdd(line, language, clock);
        QCOMPARE(partsOf(parsed, line), parts);
        QCOMPARE(parsed.title, title);
        const DraftRequest built = buildCreateRequest(parsed.draft, clock);
        // A request starting with a brace is a body, so the error key must be empty and the bodies
        // must match after canonical(). Otherwise the row names the error key that
        // buildCreateRequest must return.
        if (request.startsWith(QLatin1Char('{'))) {
            QCOMPARE(built.errorKey, QString());
            const QJsonDocument expected = QJsonDocument::fromJson(request.toUtf8());
            // Stops a malformed row literal from quietly comparing against an empty object.
            QVERIFY2(expected.isObject(), "the row's JSON does not parse");
            QCOMPARE(canonical(built.body), canonical(expected.object()));
        } else {
            QCOMPARE(built.errorKey, request);
        }
    }

    // The quick-add field's placeholder shows an example line: in every language it must read
    // as it promises, a weekly task on Monday and Thursday at 19:00 with two check-offs.
    void fieldExampleReadsAsItShows_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("title");
        const auto row = [](const char* code, const char* title) {
            QTest::newRow(code) << QString::fromLatin1(code) << QString::fromUtf8(title);
        };
        row("en", "Water the plants");
        row("ja", "植物に水やり");
        row("zh", "给植物浇水");
        row("ko", "식물에 물 주기");
        row("es", "Regar las plantas");
        row("pt", "Regar as plantas");
    }
    void fieldExampleReadsAsItShows() {
        QFETCH(QString, code);
        QFETCH(QString, title);
        QCOMPARE(I18n::supportedCodes().size(), 6); // a new language needs its row here
        // I18n::t reads whichever language was loaded last, and the slot loads English again at
        // the end so later slots start from it.
        I18n::load(code);
        const QString example = I18n::t(QStringLiteral("quickAdd.field.example"));
        // The placeholder must embed the example, or the line the test checks would not be the one
        // shown.
        QVERIFY(I18n::t(QStringLiteral("quickAdd.field.placeholder")).contains("{example}"));
        // The example is parsed in its own language at the fixed Monday, which is also a day the
        // weekly repeat covers.
        const QuickAdd parsed = parseQuickAdd(example, code, mondayNine());
        QCOMPARE(parsed.title, title);
        // Three parts means repeat, time and count are all found; weekdays 1 and 4 are Monday and
        // Thursday.
        QCOMPARE(parsed.parts.size(), 3);
        QCOMPARE(parsed.draft.type, QStringLiteral("repeat"));
        QCOMPARE(parsed.draft.frequency, QStringLiteral("weekly"));
        QCOMPARE(parsed.draft.weekdays, (std::set<int>{1, 4}));
        QVERIFY(parsed.draft.reminderOn);
        QCOMPARE(parsed.draft.reminderTime, QStringLiteral("19:00"));
        QCOMPARE(parsed.draft.times, 2);
        I18n::load(QStringLiteral("en"));
    }

    // A line far longer than any title: every part is still found and the title is cut where
    // the editor's field stops.
    void hugeLineKeepsItsPartsAndCutsTheTitle() {
        const ManualClock clock = mondayNine();
        // 12 characters times 20,000 is 240,000 characters of plain words ahead of the parts.
        const QString words = QStringLiteral("lorem ipsum ").repeated(20000);
        const QString line = words + QStringLiteral("tomorrow 8pm x3");
        const QuickAdd parsed = parseQuickAdd(line, QStringLiteral("ja"), clock);
        QCOMPARE(partsOf(parsed, line), QStringList({"day:tomorrow", "time:8pm", "count:x3"}));
        // The parsed title keeps every word and only flags the clip; the cut to kQuickAddTitleMax
        // shows up in the request's text.
        QCOMPARE(parsed.title, words.trimmed());
        QVERIFY(parsed.titleClipped);
        const DraftRequest built = buildCreateRequest(parsed.draft, clock);
        // The cut is taken before trimming, so a cut that ends on a space leaves no trailing
        // blank.
        QCOMPARE(built.body.value("text").toString(), words.left(kQuickAddTitleMax).trimmed());
        QCOMPARE(built.body.value("targetCount").toInt(), 3);
        QCOMPARE(built.body.value("dueDate").toString(), QStringLiteral("2025-03-11"));

        // A line of nothing but look-alike parts keeps the first of each kind.
        const QString parts = QStringLiteral("x2 ").repeated(30000);
        // 30,000 copies of x2 give a single count part of 2; every later copy is ignored.
        const QuickAdd repeated = parseQuickAdd(parts, QStringLiteral("en"), clock);
        QCOMPARE(repeated.parts.size(), 1);
        QCOMPARE(repeated.draft.times, 2);
        const QString tomorrows = QStringLiteral("明日").repeated(50000);
        const QuickAdd cjk = parseQuickAdd(tomorrows, QStringLiteral("ja"), clock);
        QCOMPARE(partsOf(cjk, tomorrows), QStringList({QStringLiteral("day:明日")}));
        // Only the first 明日 becomes the day part, and the title is everything after its two
        // characters.
        QCOMPARE(cjk.title, tomorrows.mid(2));
    }

    // The line under the field, in the interface language.
    void preview_data() {
        // Checks the text describeQuickAdd builds from a draft in the loaded language.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("preview");
        const auto row = [](const char* name, const char* language, const char* line,
                            const char* preview) {
            QTest::newRow(name) << QString::fromUtf8(language) << QString::fromUtf8(line)
                                << QString::fromUtf8(preview);
        };
        // Repeat, count and reminder are joined with a middle dot.
        row("en weekly", "en", "Water the plants every Mon and Thu at 7pm x2",
            "Weekly on Mon, Thu · 2 check-offs · reminder 19:00");
        // A line with no parts is a once task due today, which previews as Today.
        row("en nothing recognised", "en", "Read 1984", "Today");
        row("en tomorrow", "en", "Dentist tomorrow 7:30 pm", "Tomorrow · reminder 19:30");
        // 22 March 2025 is 12 days after Monday the 10th, 12 mod 7 = 5, so it is a Saturday.
        row("en a date", "en", "Party March 22", "On Sat, Mar 22");
        row("en daily", "en", "Vitamins daily x3", "Every day · 3 check-offs");
        row("en monthly", "en", "Pay rent every month on the 1st", "Monthly on day 1");
        row("ja weekly", "ja", "毎週月曜と木曜の午後7時に水やり 2回",
            "毎週 月, 木 · 2回チェック · リマインダー 19:00");
        // The same date formatted for Chinese, weekday last.
        row("zh a date", "zh", "3月15日 体检", "3月15日周六");
        row("ko monthly", "ko", "매월 25일 월세", "매월 25일");
        // With no time and no count, only the repeat is shown.
        row("es weekly", "es", "Regar cada lunes y jueves", "Cada semana: lun, jue");
        row("pt tomorrow", "pt", "Academia amanhã às 19h", "Amanhã · lembrete 19:00");
    }
    void preview() {
        QFETCH(QString, language);
        QFETCH(QString, line);
        QFETCH(QString, preview);
        // describeQuickAdd gets only the draft, so the language of its text comes from this load.
        I18n::load(language);
        const QuickAdd parsed = parseQuickAdd(line, language, mondayNine());
        QCOMPARE(describeQuickAdd(parsed.draft), preview);
    }
};

// Runs the slots without a GUI application object, since nothing here draws.
QTEST_GUILESS_MAIN(QuickAddTest)
#include "tst_quick_add.moc"
