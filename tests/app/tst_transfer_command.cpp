// `plodwise export` and `plodwise import`: the real program, run as a person runs it from a
// terminal, against the real server (and a fake older one), with the sign-in the window keeps.
#include "fake_http_server.h"
#include "i18n/i18n.h"
#include "platform/single_instance.h"
#include "program_fixture.h"
#include "start_options.h"
#include "transfer/task_file.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

using namespace plodwise;
using transfer::TaskFileFormat;

// Registers the two types with Qt's meta-type system so QTest data columns and QFETCH can carry a
// file format and a canned server reply.
Q_DECLARE_METATYPE(TaskFileFormat)
Q_DECLARE_METATYPE(FakeHttpServer::Reply)

namespace {

// The outcome of one run of the program. code stays -1 when the process did not start, did not
// finish within 60 s, or ended abnormally, so a crash never matches the 0, 1 or 2 the tests
// expect. out stays raw bytes because an export to standard output is parsed as a file.
struct Run {
    int code = -1;
    QByteArray out;
    QString err;
};

// What a round trip may change: the server's own stamps and numbers.
QJsonObject portable(const Task& task) {
    // The server sets id, sortOrder and updatedAt, so two accounts never agree on them. Dropping
    // them lets a task list from one account be compared with the same list in another.
    QJsonObject json = task.toJson();
    for (const char* field : {"id", "sortOrder", "updatedAt"})
        json.remove(QLatin1String(field));
    return json;
}

// Keeps the input order, so comparing two results also checks that the tasks come back in the same
// order.
QList<QJsonObject> portable(const QList<Task>& tasks) {
    QList<QJsonObject> out;
    for (const Task& task : tasks)
        out.append(portable(task));
    return out;
}

// Gives empty bytes when the file cannot be opened. A missing file and an empty file therefore
// look the same to the caller.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns true only when the file opens and every byte is written. WriteOnly truncates an existing
// file, which the export test relies on when it fills the output file beforehand.
bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// Runs a private copy of the built program as a child process. The fixture f supplies the home
// directory, the real server, the sign-in and the local store that the child reads.
class TstTransferCommand : public QObject {
    Q_OBJECT

    ProgramFixture f;
    // Lives for the whole test case. It holds the copied program and the plodwise.json that each
    // test rewrites through pointAt.
    QTemporaryDir m_install;
    QString m_program;

    // The program reads its server's address from plodwise.json beside it.
    void pointAt(const QUrl& api) {
        // Writes only the server address. init points it at the fixture's server, and the tests
        // with a FakeHttpServer point it at their own server before they run the program.
        QVERIFY(writeAll(m_install.filePath("plodwise.json"),
                         QJsonDocument(QJsonObject{{"apiBaseUrl", api.toString()}}).toJson()));
    }

    // The program with `arguments`; the event loop runs meanwhile (the fake server lives in it).
    Run run(const QStringList& arguments) {
        // The child runs while QTest::qWaitFor spins this process's event loop. A blocking
        // waitForFinished would stop the event loop, and the in-process fake server could not
        // answer.
        QProcess process;
        process.start(m_program, arguments);
        Run result;
        // Both output channels are read only after the process has ended. If the start or the
        // 60000 ms wait fails, the caller gets code -1 and empty output.
        if (!process.waitForStarted() ||
            !QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 60000))
            return result;
        result.out = process.readAllStandardOutput();
        result.err = QString::fromUtf8(process.readAllStandardError());
        // An abnormal exit keeps code at -1 rather than taking whatever exitCode() reports.
        if (process.exitStatus() == QProcess::NormalExit)
            result.code = process.exitCode();
        return result;
    }

    // Every input and output file of a test lives in the fixture's home directory.
    QString file(const QString& name) const { return f.home->filePath(name); }

    // Tasks of every kind the list holds, the newest first as the list shows them.
    void seed() const {
        // Seeds four tasks. The counts of 4 (and 5 after one more import) in later tests depend on
        // this number. The reminder is 09:30 on 2030-05-06 in the berlin() zone, stored as
        // milliseconds since the epoch alongside reminderTime "09:30".
        f.addTask({{"text", "Buy milk"},
                   {"type", "once"},
                   {"dueDate", "2030-05-06"},
                   {"targetCount", 1},
                   {"reminderAt",
                    QDateTime(QDate(2030, 5, 6), QTime(9, 30), berlin()).toMSecsSinceEpoch()},
                   {"reminderTime", "09:30"}});
        // A weekly repeat on weekdays 1, 3 and 5 with two check-offs a day. The single check below
        // leaves it at one of two.
        const Task stretch = f.addTask(
            {{"text", "Stretch"},
             {"description", "ten minutes, twice"},
             {"type", "repeat"},
             {"repeat", QJsonObject{{"kind", "weekly"}, {"weekdays", QJsonArray{1, 3, 5}}}},
             {"targetCount", 2}});
        // Progress comes back too: one of two today, and a one-off finished.
        testing::await(TaskApi(f.client()).check(stretch->id, 1));
        // A one-off checked once. The export must carry its checkedCount and completedDate back,
        // as the comparison loop in the export test checks.
        const Task done = f.addTask({{"text", "Post the letter"}, {"type", "once"}});
        testing::await(TaskApi(f.client()).check(done->id, 1));
        // A monthly repeat on day 31 with non-ASCII text, so each export format has to carry that
        // text and that month day.
        f.addTask({{"text", "Pay rent \u00e9\u6f22"},
                   {"type", "repeat"},
                   {"repeat", QJsonObject{{"kind", "monthly"}, {"monthDay", 31}}},
                   {"targetCount", 1}});
    }

    // A new guest account on this computer, as signing in to another one leaves it.
    void switchToANewAccount() const {
        // The server creates a fresh guest, and its token is stored in the local store that the
        // child program reads. The next run therefore acts for an account that has no tasks.
        const AuthResult guest = testing::await(AuthApi(f.client()).guest());
        testing::await(LocalStore::open().setToken(guest.token));
    }

private slots:
    // The copy sits in its own temporary directory so that the plodwise.json written beside it
    // never touches the directory of PLODWISE_BIN.
    void initTestCase() {
        // A copy of its own, with its own settings file beside it.
        QVERIFY(m_install.isValid());
        m_program = m_install.filePath("plodwise");
        QVERIFY(QFile::copy(PLODWISE_BIN, m_program));
    }

    // Each test gets a fresh fixture and a running server, and the copied program is pointed at
    // that server.
    void init() {
        f.setUp();
        QVERIFY(f.server->start());
        pointAt(f.server->baseUrl());
    }

    void cleanup() { f.tearDown(); }

    // Each row gives the expected action and, for accepted rows, the parsed format, file and
    // dry-run flag. "CSV" comes back as "csv", so the format is lower-cased. The --name=value form
    // keeps a value that contains a space. "-" is kept literally as the file name.
    void readsTheCommandsOptions_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<StartOptions::Action>("action");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("dryRun");
        using A = StartOptions::Action;
        QTest::newRow("export") << QStringList{"export"} << A::exportTasks << ""
                                << "" << false;
        QTest::newRow("export csv to file")
            << QStringList{"export", "--format", "CSV", "-o", "x"} << A::exportTasks << "csv"
            << "x" << false;
        QTest::newRow("export --x=y")
            << QStringList{"export", "--format=ics", "--output=a b"} << A::exportTasks << "ics"
            << "a b" << false;
        QTest::newRow("import dry")
            << QStringList{"import", "--dry-run", "t.csv"} << A::importTasks << ""
            << "t.csv" << true;
        QTest::newRow("import stdin todoist")
            << QStringList{"import", "-", "--format", "todoist"} << A::importTasks << "todoist"
            << "-" << false;
        // Wrong uses end with status 2 before anything is read or sent.
        QTest::newRow("import without file") << QStringList{"import"} << A::error << ""
                                             << "" << false;
        QTest::newRow("import two files") << QStringList{"import", "a", "b"} << A::error << ""
                                          << "" << false;
        QTest::newRow("export todoist")
            << QStringList{"export", "--format", "todoist"} << A::error << ""
            << "" << false;
        QTest::newRow("format without value")
            << QStringList{"import", "a", "--format"} << A::error << ""
            << "" << false;
        QTest::newRow("dry run on export") << QStringList{"export", "--dry-run"} << A::error << ""
                                           << "" << false;
        QTest::newRow("output without name") << QStringList{"export", "--output="} << A::error << ""
                                             << "" << false;
        // --help after a command name gives the help action, not an error.
        QTest::newRow("help inside a command") << QStringList{"import", "--help"} << A::help << ""
                                               << "" << false;
    }
    // Error rows are checked twice: the parser must give a non-empty message, and the real program
    // must exit with status 2 and point to --help on standard error. Accepted rows check only the
    // parsed fields and never start the program.
    void readsTheCommandsOptions() {
        QFETCH(QStringList, arguments);
        QFETCH(StartOptions::Action, action);
        QFETCH(QString, format);
        QFETCH(QString, file);
        QFETCH(bool, dryRun);
        // readStartOptions takes the whole argument list, program name included, so "plodwise" is
        // put in front.
        const StartOptions options = readStartOptions(QStringList{"plodwise"} + arguments);
        QCOMPARE(options.action, action);
        if (action == StartOptions::Action::error) {
            QVERIFY(!options.error.isEmpty());
            const Run refused = run(arguments);
            QCOMPARE(refused.code, 2);
            QVERIFY2(refused.err.contains("--help"), qPrintable(refused.err));
            return;
        }
        QCOMPARE(options.transfer.format, format);
        QCOMPARE(options.transfer.file, file);
        QCOMPARE(options.transfer.dryRun, dryRun);
    }

    // Help exits 0 and prints both usage lines to standard output.
    void helpListsBothCommands() {
        const Run help = run({"--help"});
        QCOMPARE(help.code, 0);
        QVERIFY(help.out.contains("plodwise export [--format json|csv|ics] [--output FILE]"));
        QVERIFY(help.out.contains("plodwise import FILE [--format json|csv|ics|todoist]"));
    }

    // Every format carries every task of the account in the list's order; the preferences the
    // open program writes are left as they were.
    void exportWritesTheAccountsTasks_data() {
        // Each row pairs the --format name with the reader that parses the result. The JSON row
        // takes the bytes from standard output; the CSV and ICS rows take them from an output
        // file.
        QTest::addColumn<QString>("format");
        QTest::addColumn<TaskFileFormat>("reader");
        QTest::addColumn<bool>("toFile");
        QTest::newRow("json to standard output") << "json" << TaskFileFormat::plodwiseJson << false;
        QTest::newRow("csv to a file") << "csv" << TaskFileFormat::plodwiseCsv << true;
        QTest::newRow("ics to a file") << "ics" << TaskFileFormat::icalendar << true;
    }
    // Every exported task is read back and compared with the server's copy field by field, index
    // by index. Ids and server stamps are not compared.
    void exportWritesTheAccountsTasks() {
        QFETCH(QString, format);
        QFETCH(TaskFileFormat, reader);
        QFETCH(bool, toFile);
        f.signInAsGuest();
        seed();
        // The server's list, taken before the export, is the order the exported file must follow.
        const QList<Task> stored = f.serverTasks();
        // The open program writes these at any moment: a command beside it must not, not even
        // the device id a store notes down when its durable copy is missing.
        const QString prefs = defaultStorePaths().prefsFile;
        // The durable device id is deleted first. If the export opened the store in a way that
        // writes, the file would reappear, and the last check would catch it.
        const QString durableId = defaultStorePaths().durableDir + "/device-id";
        QVERIFY(QFile::remove(durableId));
        const QByteArray prefsBefore = readAll(prefs);
        const QDateTime prefsWritten = QFileInfo(prefs).lastModified();
        // The prefs file must already hold something, or the before-and-after comparison would
        // prove nothing.
        QVERIFY(!prefsBefore.isEmpty());

        const QString out = file("out." + format);
        QStringList arguments{"export", "--format", format};
        if (toFile) {
            // The output file starts with other content, so matching tasks afterwards shows the
            // export replaced it.
            QVERIFY(writeAll(out, "an older export"));
            arguments << "--output" << out;
        }
        const Run exported = run(arguments);
        QCOMPARE(exported.code, 0);
        QVERIFY2(exported.err.isEmpty(), qPrintable(exported.err));
        const QByteArray bytes = toFile ? readAll(out) : exported.out;
        if (toFile)
            QVERIFY2(exported.out.contains(out.toUtf8()), exported.out.constData());

        // Parsed with the fixture clock. ok() and an empty skipped list together mean every
        // exported item read back as a task.
        const transfer::ImportResult back = transfer::readTaskFile(bytes, reader, f.clock);
        QVERIFY2(back.ok(), qPrintable(back.errorKey));
        QVERIFY(back.skipped.isEmpty());
        QList<Task> read;
        for (const transfer::ImportedTask& t : back.tasks)
            read.append(t.task);
        QCOMPARE(read.size(), stored.size());
        for (qsizetype i = 0; i < stored.size(); ++i) {
            QCOMPARE(read[i]->text, stored[i]->text);
            QCOMPARE(read[i]->description, stored[i]->description);
            QCOMPARE(read[i]->dueDate, stored[i]->dueDate);
            QCOMPARE(read[i]->repeat, stored[i]->repeat);
            QCOMPARE(read[i]->targetCount, stored[i]->targetCount);
            QCOMPARE(read[i]->reminderAt, stored[i]->reminderAt);
            QCOMPARE(read[i]->checkedCount, stored[i]->checkedCount);
            QCOMPARE(read[i]->completedDate, stored[i]->completedDate);
        }
        // Both the bytes and the modification time are compared, because a rewrite with identical
        // bytes would still change the time.
        QCOMPARE(readAll(prefs), prefsBefore);
        QCOMPARE(QFileInfo(prefs).lastModified(), prefsWritten);
        QVERIFY(!QFileInfo::exists(durableId));
    }

    // The JSON export, imported into another account and exported again, is the same list.
    void importedExportIsTheSameList() {
        // Exports to a file, imports that file into a new account, exports again, and expects the
        // same four tasks in the same order.
        f.signInAsGuest();
        seed();
        const QList<Task> original = f.serverTasks();
        const QString exported = file("tasks.json");
        // No --format is given here, and tasksOf parses the result as JSON.
        QCOMPARE(run({"export", "--output", exported}).code, 0);

        switchToANewAccount();
        const Run imported = run({"import", exported});
        QCOMPARE(imported.code, 0);
        // The absence of "one at a time" shows the real server's import endpoint was used, not the
        // one-create-per-task path that the older-server tests drive.
        QVERIFY2(imported.out.contains("Tasks to import: 4") &&
                     imported.out.contains("Tasks imported: 4") &&
                     !imported.out.contains("one at a time"),
                 imported.out.constData());
        // Compared through portable, so only server-assigned fields may differ; order and every
        // other field must match.
        QCOMPARE(portable(f.serverTasks()), portable(original));

        const QString again = file("again.json");
        QCOMPARE(run({"export", "--output", again}).code, 0);
        // Both files go through the same Task::fromJson and portable steps. A missing or
        // unparsable file yields an empty list, which is why the size of 4 is checked before the
        // two lists are compared.
        const auto tasksOf = [](const QString& path) {
            QList<QJsonObject> out;
            const QJsonArray items =
                QJsonDocument::fromJson(readAll(path)).object().value("tasks").toArray();
            for (const QJsonValue& v : items)
                out.append(portable(Task::fromJson(v.toObject())));
            return out;
        };
        QCOMPARE(tasksOf(again).size(), 4);
        QCOMPARE(tasksOf(again), tasksOf(exported));
    }

    // A dry run reports what it would do and sends nothing; it needs no sign-in.
    void dryRunStoresNothing() {
        f.signInAsGuest();
        QVERIFY(
            writeAll(file("in.csv"), "title,target_count\r\nOne,1\r\n,1\r\nTwo,12\r\nThree,3\r\n"));
        const Run dry = run({"import", file("in.csv"), "--dry-run"});
        QCOMPARE(dry.code, 0);
        QVERIFY2(dry.out.contains("Tasks to import: 2") && dry.out.contains("Skipped (2)") &&
                     dry.out.contains("line 3 (item 2): the title is missing") &&
                     dry.out.contains("line 4 (item 3): the times per day must be 1 to 9") &&
                     dry.out.contains("Dry run"),
                 dry.out.constData());
        // The dry run sent nothing: the account is still empty.
        QVERIFY(f.serverTasks().isEmpty());

        // With the token cleared the same dry run still exits 0, so it never asks for the sign-in.
        testing::await(LocalStore::open().clearToken());
        QCOMPARE(run({"import", file("in.csv"), "--dry-run"}).code, 0);
    }

    // No sign-in: a clear message in the saved language, nothing on standard output.
    void notSignedInFails_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("language");
        QTest::newRow("export") << QStringList{"export"} << "en";
        QTest::newRow("import, in Japanese") << QStringList{"import", "in.json"} << "ja";
    }
    // The language is saved in the local store before the run, and the child shows its message in
    // it. The test loads the same language to get the expected text, then returns to English for
    // the tests that match English strings.
    void notSignedInFails() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, language);
        LocalStore::open().setLocale(language);
        QVERIFY(writeAll(file("in.json"), R"({"format":"plodwise-tasks","version":1,"tasks":[
            {"text":"a","type":"once","targetCount":1}]})"));
        // Only the import row has a file argument; its bare name is turned into a path in the home
        // directory.
        if (arguments.size() > 1)
            arguments[1] = file(arguments[1]);
        const Run refused = run(arguments);
        QCOMPARE(refused.code, 1);
        I18n::load(language);
        QVERIFY2(refused.err.contains(I18n::t("transfer.cli.notSignedIn")),
                 qPrintable(refused.err));
        I18n::load("en");
        // Only the export row checks that standard output stayed empty.
        if (arguments.first() == "export")
            QVERIFY(refused.out.isEmpty());
    }

    // A file that cannot be imported ends with a message and status 1, and stores nothing.
    void aBadFileStoresNothing_data() {
        // An empty content column means the file is never written, which gives the missing-file
        // row.
        QTest::addColumn<QByteArray>("content"); // empty: no such file
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << QByteArray() << QStringList{} << "cannot be read";
        QTest::newRow("broken JSON")
            << QByteArray("{\"format\":\"plodwise-tasks\",\n\"tasks\":[,]}") << QStringList{}
            << "not valid JSON (line 2)";
        QTest::newRow("UTF-16") << QByteArray("\xFF\xFEt\0i\0", 6) << QStringList{"--format", "csv"}
                                << "UTF-16";
        QTest::newRow("Latin-1") << QByteArray("title\nCaf\xE9\n") << QStringList{}
                                 << "not UTF-8 text (line 2)";
        QTest::newRow("unknown format")
            << QByteArray("just words\n") << QStringList{} << "--format json, csv, ics or todoist";
        QTest::newRow("wrong format named")
            << QByteArray("title\nOne\n") << QStringList{"--format", "ics"} << "not in this format";
        QTest::newRow("every item skipped")
            << QByteArray("title,type\nOne,weird\n") << QStringList{} << "No task of the file";
        // One byte over transfer::kMaxFileBytes. The message quotes the file's byte count, which
        // this row fixes as 10485761.
        QTest::newRow("too large")
            << QByteArray(transfer::kMaxFileBytes + 1, ' ') << QStringList{"--format", "json"}
            << "too large (10485761 bytes";
    }
    // Signed in first, so each refusal comes from the file alone. The account must still be empty
    // afterwards.
    void aBadFileStoresNothing() {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, extra);
        QFETCH(QString, message);
        f.signInAsGuest();
        const QString path = file("bad.file");
        if (!content.isEmpty())
            QVERIFY(writeAll(path, content));
        const Run refused = run(QStringList{"import", path} + extra);
        QCOMPARE(refused.code, 1);
        QVERIFY2(refused.err.contains(message), qPrintable(refused.err));
        QVERIFY(!refused.out.contains("Tasks imported"));
        QVERIFY(f.serverTasks().isEmpty());
    }

    // Over the account's cap the server refuses the whole import: none of it is stored.
    void aRefusedImportStoresNothing() {
        // The server is restarted with a cap of 4 tasks per account. Two tasks already stored plus
        // the file's three makes 5, so the whole import is refused and the count stays at 2.
        f.server->stop();
        f.server->setExtraArguments({"--max-tasks-per-account", "4"});
        QVERIFY(f.server->start());
        f.signInAsGuest();
        f.addTask({{"text", "Already here"}, {"type", "once"}, {"targetCount", 1}});
        f.addTask({{"text", "Also here"}, {"type", "once"}, {"targetCount", 1}});
        QVERIFY(writeAll(file("three.csv"), "title\nA\nB\nC\n"));
        const Run refused = run({"import", file("three.csv")});
        QCOMPARE(refused.code, 1);
        QVERIFY2(refused.err.contains("over its limit of tasks") &&
                     refused.err.contains("Nothing was imported."),
                 qPrintable(refused.err));
        QCOMPARE(f.serverTasks().size(), 2);
    }

    // The server cannot be reached: a message naming it, status 1.
    void anUnreachableServerFails() {
        // The address is read before stopping the server, so the message can be matched against
        // it.
        f.signInAsGuest();
        const QUrl address = f.server->baseUrl();
        f.server->stop();
        const Run refused = run({"export"});
        QCOMPARE(refused.code, 1);
        QVERIFY2(refused.err.contains("cannot be reached") &&
                     refused.err.contains(address.toString()),
                 qPrintable(refused.err));
        QVERIFY(refused.out.isEmpty());
    }

    // A server from before the import endpoint: one create per task in the file's order, then
    // the new tasks are put on top in that order, and the user is told.
    // 413: an older server's body limit refuses a long import before it looks at the address.
    void anOlderServerGetsOneCreatePerTask_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("no such endpoint") << 404;
        QTest::newRow("body too large for it") << 413;
    }
    // The import endpoint answers with the row's status. Three creates are queued with ids 10, 20
    // and 30, and the order call answers 204. The program has to fall back to one create per task
    // in file order, followed by a single order call.
    void anOlderServerGetsOneCreatePerTask() {
        QFETCH(int, status);
        FakeHttpServer older;
        pointAt(older.baseUrl());
        // Any stored token lets the program go past its sign-in check; no real account is
        // involved.
        testing::await(LocalStore::open().setToken("a-token"));
        older.setFor("POST /api/tasks/import",
                     FakeHttpServer::Reply::json(status, QJsonObject{{"message", "no such"}}));
        for (int id = 1; id <= 3; ++id)
            older.enqueueFor(
                "POST /api/tasks",
                FakeHttpServer::Reply::json(
                    201, QJsonObject{{"id", id * 10}, {"text", "t"}, {"type", "once"}}));
        older.setFor("PUT /api/tasks/order", FakeHttpServer::Reply::empty(204));
        QVERIFY(writeAll(file("three.csv"), "title\nFirst\nSecond\nThird\n"));

        const Run imported = run({"import", file("three.csv")});
        QCOMPARE(imported.code, 0);
        QVERIFY2(imported.out.contains("one at a time") &&
                     imported.out.contains("Tasks imported: 3"),
                 imported.out.constData());
        QStringList created;
        for (const FakeHttpServer::Request& r : older.requests()) {
            if (r.method == "POST" && r.path == "/api/tasks")
                created << r.json().toObject().value("text").toString();
        }
        QCOMPARE(created, (QStringList{"First", "Second", "Third"}));
        QCOMPARE(older.countOf("PUT /api/tasks/order"), 1);
        // The ids come from the queued replies in the order the creates were sent, so this shows
        // the new tasks are put on top in the file's order.
        QCOMPARE(older.lastOf("PUT /api/tasks/order").json().toObject().value("ids").toArray(),
                 (QJsonArray{10, 20, 30}));
    }

    // The import endpoint's refusals: all or nothing, and the message says which it was.
    void refusedImportsSayWhy_data() {
        QTest::addColumn<FakeHttpServer::Reply>("reply");
        QTest::addColumn<QStringList>("says");
        const auto refusal = [](int status, const char* message) {
            return FakeHttpServer::Reply::json(status, QJsonObject{{"message", message}});
        };
        QTest::newRow("an element")
            << refusal(400, "tasks[1]: text is required.")
            << QStringList{"The server refused the task at line 3 (item 2): text is required.",
                           "Nothing was imported."};
        QTest::newRow("too often")
            << refusal(429, "Too many imports in a short time; try again later.")
            << QStringList{"Too many imports in a short time", "Nothing was imported."};
        QTest::newRow("sign-in refused") << refusal(401, "no") << QStringList{"sign in again"};
        QTest::newRow("no answer") << FakeHttpServer::Reply::dropped()
                                   << QStringList{"cannot be reached", "may or may not be stored"};
    }
    // Every refusal ends with status 1 and never falls back to single creates, so POST /api/tasks
    // is never called.
    void refusedImportsSayWhy() {
        QFETCH(FakeHttpServer::Reply, reply);
        QFETCH(QStringList, says);
        FakeHttpServer server;
        pointAt(server.baseUrl());
        testing::await(LocalStore::open().setToken("a-token"));
        server.setFor("POST /api/tasks/import", reply);
        QVERIFY(writeAll(file("three.csv"), "title\nFirst\nSecond\nThird\n"));
        const Run refused = run({"import", file("three.csv")});
        QCOMPARE(refused.code, 1);
        for (const QString& text : says)
            QVERIFY2(refused.err.contains(text), qPrintable(refused.err));
        QCOMPARE(server.countOf("POST /api/tasks"), 0);
        QVERIFY(!refused.out.contains("Tasks imported"));
    }

    // Stopped midway on an older server: the message says how many are stored and where.
    void anOlderServerStoppingMidwaySaysHowFar() {
        FakeHttpServer older;
        pointAt(older.baseUrl());
        testing::await(LocalStore::open().setToken("a-token"));
        older.setFor("POST /api/tasks/import", FakeHttpServer::Reply::empty(404));
        older.enqueueFor("POST /api/tasks",
                         FakeHttpServer::Reply::json(
                             201, QJsonObject{{"id", 7}, {"text", "First"}, {"type", "once"}}));
        older.enqueueFor("POST /api/tasks",
                         FakeHttpServer::Reply::json(
                             409, QJsonObject{{"message", "An account holds at most 1 tasks"}}));
        QVERIFY(writeAll(file("three.csv"), "title\nFirst\nSecond\nThird\n"));

        const Run stopped = run({"import", file("three.csv")});
        QCOMPARE(stopped.code, 1);
        QVERIFY2(stopped.err.contains("one at a time") &&
                     stopped.err.contains("stopped at line 3 (item 2), after 1 of 3") &&
                     stopped.err.contains("An account holds at most 1 tasks") &&
                     stopped.err.contains("The first 1 tasks of the file, up to line 2 (item 1)"),
                 qPrintable(stopped.err));
        // Two creates: the one stored and the one refused. The third is never sent.
        QCOMPARE(older.countOf("POST /api/tasks"), 2);
        QCOMPARE(older.countOf("PUT /api/tasks/order"), 0);
    }

    // The commands run beside the open program: they neither wait for its one-program claim
    // nor hand over to it.
    void runsWhileTheProgramHoldsItsClaim() {
        // The test process takes the single-instance claim on the default lock file, as the open
        // program would. Both commands must still finish. The count of 5 is seed's four plus the
        // imported one, and no activation request may reach the claim holder.
        f.signInAsGuest();
        seed();
        SingleInstance running(SingleInstance::defaultLockFile());
        QVERIFY(running.claim());
        QSignalSpy handedOver(&running, &SingleInstance::activationRequested);

        const Run exported = run({"export"});
        QCOMPARE(exported.code, 0);
        QCOMPARE(QJsonDocument::fromJson(exported.out).object().value("tasks").toArray().size(), 4);
        QVERIFY(writeAll(file("one.csv"), "title\nMore\n"));
        QCOMPARE(run({"import", file("one.csv")}).code, 0);
        QCOMPARE(f.serverTasks().size(), 5);
        QCOMPARE(handedOver.count(), 0);
    }
};

PLODWISE_PROGRAM_TEST_MAIN(TstTransferCommand)

#include "tst_transfer_command.moc"
