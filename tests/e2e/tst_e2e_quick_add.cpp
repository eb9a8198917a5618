// The quick-add line against the real plodwise-server: what is typed, in English and in
// Japanese, is stored as the table below says. The program's clock stands still on Monday
// 2025-03-10, 14:03 in Berlin (UTC+1), so every expected value is written out.
#include "api_fixture.h"
#include "berlin.h"
#include "home/quick_add_field.h"
#include "i18n/i18n.h"
#include "server_process.h"
#include "state/app_state.h"
#include "stored_tasks.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace plodwise;
using testing::json;
using testing::storedByTitle;

namespace {

// One quick-add case: the interface language set before typing, the text typed, and the JSON the
// server must return for it.
struct Line {
    const char* language;
    const char* typed;
    const char* stored; // what GET /tasks gives back for it
};

// 19:00 in Berlin on 10 March is 18:00 UTC (1741629600000), 09:30 on 11 March is 08:30 UTC
// (1741681800000), 19:00 on 11 March is 18:00 UTC (1741716000000).
const Line kLines[] = {
    {"en", "Water the plants every Mon and Thu at 7pm x2",
     R"({"text":"Water the plants","type":"repeat","targetCount":2,
         "repeat":{"kind":"weekly","weekdays":[1,4]},
         "reminderAt":1741629600000,"reminderTime":"19:00"})"},
    {"en", "Pay rent on Mar 14",
     R"({"text":"Pay rent","type":"once","dueDate":"2025-03-14","targetCount":1})"},
    {"en", "Call the bank tomorrow at 9:30am",
     R"({"text":"Call the bank","type":"once","dueDate":"2025-03-11","targetCount":1,
         "reminderAt":1741681800000,"reminderTime":"09:30"})"},
    {"en", "Stretch every day x3",
     R"({"text":"Stretch","type":"repeat","targetCount":3,"repeat":{"kind":"daily"}})"},
    {"en", "Backup every month on the 15th",
     R"({"text":"Backup","type":"repeat","targetCount":1,
         "repeat":{"kind":"monthly","monthDay":15}})"},
    {"en", "Read the “every day” chapter",
     R"({"text":"Read the “every day” chapter","type":"once","dueDate":"2025-03-10",
         "targetCount":1})"},
    {"ja", "明日 午後7時に 買い物",
     R"({"text":"買い物","type":"once","dueDate":"2025-03-11","targetCount":1,
         "reminderAt":1741716000000,"reminderTime":"19:00"})"},
    {"ja", "毎週月・木 午後7時に 植物に水やり 2回",
     R"({"text":"植物に水やり","type":"repeat","targetCount":2,
         "repeat":{"kind":"weekly","weekdays":[1,4]},
         "reminderAt":1741629600000,"reminderTime":"19:00"})"},
    {"ja", "3日後 歯医者",
     R"({"text":"歯医者","type":"once","dueDate":"2025-03-13","targetCount":1})"},
    // English is understood whatever the interface language.
    {"ja", "Gym every weekday",
     R"({"text":"Gym","type":"repeat","targetCount":1,
         "repeat":{"kind":"weekly","weekdays":[1,2,3,4,5]}})"},
};

} // namespace

class EndToEndQuickAddTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { applyDarkTheme(*qApp); }
    // Runs after each test function, so a Japanese interface left by the last line does not carry
    // over.
    void cleanup() { I18n::load(QStringLiteral("en")); }

    // Each line is typed and submitted in its own language, and at the end every stored task is
    // compared with its expected object, using the parsed title as the key.
    void linesAreStoredAsTheyRead() {
        ServerProcess server;
        QVERIFY(server.start());
        QTemporaryDir dir;
        LocalStore::configure({{dir.filePath("preferences.json"), dir.filePath("Plodwise")},
                               std::make_shared<FakeSecretStore>()});
        LocalStore::open().setGuestChosen(true);
        const ManualClock clock(QDate(2025, 3, 10), QTime(14, 3), berlin());
        AppState::Config config;
        config.clock = &clock;
        config.settings = ApiFixture::settingsFor(server.baseUrl());
        AppState app(config);
        testing::await(app.tasks().holder().future());
        {
            QWidget window;
            auto* layout = new QVBoxLayout(&window);
            // The field sits in a bare window on its own, with no home screen around it.
            auto* field = new QuickAddField(app, &window);
            layout->addWidget(field);
            window.resize(600, 120);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // The spy counts the added signals, one for each line accepted.
            QSignalSpy added(field, &QuickAddField::added);

            for (const Line& line : kLines) {
                // Changing the state's locale must also change the I18n code that the field reads.
                app.locale().set(QString::fromLatin1(line.language));
                QCOMPARE(I18n::code(), QString::fromLatin1(line.language));
                // The field needs focus before the composed text is committed to it.
                field->focusField();
                // As an input method hands over a composed line (QTest types ASCII only).
                QInputMethodEvent typed;
                typed.setCommitString(QString::fromUtf8(line.typed));
                QCoreApplication::sendEvent(field->lineEdit(), &typed);
                // Counting from the spy's size before Return ties the wait to this line's add
                // only.
                const qsizetype before = added.size();
                QTest::keyClick(field->lineEdit(), Qt::Key_Return);
                QVERIFY2(QTest::qWaitFor([&] { return added.size() == before + 1; }, 10000),
                         line.typed);
                // Each accepted line leaves no error and an empty field, ready for the next one.
                QVERIFY2(field->error().isEmpty(), qPrintable(field->error()));
                QCOMPARE(field->lineEdit()->text(), QString());
            }

            // What the server holds now, read afresh as it answers.
            ApiClient client(LocalStore::open(), config.settings);
            const ApiResponse answer = testing::await(client.get(QStringLiteral("/tasks")));
            QCOMPARE(answer.status, 200);
            const QHash<QString, QJsonObject> stored = storedByTitle(answer.body.toArray());
            // All ten parsed titles differ, so no two lines can share a key and collapse into one.
            QCOMPARE(stored.size(), qsizetype(std::size(kLines)));
            for (const Line& line : kLines) {
                const QJsonObject expected = json(line.stored);
                QVERIFY2(!expected.isEmpty(), line.stored); // the literal parsed
                // The expected object's text is the title the parser must have cut from the typed
                // line, for example "Pay rent" from "Pay rent on Mar 14".
                const QString title = expected.value("text").toString();
                QVERIFY2(stored.contains(title), qPrintable(title));
                QCOMPARE(stored.value(title), expected);
            }
        }
        // Pending requests finish before the state, the clock and the server are destroyed.
        testing::await(app.whenIdle());
    }
};

QTEST_MAIN(EndToEndQuickAddTest)
#include "tst_e2e_quick_add.moc"
