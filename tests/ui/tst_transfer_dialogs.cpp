// The window's import and export and the calendar link: what the import dialog shows before
// sending, what it sends, how a refusal reads, and the calendar address made, copied, revoked.
#include "account/account_menu.h"
#include "account/auth_kit.h"
#include "account_test_kit.h"
#include "i18n/i18n.h"
#include "kit/modal_card.h"
#include "kit/panel.h"
#include "kit/progress_track.h"
#include "transfer/calendar_link_dialog.h"
#include "transfer/import_dialog.h"
#include "transfer/transfer_actions.h"
#include "transfer/transfer_wording.h"

#include <QAccessible>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <functional>

using namespace plodwise;
using transfer::TaskFileFormat;
using Reply = FakeHttpServer::Reply;

// The texts a row expects on screen, made from the tables of the language loaded when called.
using Expected = std::function<QStringList()>;

Q_DECLARE_METATYPE(FakeHttpServer::Reply)
Q_DECLARE_METATYPE(Expected)

namespace {

const QString kImport = QStringLiteral("POST /api/tasks/import");
const QString kCreate = QStringLiteral("POST /api/tasks");
const QString kMakeLink = QStringLiteral("POST /api/calendar/link");
const QString kRevokeLink = QStringLiteral("DELETE /api/calendar/link");

// Two tasks, a row without a title on line 3, and a column Plodwise does not keep.
const QByteArray kFixture = "title,type,due_date,colour\r\n"
                            "Water plants,once,2025-03-12,green\r\n"
                            ",once,2025-03-12,red\r\n"
                            "Call mum,once,2025-03-13,\r\n";

QByteArray createdTasks(int n) {
    QJsonArray tasks;
    for (int i = 1; i <= n; ++i)
        tasks.append(QJsonObject{{"id", 100 + i},
                                 {"text", QStringLiteral("T%1").arg(i)},
                                 {"type", "once"},
                                 {"targetCount", 1}});
    return QJsonDocument(QJsonObject{{"tasks", tasks}}).toJson(QJsonDocument::Compact);
}

// What a person's screen reader does to a control: its press action.
void press(QWidget* w) {
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(w);
    QVERIFY(node && node->actionInterface());
    node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// What assistive tools read in `root` now: each shown node's role, name, description and
// value, in the order of the tree.
QStringList reading(QWidget* root) {
    QStringList out;
    const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        if (!node || node->state().invisible)
            return;
        out.append(QStringLiteral("%1 | %2 | %3 | %4")
                       .arg(int(node->role()))
                       .arg(node->text(QAccessible::Name), node->text(QAccessible::Description),
                            node->text(QAccessible::Value)));
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(root));
    return out;
}

// What a person meets in `root` once it is laid out. Only posted events are delivered (no
// timer runs, no answer arrives meanwhile); a layout may post another round, so rounds go on
// until two in a row read the same.
QStringList seen(QWidget* root) {
    QStringList last = reading(root);
    for (int unchanged = 0, round = 0; unchanged < 2 && round < 20; ++round) {
        QCoreApplication::sendPostedEvents();
        QStringList now = reading(root);
        unchanged = now == last ? unchanged + 1 : 0;
        last = std::move(now);
    }
    return last;
}

// Where a reading differs from the one expected, node by node; empty when they agree.
QByteArray difference(const QStringList& actual, const QStringList& expected) {
    QStringList lines;
    for (qsizetype i = 0; i < std::max(actual.size(), expected.size()); ++i) {
        const QString a = actual.value(i, QStringLiteral("(none)"));
        const QString e = expected.value(i, QStringLiteral("(none)"));
        if (a != e)
            lines.append(QStringLiteral("node %1: shown \"%2\", expected \"%3\"").arg(i).arg(a, e));
    }
    return lines.join('\n').toUtf8();
}

// The strings of `expected` that `shown` lacks.
QStringList missing(const QStringList& shown, const QStringList& expected) {
    const QString all = shown.join('\n');
    QStringList out;
    for (const QString& text : expected)
        if (!all.contains(text))
            out.append(text);
    return out;
}

ModalCard* cardOf(QWidget* body) {
    for (QWidget* w = body; w; w = w->parentWidget())
        if (auto* card = qobject_cast<ModalCard*>(w))
            return card;
    return nullptr;
}

} // namespace

class TransferDialogsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AccountFixture> f;
    QTemporaryDir files;

    void signedIn() {
        f->setToken(QStringLiteral("user-1"));
        f->server.setFor(
            "GET /api/auth/me",
            Reply{200, R"({"userId":2,"email":"sam@example.org","hasPassword":true})"});
        testing::await(f->app->session().future());
    }

    QString fileWith(const QString& name, const QByteArray& bytes) {
        const QString path = files.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            qFatal("cannot write the fixture");
        return path;
    }

    // The import dialog over the window, once it has read the file.
    ImportDialog* openImport(const QString& path) {
        ImportDialog* dialog = openImportDialog(f->window.get(), *f->app, path);
        if (!QTest::qWaitFor([&] { return dialog->phase() != ImportDialog::Phase::reading; }))
            qWarning("the file was not read");
        return dialog;
    }

    bool waitForPhase(const QPointer<ImportDialog>& dialog, ImportDialog::Phase phase) {
        return QTest::qWaitFor([&] { return !dialog || dialog->phase() == phase; }) && dialog;
    }

    transfer::ImportResult fixtureReading() const {
        return transfer::readTaskFile(kFixture, TaskFileFormat::plodwiseCsv, f->clock);
    }

    // A change of language as the window makes it: the table, then every widget hears of it.
    void switchLanguage(const QString& code) {
        I18n::load(code);
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(f->window.get(), &change);
    }

    // A card opened in Japanese is the control; one opened in English must then read the
    // same once switched to Japanese, and as before once switched back. `open` opens a card
    // in the loaded language; `whileJapanese` checks more while the switched card is in
    // Japanese. `switched` gets that card, back in English. The caller stops when
    // QTest::currentTestFailed().
    template<typename Card>
    void followsTheLanguage(const std::function<Card*()>& open, const Expected& expected,
                            const std::function<void(Card*)>& whileJapanese, Card** switched) {
        I18n::load("ja");
        Card* fresh = open();
        QVERIFY(fresh);
        const QStringList japanese = seen(fresh);
        QVERIFY2(missing(japanese, expected()).isEmpty(),
                 qPrintable(missing(japanese, expected()).join(" / ")));
        f->layers().constLast().close();

        I18n::load("en");
        Card* card = open();
        QVERIFY(card);
        const QStringList english = seen(card);
        QVERIFY2(missing(english, expected()).isEmpty(),
                 qPrintable(missing(english, expected()).join(" / ")));
        QVERIFY(english != japanese);

        switchLanguage("ja");
        const QByteArray toJapanese = difference(seen(card), japanese);
        QVERIFY2(toJapanese.isEmpty(), toJapanese.constData());
        whileJapanese(card);
        switchLanguage("en");
        const QByteArray backToEnglish = difference(seen(card), english);
        QVERIFY2(backToEnglish.isEmpty(), backToEnglish.constData());
        *switched = card;
    }

    // The import dialog of `path`, once read and, when `send`, sent (still sending, or ended).
    ImportDialog* importAndSend(const QString& path, bool send) {
        ImportDialog* dialog = openImport(path);
        if (send) {
            press(dialog->importButton());
            // The send starts at once; its answer waits for the event loop.
            if (dialog->phase() != ImportDialog::Phase::sending)
                qWarning("the import was not sent");
        }
        return dialog;
    }

    // The calendar link dialog's card, once the make it was asked for has settled.
    ModalCard* calendarCard(bool make) {
        CalendarLinkDialog* dialog = showCalendarLinkDialog(f->window.get(), *f->app);
        if (make && dialog->link().isEmpty()) {
            QSignalSpy settled(dialog, &CalendarLinkDialog::settled);
            press(dialog->makeButton());
            if (!settled.wait())
                qWarning("the make did not settle");
        }
        return cardOf(dialog);
    }

private slots:
    void initTestCase() { QVERIFY(files.isValid()); }
    void init() {
        I18n::load(QStringLiteral("en"));
        f = std::make_unique<AccountFixture>();
        signedIn();
    }
    void cleanup() { f.reset(); }

    // Before anything is sent: the count, each skipped row with its line and reason, and the
    // column that is not kept.
    void previewShowsCountSkipsWithLinesAndWhatIsNotKept() {
        ImportDialog* dialog = openImport(fileWith("tasks.csv", kFixture));
        QCOMPARE(dialog->phase(), ImportDialog::Phase::preview);
        const QString text = dialog->previewText();
        QVERIFY2(text.contains(t("transfer.cli.tasksFound", {{"n", 2}})), qPrintable(text));
        QVERIFY2(text.contains(t("transfer.cli.skippedHeader", {{"n", 1}})), qPrintable(text));
        QVERIFY2(text.contains(t("transfer.cli.atLine", {{"line", 3}, {"item", 2}}) + ": " +
                               t("transfer.skip.titleMissing")),
                 qPrintable(text));
        QVERIFY2(text.contains(t("transfer.cli.droppedHeader")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("colour")), qPrintable(text));
        QVERIFY(dialog->importButton()->isEnabled());
        QVERIFY(dialog->errorText().isEmpty());
        QCOMPARE(f->server.countOf(kImport), 0);
    }

    // "Import" sends the file's create bodies, all of them, in one request and in file order;
    // then the dialog goes, the list reloads and a toast says how many.
    void importSendsExactlyTheFileBodiesAndReloadsTheList() {
        f->server.setFor(kImport, Reply{201, createdTasks(2)});
        QPointer<ImportDialog> dialog = openImport(fileWith("tasks.csv", kFixture));
        const qsizetype listLoads = f->server.countOf("GET /api/tasks");
        press(dialog->importButton());
        QVERIFY(f->waitForRoute(kImport, 1));
        QJsonArray expected;
        for (const transfer::ImportedTask& task : fixtureReading().tasks)
            expected.append(task.body);
        QCOMPARE(f->server.lastOf(kImport).json().toObject().value("tasks").toArray(), expected);
        QVERIFY(QTest::qWaitFor([&] { return !dialog; }));
        QVERIFY(f->waitForRoute("GET /api/tasks", listLoads + 1));
        QVERIFY(f->toasts().contains(t("transfer.cli.imported", {{"n", 2}})));
        QCOMPARE(f->server.countOf(kImport), 1);
    }

    // A refusal stays in the dialog, worded in the current language, and says that nothing
    // was stored; then the import may be tried again. No answer at all may have stored it.
    void refusalsAreShownInTheDialog_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("mayRetry");
        const auto said = [](const char* language, const char* key, QVariantHash params,
                             bool stored) {
            I18n::load(QString::fromLatin1(language));
            const QString text =
                t(key, params) + '\n' +
                t(stored ? "transfer.cli.maybeImported" : "transfer.cli.nothingImported");
            I18n::load(QStringLiteral("en"));
            return text;
        };
        const QByteArray over = R"({"message":"Task limit reached."})";
        QTest::newRow("over the cap")
            << "en" << Reply{409, over}
            << said("en", "transfer.cli.overCap", {{"message", "Task limit reached."}}, false)
            << true;
        QTest::newRow("over the cap, Japanese")
            << "ja" << Reply{409, over}
            << said("ja", "transfer.cli.overCap", {{"message", "Task limit reached."}}, false)
            << true;
        // The element's index becomes its place in the file: the second task is on line 4.
        I18n::load(QStringLiteral("en"));
        QTest::newRow("a task refused")
            << "en" << Reply{400, R"({"message":"tasks[1]: text is too long."})"}
            << said("en", "transfer.cli.taskRefused",
                    {{"place", t("transfer.cli.atLine", {{"line", 4}, {"item", 3}})},
                     {"message", "text is too long."}},
                    false)
            << true;
        QTest::newRow("too often")
            << "en" << Reply{429, R"({"message":"Try again later."})"}
            << said("en", "transfer.cli.tooOften", {{"message", "Try again later."}}, false)
            << true;
        QTest::newRow("connection dropped") << "en" << Reply::dropped() << QString() << false;
    }
    void refusalsAreShownInTheDialog() {
        QFETCH(QString, language);
        QFETCH(Reply, reply);
        QFETCH(QString, expected);
        QFETCH(bool, mayRetry);
        I18n::load(language);
        f->server.setFor(kImport, reply);
        QPointer<ImportDialog> dialog = openImport(fileWith("tasks.csv", kFixture));
        clickOn(dialog->importButton());
        QVERIFY(waitForPhase(dialog, ImportDialog::Phase::failed));
        if (expected.isEmpty())
            QVERIFY2(dialog->errorText().endsWith(t("transfer.cli.maybeImported")),
                     qPrintable(dialog->errorText()));
        else
            QCOMPARE(dialog->errorText(), expected);
        QCOMPARE(dialog->importButton()->isVisibleTo(dialog), mayRetry);
        QCOMPARE(dialog->cancelButton()->text(), t("transfer.ui.close"));
        QVERIFY(dialog->isDismissable());
    }

    // An older server creates one task at a time: the bar counts them, and a stop midway
    // says how far it got.
    void oneByOneCountsAndSaysHowFarItGot() {
        f->server.setFor(kImport, Reply{404, R"({"message":"Not found"})"});
        f->server.enqueueFor(kCreate,
                             Reply{201, R"({"id":7,"text":"Water plants","type":"once"})"});
        f->server.enqueueFor(kCreate, Reply{409, R"({"message":"Task limit reached."})", 1500});
        QPointer<ImportDialog> dialog = openImport(fileWith("tasks.csv", kFixture));
        clickOn(dialog->importButton());
        QVERIFY(f->waitForRoute(kCreate, 2));
        // The second create is still waiting for its answer.
        QCOMPARE(dialog->phase(), ImportDialog::Phase::sending);
        QVERIFY(!dialog->progressBar()->isBusy());
        QCOMPARE(dialog->progressBar()->maximum(), 2);
        QCOMPARE(dialog->progressBar()->value(), 1);
        QVERIFY(!dialog->isDismissable());
        QVERIFY(!dialog->cancelButton()->isEnabled());
        QVERIFY(waitForPhase(dialog, ImportDialog::Phase::failed));
        const QString text = dialog->errorText();
        QVERIFY2(text.contains(t(
                     "transfer.cli.createdUpTo",
                     {{"n", 1}, {"place", t("transfer.cli.atLine", {{"line", 2}, {"item", 1}})}})),
                 qPrintable(text));
        // Part of the file is stored: sending it again would double it.
        QVERIFY(!dialog->importButton()->isVisibleTo(dialog));
    }

    // Files refused as a whole say why, and nothing is sent.
    void refusedFilesSayWhyAndSendNothing_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("detail");
        QTest::newRow("not UTF-8") << QByteArray("title\r\nCaf\xe9\r\n") << "transfer.error.notUtf8"
                                   << "2";
        QTest::newRow("UTF-16") << QByteArray("\xff\xfet\0i\0t\0l\0e\0\r\0\n\0", 16)
                                << "transfer.error.utf16"
                                << "";
        QTest::newRow("not a task file")
            << QByteArray("just some words\n") << "transfer.ui.formatUnknown"
            << "";
        QTest::newRow("only broken rows")
            << QByteArray("title,type\r\n,once\r\n") << "transfer.cli.nothingImportable"
            << "";
    }
    void refusedFilesSayWhyAndSendNothing() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, key);
        QFETCH(QString, detail);
        ImportDialog* dialog = openImport(fileWith("refused.csv", bytes));
        QCOMPARE(dialog->errorText(), I18n::t(key, {{"detail", detail}}));
        QVERIFY(!dialog->importButton()->isEnabled());
        clickOn(dialog->importButton());
        QCOMPARE(f->server.countOf(kImport), 0);
    }

    // A file over the limit is refused by its size, before it is read (on the worker).
    void tooLargeFileIsRefusedByItsSize() {
        const QString path = files.filePath("large.json");
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QVERIFY(out.resize(transfer::kMaxFileBytes + 1));
        out.close();
        ImportDialog* dialog = openImport(path);
        QCOMPARE(dialog->phase(), ImportDialog::Phase::refused);
        QCOMPARE(dialog->errorText(),
                 t("transfer.error.tooLarge", {{"detail", transfer::kMaxFileBytes + 1}}));
    }

    // The chosen name decides the format; without a known extension the chosen type's goes on.
    void exportTargetFollowsNameThenType_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("format");
        QTest::newRow("extension wins")
            << "/t/a.csv" << 0 << "/t/a.csv" << int(TaskFileFormat::plodwiseCsv);
        QTest::newRow("any case") << "/t/a.ICS" << 0 << "/t/a.ICS"
                                  << int(TaskFileFormat::icalendar);
        QTest::newRow("none: the type's")
            << "/t/a" << 2 << "/t/a.ics" << int(TaskFileFormat::icalendar);
        QTest::newRow("unknown: the type's added")
            << "/t/a.txt" << 1 << "/t/a.txt.csv" << int(TaskFileFormat::plodwiseCsv);
    }
    void exportTargetFollowsNameThenType() {
        QFETCH(QString, chosen);
        QFETCH(int, filter);
        QFETCH(QString, path);
        QFETCH(int, format);
        const auto target =
            transfer_files::exportTarget(chosen, transfer_files::exportFilters().at(filter));
        QVERIFY(target);
        QCOMPARE(target->path, path);
        QCOMPARE(int(target->format), format);
    }

    // The list is fetched fresh and written whole in the chosen format; the toast counts.
    void exportWritesTheFreshList_data() {
        QTest::addColumn<int>("format");
        QTest::newRow("json") << int(TaskFileFormat::plodwiseJson);
        QTest::newRow("csv") << int(TaskFileFormat::plodwiseCsv);
        QTest::newRow("ics") << int(TaskFileFormat::icalendar);
    }
    void exportWritesTheFreshList() {
        QFETCH(int, format);
        f->server.setFor("GET /api/tasks",
                         Reply{200, R"([{"id":1,"text":"Water plants","type":"once",
                                         "dueDate":"2025-03-12","targetCount":1},
                                        {"id":2,"text":"Call mum","type":"once",
                                         "dueDate":"2025-03-13","targetCount":1}])"});
        const qsizetype loads = f->server.countOf("GET /api/tasks");
        const QString path = files.filePath(QStringLiteral("out-%1").arg(format));
        QVERIFY(testing::await(
            exportTasksTo(f->window.get(), *f->app, {path, TaskFileFormat(format)})));
        QCOMPARE(f->server.countOf("GET /api/tasks"), loads + 1);
        QFile in(path);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        QCOMPARE(transfer::detectTaskFileFormat(bytes), std::optional(TaskFileFormat(format)));
        const transfer::ImportResult back =
            transfer::readTaskFile(bytes, TaskFileFormat(format), f->clock);
        QCOMPARE(back.tasks.size(), 2);
        QCOMPARE(back.tasks[0].task->text, QStringLiteral("Water plants"));
        QCOMPARE(back.tasks[1].task->text, QStringLiteral("Call mum"));
        QVERIFY(f->toasts().contains(
            t("transfer.cli.exported", {{"n", 2}, {"file", QFileInfo(path).fileName()}})));
    }

    // When the list cannot be had, an earlier file under the name stays as it was.
    void failedExportLeavesTheEarlierFile() {
        const QString path = fileWith("earlier.json", "earlier");
        f->server.setFor("GET /api/tasks", Reply{403, R"({"message":"Forbidden"})"});
        QVERIFY(!testing::await(
            exportTasksTo(f->window.get(), *f->app, {path, TaskFileFormat::plodwiseJson})));
        QFile in(path);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QCOMPARE(in.readAll(), QByteArray("earlier"));
        // The refusal's own words follow the status.
        const QString refused =
            t("transfer.cli.serverRefused", {{"status", 403}, {"message", QString()}}).trimmed();
        QCOMPARE(f->toasts().size(), 1);
        QVERIFY2(f->toasts().constFirst().startsWith(refused), qPrintable(f->toasts().join('|')));
    }

    // A switch of language while the import dialog is open words everything anew, the file's
    // reading and the failure too: it then shows what a dialog opened in that language shows,
    // and switched back, what it showed before.
    void importDialogFollowsTheLanguage_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<int>("phase");
        QTest::addColumn<Expected>("expected");
        using Phase = ImportDialog::Phase;
        const Reply none{500, {}};
        const Reply over{409, R"({"message":"Task limit reached."})"};
        QTest::newRow("preview") << kFixture << none << int(Phase::preview) << Expected([] {
            return QStringList{
                t("transfer.ui.importTitle"),
                t("titlebar.close"),
                t("transfer.ui.cancel"),
                t("transfer.ui.import"),
                t("transfer.cli.fileRead",
                  {{"file", "tasks.csv"},
                   {"format", transfer::formatName(TaskFileFormat::plodwiseCsv)}}),
                t("transfer.cli.tasksFound", {{"n", 2}}),
                t("transfer.cli.skippedHeader", {{"n", 1}}),
                t("transfer.cli.skipLine",
                  {{"place", t("transfer.cli.atLine", {{"line", 3}, {"item", 2}})},
                   {"reason", t("transfer.skip.titleMissing")}}),
                t("transfer.cli.droppedHeader"),
                t("transfer.note.unknownColumn"),
            };
        });
        QTest::newRow("file refused")
            << QByteArray("title\r\nCaf\xe9\r\n") << none << int(Phase::refused) << Expected([] {
                   return QStringList{
                       t("transfer.ui.close"),
                       t("transfer.error.notUtf8", {{"detail", "2"}}),
                   };
               });
        QTest::newRow("not a task file")
            << QByteArray("just some words\n") << none << int(Phase::refused) << Expected([] {
                   return QStringList{t("transfer.ui.close"), t("transfer.ui.formatUnknown")};
               });
        QTest::newRow("sending") << kFixture << Reply::late(300, over.status, over.body)
                                 << int(Phase::sending) << Expected([] {
                                        return QStringList{
                                            t("transfer.ui.sending"), t("transfer.ui.progress"),
                                            t("transfer.cli.tasksFound", {{"n", 2}})};
                                    });
        QTest::newRow("refused by the server")
            << kFixture << over << int(Phase::failed) << Expected([] {
                   return QStringList{
                       t("transfer.ui.close"),
                       t("transfer.cli.overCap", {{"message", "Task limit reached."}}) + '\n' +
                           t("transfer.cli.nothingImported"),
                   };
               });
    }
    void importDialogFollowsTheLanguage() {
        QFETCH(QByteArray, bytes);
        QFETCH(Reply, reply);
        QFETCH(int, phase);
        QFETCH(Expected, expected);
        f->server.setFor(kImport, reply);
        const QString path = fileWith("tasks.csv", bytes);
        const bool send =
            phase == int(ImportDialog::Phase::sending) || phase == int(ImportDialog::Phase::failed);
        const std::function<ImportDialog*()> open = [&]() -> ImportDialog* {
            QPointer<ImportDialog> dialog = importAndSend(path, send);
            if (phase == int(ImportDialog::Phase::failed) &&
                !waitForPhase(dialog, ImportDialog::Phase::failed))
                qWarning("the import did not fail");
            return dialog;
        };
        ImportDialog* dialog = nullptr;
        followsTheLanguage<ImportDialog>(
            open, expected,
            [phase](ImportDialog* d) {
                QCOMPARE(int(d->phase()), phase);
                // Named even while hidden, for when it shows.
                QCOMPARE(d->progressBar()->accessibleName(), t("transfer.ui.progress"));
            },
            &dialog);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(dialog->progressBar()->accessibleName(), t("transfer.ui.progress"));
        QCOMPARE(int(dialog->phase()), phase);
    }

    // The calendar link dialog, likewise: its title, texts, the address's name and a failure.
    void calendarLinkDialogFollowsTheLanguage_data() {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("make");
        QTest::addColumn<Expected>("expected");
        QTest::newRow("no link yet") << Reply{500, {}} << false << Expected([] {
            return QStringList{t("calendarLink.title"), t("titlebar.close"),
                               t("calendarLink.explain"), t("calendarLink.make")};
        });
        QTest::newRow("a link") << Reply::json(201, QJsonObject{{"url", "http://127.0.0.1/c.ics"}})
                                << true << Expected([] {
                                       return QStringList{
                                           t("calendarLink.title"), t("calendarLink.address"),
                                           t("calendarLink.copy"), t("calendarLink.revoke")};
                                   });
        QTest::newRow("a failure") << Reply::dropped() << true << Expected([] {
            return QStringList{t("calendarLink.make"), t("auth.errorNetwork")};
        });
    }
    void calendarLinkDialogFollowsTheLanguage() {
        QFETCH(Reply, reply);
        QFETCH(bool, make);
        QFETCH(Expected, expected);
        f->server.setFor(kMakeLink, reply);

        ModalCard* card = nullptr;
        followsTheLanguage<ModalCard>(
            [&] { return calendarCard(make); }, expected,
            [](ModalCard* c) { QCOMPARE(c->title(), t("calendarLink.title")); }, &card);
    }

    // The menu offers the link where it offers the other account items, not to a guest.
    void calendarLinkIsAnAccountItem() {
        auto* button = new QPushButton(QStringLiteral("Account"), f->window.get());
        const LayerHandle layer = openAccountMenu(button, *f->app);
        auto* menu = qobject_cast<AccountMenu*>(layer.content());
        QVERIFY(menu->itemIds().contains("calendarLink"));
        QCOMPARE(menu->item("calendarLink")->text(), t("calendarLink.menu"));
        layer.close();
        QVERIFY(!AccountMenu(AccountMenuUser{}).itemIds().contains("calendarLink"));
    }

    // Make, copy, revoke: the address shows read-only, goes to the clipboard, and is gone
    // after the revoke was confirmed. Each through the control's accessible action.
    void calendarLinkMakeCopyRevoke() {
        const QString url = QStringLiteral("http://127.0.0.1:8787/calendar/abc.ics");
        f->server.setFor(kMakeLink, Reply::json(201, QJsonObject{{"url", url}}));
        f->server.setFor(kRevokeLink, Reply::empty(204));
        CalendarLinkDialog* dialog = showCalendarLinkDialog(f->window.get(), *f->app);
        QVERIFY(dialog->makeButton()->isVisibleTo(dialog->window()));
        QVERIFY(!dialog->addressField()->isVisibleTo(dialog));
        QSignalSpy settled(dialog, &CalendarLinkDialog::settled);
        press(dialog->makeButton());
        QVERIFY(settled.wait());
        QCOMPARE(f->server.countOf(kMakeLink), 1);
        QCOMPARE(dialog->addressField()->text(), url);
        QVERIFY(dialog->addressField()->isReadOnly());
        QVERIFY(dialog->addressField()->isVisibleTo(dialog));
        QVERIFY(!dialog->makeButton()->isVisibleTo(dialog->window()));

        press(dialog->copyButton());
        QCOMPARE(QApplication::clipboard()->text(), url);
        QVERIFY(f->toasts().contains(t("calendarLink.copied")));

        // The question first: "Cancel" leaves the address alone.
        press(dialog->revokeButton());
        QWidget* question = f->layers().constLast().content();
        press(buttonWithText(question, t("transfer.ui.cancel")));
        QCOMPARE(f->server.countOf(kRevokeLink), 0);
        press(dialog->revokeButton());
        question = f->layers().constLast().content();
        press(buttonWithText(question, t("calendarLink.revoke")));
        QVERIFY(settled.wait());
        QCOMPARE(f->server.countOf(kRevokeLink), 1);
        QVERIFY(dialog->link().isEmpty());
        QVERIFY(!dialog->addressField()->isVisibleTo(dialog));
        QVERIFY(dialog->makeButton()->isVisibleTo(dialog->window()));
        QVERIFY(f->toasts().contains(t("calendarLink.revoked")));
    }

    // A failure stays in the dialog, and the address is not shown.
    void calendarLinkFailureIsShown() {
        f->server.setFor(kMakeLink, Reply::dropped());
        CalendarLinkDialog* dialog = showCalendarLinkDialog(f->window.get(), *f->app);
        QSignalSpy settled(dialog, &CalendarLinkDialog::settled);
        clickOn(dialog->makeButton());
        QVERIFY(settled.wait());
        QCOMPARE(dialog->errorText(), t("auth.errorNetwork"));
        QVERIFY(dialog->link().isEmpty());
        QVERIFY(dialog->makeButton()->isEnabled());
    }
};

QTEST_MAIN(TransferDialogsTest)
#include "tst_transfer_dialogs.moc"
