/*
 * Checks how a Task is read from JSON and written back. It covers the defaults for absent or null
 * members, numbers cut toward zero, which malformed members make Task::fromJson throw a ParseError
 * naming the key, which members toWriteJson leaves out, and that copies of a Task share one
 * record. Each case builds a QJsonObject through obj, parses it with Task::fromJson and reads the
 * fields through the -> operator. keysOf sorts key lists so that sets of written members compare
 * regardless of order.
 */
#include "models/parse_error.h"
#include "models/task.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace plodwise;

namespace {

// Invalid text or a top level that is not an object gives an empty object, which would make
// fromJson fail on the missing id instead of on the member a row means to test.
QJsonObject obj(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

// Sorting makes the comparison independent of the order keys() returns.
QStringList keysOf(const QJsonObject& o) {
    QStringList keys = o.keys();
    keys.sort();
    return keys;
}

} // namespace

class TaskTest : public QObject {
    Q_OBJECT

private slots:
    // With only an id, every other member must be filled: empty text, type once, target 1, checked
    // 0, and every optional member absent.
    void onlyIdGivesDefaults() {
        const Task t = Task::fromJson(obj(R"({"id": 7})"));
        QCOMPARE(t->id, 7);
        QCOMPARE(t->text, QString());
        QCOMPARE(t->type, QStringLiteral("once"));
        QCOMPARE(t->targetCount, 1);
        QCOMPARE(t->checkedCount, 0);
        // Absent optional members test false, so each QVERIFY covers several of them at once.
        QVERIFY(!t->description && !t->createdDate && !t->dueDate && !t->postponedFromDueDate);
        QVERIFY(!t->completedDate && !t->lastCheckedDate && !t->completedAt && !t->repeat);
        QVERIFY(!t->sortOrder && !t->updatedAt && !t->reminderAt && !t->reminderTime);
        QVERIFY(!t.isRepeat());
    }

    // A JSON null must act exactly like an absent member, so the same defaults apply and no
    // ParseError is thrown.
    void nullMembersCountAsMissing() {
        const Task t = Task::fromJson(
            obj(R"({"id": 1, "text": null, "type": null, "targetCount": null, "repeat": null})"));
        QCOMPARE(t->text, QString());
        QCOMPARE(t->type, QStringLiteral("once"));
        QCOMPARE(t->targetCount, 1);
        QVERIFY(!t->repeat);
    }

    // Fractions are cut toward zero: 7.9 gives 7 and 4.99 gives 4, and -2.7 gives -2 where
    // flooring would give -3.
    void numbersTruncateTowardZero() {
        const Task t = Task::fromJson(obj(
            R"({"id": 7.9, "targetCount": 3.0, "checkedCount": -2.7, "sortOrder": 4.99,
                "reminderAt": 1741600800000, "completedAt": 9007199254740993})"));
        QCOMPARE(t->id, 7);
        QCOMPARE(t->targetCount, 3);
        QCOMPARE(t->checkedCount, -2);
        QCOMPARE(t->sortOrder, 4);
        QCOMPARE(t->reminderAt, 1741600800000LL);
        // Integers beyond a double's precision arrive intact.
        QCOMPARE(t->completedAt, 9007199254740993LL);
    }

    // An unknown type is kept as written, and it does not count as repeating.
    void unknownTypePassesThrough() {
        const Task t = Task::fromJson(obj(R"({"id": 1, "type": "tomorrow"})"));
        QCOMPARE(t->type, QStringLiteral("tomorrow"));
        QVERIFY(!t.isRepeat());
    }

    // isRepeat looks only at type: type repeat without a rule counts, and a rule under the default
    // type does not.
    void isRepeatFollowsTypeOnly() {
        QVERIFY(Task::fromJson(obj(R"({"id": 1, "type": "repeat"})")).isRepeat());
        QVERIFY(!Task::fromJson(obj(R"({"id": 1, "repeat": {"kind": "daily"}})")).isRepeat());
    }

    void weeklyRule() {
        const Task t = Task::fromJson(obj(
            R"({"id": 1, "type": "repeat", "repeat": {"kind": "weekly", "weekdays": [1, 3, 5]}})"));
        QVERIFY(t->repeat);
        QCOMPARE(t->repeat->kind, QStringLiteral("weekly"));
        QCOMPARE(t->repeat->weekdays, QList<int>({1, 3, 5}));
        QVERIFY(!t->repeat->monthDay);
        // toJson writes only the members the rule holds, so the absent monthDay produces no key.
        const QJsonObject json = t->repeat->toJson();
        QCOMPARE(keysOf(json), QStringList({"kind", "weekdays"}));
        QCOMPARE(json.value("weekdays").toArray(), QJsonArray({1, 3, 5}));
    }

    // Each row pairs malformed JSON with the key the ParseError must name. Wrong JSON types are
    // never coerced, so the string "7" is not an id and 930 is not a reminderTime.
    void malformedMemberFailsWholeParse_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("key");
        QTest::newRow("no id") << QByteArray(R"({"text": "a"})") << "id";
        QTest::newRow("string id") << QByteArray(R"({"id": "7"})") << "id";
        QTest::newRow("number text") << QByteArray(R"({"id": 1, "text": 5})") << "text";
        QTest::newRow("bool dueDate") << QByteArray(R"({"id": 1, "dueDate": true})") << "dueDate";
        QTest::newRow("string count")
            << QByteArray(R"({"id": 1, "targetCount": "3"})") << "targetCount";
        QTest::newRow("array reminder")
            << QByteArray(R"({"id": 1, "reminderAt": [1]})") << "reminderAt";
        QTest::newRow("number reminder time")
            << QByteArray(R"({"id": 1, "reminderTime": 930})") << "reminderTime";
        // 1e300 is a valid JSON number but far outside the 64-bit range, so it is rejected rather
        // than truncated.
        QTest::newRow("huge number")
            << QByteArray(R"({"id": 1, "updatedAt": 1e300})") << "updatedAt";
        QTest::newRow("repeat not object")
            << QByteArray(R"({"id": 1, "repeat": "daily"})") << "repeat";
        // The error names the inner member kind, not the enclosing repeat.
        QTest::newRow("repeat without kind")
            << QByteArray(R"({"id": 1, "repeat": {"weekdays": [1]}})") << "kind";
        QTest::newRow("weekday string")
            << QByteArray(R"({"id": 1, "repeat": {"kind": "weekly", "weekdays": [1, "3"]}})")
            << "weekdays";
        // Top-level counts truncate, but a weekday or a monthDay with a fraction fails the parse.
        QTest::newRow("weekday fraction")
            << QByteArray(R"({"id": 1, "repeat": {"kind": "weekly", "weekdays": [1.5]}})")
            << "weekdays";
        QTest::newRow("monthDay fraction")
            << QByteArray(R"({"id": 1, "repeat": {"kind": "monthly", "monthDay": 2.5}})")
            << "monthDay";
    }

    void malformedMemberFailsWholeParse() {
        QFETCH(QByteArray, json);
        QFETCH(QString, key);
        try {
            // The result is discarded; only the throw matters, and reaching QFAIL means none came.
            Task::fromJson(QJsonDocument::fromJson(json).object());
            QFAIL("parse should have failed");
        } catch (const ParseError& e) {
            QCOMPARE(e.key(), key);
            // what() must also mention the key, so a message shown to a person points at the bad
            // member.
            QVERIFY(QString::fromUtf8(e.what()).contains(key));
        }
    }

    // id, checkedCount, the dates, completedAt and updatedAt never appear in the written object.
    // targetCount is written with its default of 1 even though the input lacked it.
    void writeJsonOfMinimalTask() {
        const Task t = Task::fromJson(obj(
            R"({"id": 3, "text": "Read", "checkedCount": 1, "createdDate": "2025-03-01",
                "completedDate": "2025-03-01", "completedAt": 5, "updatedAt": 6,
                "lastCheckedDate": "2025-03-01", "postponedFromDueDate": "2025-02-28"})"));
        const QJsonObject json = t.toWriteJson();
        // Server-owned members are never sent back.
        QCOMPARE(keysOf(json), QStringList({"targetCount", "text", "type"}));
        QCOMPARE(json.value("text").toString(), QStringLiteral("Read"));
        QCOMPARE(json.value("targetCount").toInteger(), 1);
    }

    // With every member a client may set present, toWriteJson adds description, dueDate,
    // reminderAt, reminderTime, repeat and sortOrder, and writes the repeat rule as its own nested
    // object.
    void writeJsonOfFullTask() {
        const Task t = Task::fromJson(obj(
            R"({"id": 3, "text": "Gym", "description": "legs", "type": "repeat",
                "dueDate": "2025-03-02", "targetCount": 2,
                "repeat": {"kind": "monthly", "monthDay": 31},
                "reminderAt": 1741600800000, "reminderTime": "10:40", "sortOrder": 4})"));
        const QJsonObject json = t.toWriteJson();
        QCOMPARE(keysOf(json), QStringList({"description", "dueDate", "reminderAt", "reminderTime",
                                            "repeat", "sortOrder", "targetCount", "text", "type"}));
        QCOMPARE(json.value("repeat").toObject(), obj(R"({"kind": "monthly", "monthDay": 31})"));
        QCOMPARE(json.value("reminderAt").toInteger(), 1741600800000LL);
        QCOMPARE(json.value("reminderTime").toString(), QStringLiteral("10:40"));
    }

    // toJson must carry every member, including those toWriteJson drops, so that parsing its
    // output gives a Task that compares equal.
    void fullJsonRoundTrips() {
        const Task t = Task::fromJson(obj(
            R"({"id": 9, "text": "Walk", "description": "park", "type": "once",
                "createdDate": "2025-03-01", "dueDate": "2025-03-02",
                "postponedFromDueDate": "2025-03-01", "targetCount": 3, "checkedCount": 3,
                "completedDate": "2025-03-02", "lastCheckedDate": "2025-03-02",
                "completedAt": 11, "sortOrder": 2, "updatedAt": 12, "reminderAt": 13,
                "reminderTime": "07:05"})"));
        QCOMPARE(t->reminderTime, QStringLiteral("07:05"));
        QCOMPARE(Task::fromJson(t.toJson()), t);
    }

    // Copying a Task copies the handle, so b is the same record as a. A Task built from an edited
    // TaskFields is a new record, and a keeps checkedCount 0.
    void copiesShareOneRecord() {
        const Task a = Task::fromJson(obj(R"({"id": 1})"));
        const Task b = a;
        // Assigning *a to a TaskFields value makes a separate copy to edit.
        TaskFields changed = *a;
        changed.checkedCount = 1;
        const Task c(changed);
        QVERIFY(b.isSameObject(a));
        QVERIFY(!c.isSameObject(a));
        QCOMPARE(a->checkedCount, 0); // the original is untouched
    }
};

// These tests need no GUI, so a console application object suffices.
QTEST_GUILESS_MAIN(TaskTest)
#include "tst_task.moc"
