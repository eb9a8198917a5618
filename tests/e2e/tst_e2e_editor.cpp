// The task editor against the real plodwise-server: every kind of task made through the form
// is stored exactly as it was sent.
#include "api_fixture.h"
#include "editor/calendar_panel.h"
#include "editor/date_field.h"
#include "editor/editor_controls.h"
#include "editor/task_editor.h"
#include "editor/time_field.h"
#include "editor/time_panel.h"
#include "kit/panel.h"
#include "logic/dates.h"
#include "logic/reminder_logic.h"
#include "server_process.h"
#include "state/app_state.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

using namespace plodwise;

namespace {

void click(QAbstractButton* button) {
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

} // namespace

class EndToEndEditorTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { applyDarkTheme(*qApp); }

    void everyKindIsStoredAsSent() {
        ServerProcess server;
        QVERIFY(server.start());
        QTemporaryDir dir;
        LocalStore::configure({{dir.filePath("preferences.json"), dir.filePath("Plodwise")},
                               std::make_shared<FakeSecretStore>()});
        LocalStore::open().setGuestChosen(true);
        AppState::Config config;
        config.settings = ApiFixture::settingsFor(server.baseUrl());
        AppState app(config);
        testing::await(app.tasks().holder().future());
        {
            QWidget window;
            window.resize(1000, 800);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));

            const QStringList kinds{"today",  "tomorrow", "scheduled", "daily",
                                    "weekly", "monthly",  "count",     "reminder"};
            QHash<QString, QJsonObject> sent;
            QString reminderTime;
            for (const QString& kind : kinds) {
                const LayerHandle layer = showTaskEditor(&window, app);
                auto* e = window.findChild<TaskEditor*>();
                QVERIFY(e);
                QTest::keyClicks(e->titleField()->lineEdit(), "Task " + kind);
                if (kind == "tomorrow") {
                    click(e->typeControl()->item("tomorrow"));
                } else if (kind == "scheduled") {
                    click(e->typeControl()->item("scheduled"));
                    click(e->dateField());
                    CalendarPanel* panel = e->dateField()->panel();
                    QVERIFY(panel);
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down); // a week on
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                    QCOMPARE(e->draft().date, app.clock().now().date().addDays(9));
                } else if (kind == "daily" || kind == "weekly" || kind == "monthly") {
                    click(e->typeControl()->item("repeat"));
                    click(e->frequencyControl()->item(kind));
                    if (kind == "weekly") {
                        click(e->weekdayChips().at((app.clock().now().date().dayOfWeek() + 2) % 7));
                    } else if (kind == "monthly") {
                        e->monthDayField()->selectAll();
                        QTest::keyClicks(e->monthDayField(), "15");
                    }
                } else if (kind == "count") {
                    e->timesField()->selectAll();
                    QTest::keyClicks(e->timesField(), "4");
                    QTest::keyClicks(e->descriptionField()->textEdit(), "Four times, please");
                } else if (kind == "reminder") {
                    click(e->typeControl()->item("tomorrow"));
                    click(e->reminderToggle());
                    click(e->timeField()->hourChip());
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home); // 00
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                    reminderTime = e->draft().reminderTime;
                    QCOMPARE(reminderTime.left(3), QStringLiteral("01:"));
                }
                const DraftRequest request = buildCreateRequest(e->draft(), app.clock());
                QVERIFY2(request.ok(), qPrintable(request.errorKey));
                sent.insert("Task " + kind, request.body);
                click(e->addButton());
                QVERIFY(QTest::qWaitFor([&] { return !layer.isOpen(); }, 10000));
            }

            // What the server holds now, read afresh.
            testing::await(app.tasks().refresh());
            const auto* list = app.tasks().holder().value().valueOrNull();
            QVERIFY(list);
            QCOMPARE(list->size(), kinds.size());
            const QDate today = app.clock().now().date();
            for (const Task& task : *list) {
                QJsonObject stored = task.toWriteJson();
                stored.remove("sortOrder");
                QVERIFY2(sent.contains(task->text), qPrintable(task->text));
                QCOMPARE(stored, sent.value(task->text));
            }
            // And the values the user chose, spelled out.
            const auto byText = [&](const QString& text) {
                for (const Task& task : *list) {
                    if (task->text == text)
                        return task;
                }
                return Task();
            };
            QCOMPARE(byText("Task today")->dueDate, dateIso(today));
            QCOMPARE(byText("Task tomorrow")->dueDate, dateIso(today.addDays(1)));
            QCOMPARE(byText("Task scheduled")->dueDate, dateIso(today.addDays(9)));
            QVERIFY(byText("Task daily").isRepeat());
            std::set<int> weekdays{today.dayOfWeek() % 7, (today.dayOfWeek() + 2) % 7};
            QCOMPARE(byText("Task weekly")->repeat->weekdays,
                     QList<int>(weekdays.begin(), weekdays.end()));
            QCOMPARE(byText("Task monthly")->repeat->monthDay, 15);
            QCOMPARE(byText("Task count")->targetCount, 4);
            QCOMPARE(byText("Task count")->description, QStringLiteral("Four times, please"));
            QCOMPARE(byText("Task reminder")->dueDate, dateIso(today.addDays(1)));
            QCOMPARE(byText("Task reminder")->reminderAt,
                     computeReminderAt(app.clock().now().addDays(1), reminderTime));
        }
        testing::await(app.whenIdle());
    }
};

QTEST_MAIN(EndToEndEditorTest)
#include "tst_e2e_editor.moc"
