// The task editor against the real plodwise-server: every kind of task made through the form
// is stored as the form promises it. The program's clock stands still on Monday 2025-03-10,
// 14:03 in Berlin, so every expected value below is written out.
#include "api_fixture.h"
#include "berlin.h"
#include "editor/calendar_panel.h"
#include "editor/date_field.h"
#include "editor/editor_controls.h"
#include "editor/task_editor.h"
#include "editor/time_field.h"
#include "editor/time_panel.h"
#include "kit/panel.h"
#include "server_process.h"
#include "state/app_state.h"
#include "stored_tasks.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPlainTextEdit>
#include <QTest>

using namespace plodwise;
using testing::json;
using testing::storedByTitle;

namespace {

// A failed QVERIFY here returns from this helper only, so the test goes on after the failure is
// recorded; the click lands on the button's centre.
void click(QAbstractButton* button) {
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

} // namespace

class EndToEndEditorTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { applyDarkTheme(*qApp); }

    // Eight tasks, one per kind, are made through the editor form, and then the server's task list
    // is read back and compared field for field with objects written out in full.
    void everyKindIsStoredAsChosen() {
        ServerProcess server;
        QVERIFY(server.start());
        // The temporary directory keeps the preferences file and the store for this run apart from
        // any real ones, and it is configured before AppState is built.
        QTemporaryDir dir;
        LocalStore::configure({{dir.filePath("preferences.json"), dir.filePath("Plodwise")},
                               std::make_shared<FakeSecretStore>()});
        LocalStore::open().setGuestChosen(true);
        // Monday; the default reminder time is five minutes on: 14:08.
        const ManualClock clock(QDate(2025, 3, 10), QTime(14, 3), berlin());
        // The clock is passed by pointer, so it must outlive the state; declaring it first means
        // it is destroyed after the state.
        AppState::Config config;
        config.clock = &clock;
        config.settings = ApiFixture::settingsFor(server.baseUrl());
        AppState app(config);
        // The first load of the task list has to finish before an editor opens on it.
        testing::await(app.tasks().holder().future());
        {
            QWidget window;
            window.resize(1000, 800);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));

            // Each kind also names its task, "Task <kind>", and these titles are the keys of the
            // expected table below.
            const QStringList kinds{"today",  "tomorrow", "scheduled", "daily",
                                    "weekly", "monthly",  "count",     "reminder"};
            for (const QString& kind : kinds) {
                // A fresh editor layer opens on each pass; the previous one has already closed, so
                // findChild meets only the new editor.
                const LayerHandle layer = showTaskEditor(&window, app);
                auto* e = window.findChild<TaskEditor*>();
                QVERIFY(e);
                // "today" needs no step after the title: the form's default gives a once task due
                // 2025-03-10.
                QTest::keyClicks(e->titleField()->lineEdit(), "Task " + kind);
                if (kind == "tomorrow") {
                    click(e->typeControl()->item("tomorrow"));
                } else if (kind == "scheduled") {
                    // Offered first: the day after tomorrow, Wednesday 12 March.
                    click(e->typeControl()->item("scheduled"));
                    // The date panel must have opened, because the keys below go to whatever holds
                    // focus. Down moves the offered 12 March on by seven days to 19 March, the
                    // stored dueDate.
                    click(e->dateField());
                    CalendarPanel* panel = e->dateField()->panel();
                    QVERIFY(panel);
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down); // a week on
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                } else if (kind == "daily" || kind == "weekly" || kind == "monthly") {
                    // The frequency control's items are named by the same words as the kinds, so
                    // the kind string selects its own frequency.
                    click(e->typeControl()->item("repeat"));
                    click(e->frequencyControl()->item(kind));
                    if (kind == "weekly") {
                        // Monday comes chosen; Wednesday is added.
                        click(e->weekdayChips().at(3));
                    } else if (kind == "monthly") {
                        // Selecting all first makes "15" replace the field's current value instead
                        // of being added to it.
                        e->monthDayField()->selectAll();
                        QTest::keyClicks(e->monthDayField(), "15");
                    }
                } else if (kind == "count") {
                    // The type stays at its default, so this is a once task due today with
                    // targetCount 4 and the typed description.
                    e->timesField()->selectAll();
                    QTest::keyClicks(e->timesField(), "4");
                    QTest::keyClicks(e->descriptionField()->textEdit(), "Four times, please");
                } else if (kind == "reminder") {
                    // Tomorrow at 01:08: the hour set to 00, then one down.
                    click(e->typeControl()->item("tomorrow"));
                    // The minutes keep the default 08 (14:03 plus five minutes), so Home then Down
                    // on the hour gives 01:08.
                    click(e->reminderToggle());
                    click(e->timeField()->hourChip());
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                }
                // Add closes the layer once the task is handed over; waiting for it to close keeps
                // the next pass from finding this editor.
                click(e->addButton());
                QVERIFY(QTest::qWaitFor([&] { return !layer.isOpen(); }, 10000));
            }

            // What the server holds now, read afresh as it answers.
            ApiClient client(LocalStore::open(), config.settings);
            const ApiResponse answer = testing::await(client.get(QStringLiteral("/tasks")));
            QCOMPARE(answer.status, 200);
            const QHash<QString, QJsonObject> stored = storedByTitle(answer.body.toArray());
            const QHash<QString, QJsonObject> expected{
                {"Task today", json(R"({"text":"Task today","type":"once",
                    "dueDate":"2025-03-10","targetCount":1})")},
                {"Task tomorrow", json(R"({"text":"Task tomorrow","type":"once",
                    "dueDate":"2025-03-11","targetCount":1})")},
                {"Task scheduled", json(R"({"text":"Task scheduled","type":"once",
                    "dueDate":"2025-03-19","targetCount":1})")},
                {"Task daily", json(R"({"text":"Task daily","type":"repeat",
                    "targetCount":1,"repeat":{"kind":"daily"}})")},
                {"Task weekly", json(R"({"text":"Task weekly","type":"repeat",
                    "targetCount":1,"repeat":{"kind":"weekly","weekdays":[1,3]}})")},
                {"Task monthly", json(R"({"text":"Task monthly","type":"repeat",
                    "targetCount":1,"repeat":{"kind":"monthly","monthDay":15}})")},
                {"Task count", json(R"({"text":"Task count","description":"Four times, please",
                    "type":"once","dueDate":"2025-03-10","targetCount":4})")},
                // 2025-03-11 01:08 in Berlin (UTC+1) is 00:08 UTC.
                {"Task reminder", json(R"({"text":"Task reminder","type":"once",
                    "dueDate":"2025-03-11","targetCount":1,
                    "reminderAt":1741651680000,"reminderTime":"01:08"})")},
            };
            // Titles are keys, so this count catches a task that is missing or never stored before
            // the fields are compared.
            QCOMPARE(stored.size(), kinds.size());
            for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
                QVERIFY2(stored.contains(it.key()), qPrintable(it.key()));
                QVERIFY2(!it.value().isEmpty(), qPrintable(it.key())); // the literal parsed
                // The objects are compared whole, so one differing field fails the test for that
                // title.
                QCOMPARE(stored.value(it.key()), it.value());
            }
        }
        // Requests still in flight finish before the state, the clock and the server go out of
        // scope.
        testing::await(app.whenIdle());
    }
};

QTEST_MAIN(EndToEndEditorTest)
#include "tst_e2e_editor.moc"
