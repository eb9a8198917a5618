// The import dialog (a preview with skipped rows, a refusal) and the calendar link dialog over
// the real window, in English and Japanese, against their reference pictures.
#include "i18n/i18n.h"
#include "screenshot_check.h"
#include "shell_test_kit.h"
#include "theme/app_theme.h"
#include "transfer/calendar_link_dialog.h"
#include "transfer/import_dialog.h"

#include <QTemporaryDir>
#include <QTest>

using namespace plodwise;
using Reply = FakeHttpServer::Reply;

// Runs once per language row from screenshot::languageRows(), photographing the import dialog and
// the calendar link dialog over a live shell window and comparing each picture with its reference.
class TransferScreenshotsTest : public QObject {
    Q_OBJECT

    QString code;
    // Points at the clock that is local to dialogs(), so it is valid only while that test runs;
    // shot() reads it and must not be called outside that test.
    screenshot::AnimationClock* animations = nullptr;

    // Settles every running animation first, so the picture that follows shows finished states;
    // the name pairs the step with the row's language, e.g. "import_preview" with "en" gives
    // "transfer_import_preview_en".
    QString shot(const QString& name) {
        animations->settle();
        return QStringLiteral("transfer_%1_%2").arg(name, code);
    }

private slots:
    void initTestCase() { applyDarkTheme(*qApp); }
    // Puts the interface back into English after each row, so a Japanese row cannot leak its
    // language or font into later tests.
    void cleanup() { screenshot::backToEnglish(); }

    void dialogs_data() { screenshot::languageRows(); }
    void dialogs() {
        QFETCH(QString, code);
        // Kept on the object so that shot() can append the row's language code without it being
        // passed in.
        this->code = code;
        screenshot::AnimationClock clock;
        animations = &clock;
        I18n::load(code);
        applyLanguageFont();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("tasks.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A header plus four rows: one without a title and two without a colour, so the preview
        // has rows to mark as skipped.
        file.write("title,type,due_date,colour\r\n"
                   "Water plants,once,2025-03-12,green\r\n"
                   ",once,2025-03-12,red\r\n"
                   "Call mum,once,2025-03-13,\r\n"
                   "Stretch,repeat,2025-03-13,\r\n");
        file.close();

        StateFixture f;
        f.server.setFor("GET /api/auth/me",
                        Reply{200, R"({"userId":2,"email":"sam.taylor@example.org",)"
                                   R"("hasPassword":true})"});
        // The import is answered with 409 and a message, so pressing the import button ends in the
        // failed phase that the "import_refused" picture shows.
        f.server.setFor("POST /api/tasks/import",
                        Reply::json(409, QJsonObject{{"message", "Task limit reached."}}));
        // A 201 with a url lets the link dialog reach its finished state, with a link shown, after
        // makeButton is clicked.
        f.server.setFor("POST /api/calendar/link",
                        Reply::json(201, QJsonObject{{"url", "http://127.0.0.1:8787/calendar/"
                                                             "q3B0x1lYc9kFhW2n7TzR4dVaPmE8uJ5"
                                                             "sGoKyXbNfHt.ics"}}));
        f.signedInWith(everySection());
        RootShell shell(*f.app, std::make_unique<NoLaunch>());
        shell.resize(1120, 820);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        shell.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&shell));
        // Blocks until the streak's holder future has finished, so that loading is over before any
        // picture is taken.
        testing::await(f.app->streak().holder().future());
        // Parks the pointer at a fixed point away from the dialogs, so no hover state lands in the
        // picture; the clicks below leave the pointer over a button, which is why this is repeated
        // before the later pictures.
        QTest::mouseMove(&shell, QPoint(1080, 500));

        ImportDialog* import = openImportDialog(&shell, *f.app, path);
        QTRY_COMPARE(import->phase(), ImportDialog::Phase::preview);
        CHECK_SCREENSHOT(&shell, shot(QStringLiteral("import_preview")));
        QTest::mouseClick(import->importButton(), Qt::LeftButton);
        QTRY_COMPARE(import->phase(), ImportDialog::Phase::failed);
        QTest::mouseMove(&shell, QPoint(1080, 500));
        CHECK_SCREENSHOT(&shell, shot(QStringLiteral("import_refused")));
        // Each dialog is closed before the next one opens, so the calendar pictures show only the
        // link dialog.
        closeDialogs(shell);

        CalendarLinkDialog* link = showCalendarLinkDialog(&shell, *f.app);
        CHECK_SCREENSHOT(&shell, shot(QStringLiteral("calendar_new")));
        QTest::mouseClick(link->makeButton(), Qt::LeftButton);
        // The link arriving and the busy state ending are separate steps, so both are waited for
        // before the picture is taken.
        QTRY_VERIFY(!link->link().isEmpty() && !link->isBusy());
        QTest::mouseMove(&shell, QPoint(1080, 500));
        CHECK_SCREENSHOT(&shell, shot(QStringLiteral("calendar_link")));
        closeDialogs(shell);
    }
};

QTEST_MAIN(TransferScreenshotsTest)
#include "tst_transfer_screenshots.moc"
