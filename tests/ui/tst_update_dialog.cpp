// The update dialog over a real update service and a scripted release server: every phase,
// what can close it when, the pause before the hand-over, results that come after closing,
// and pictures of each phase.
#include "fake_http_server.h"
#include "held_timers.h"
#include "i18n/i18n.h"
#include "kit/overlay_host.h"
#include "kit/panel.h"
#include "kit/progress_track.h"
#include "pixels.h"
#include "screenshot_check.h"
#include "theme/app_theme.h"
#include "theme/palette.h"
#include "updater/signature.h"
#include "updater/update_dialog.h"
#include "updater/updater_service.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <climits>

using namespace plodwise;
using Reply = FakeHttpServer::Reply;

namespace {

// Keys match the server's "METHOD path" form; the archive name is the "url" that kRelease gives,
// and the signature sits beside it with ".sig" appended.
const QString kManifest = QStringLiteral("GET /updates/manifest.json");
const QString kArchive = QStringLiteral("GET /updates/Plodwise-2.0.0-update.zip");
const QString kSignature = QStringLiteral("GET /updates/Plodwise-2.0.0-update.zip.sig");

// A window, a release server, a signing key, and a dialog over both; the hand-over is recorded
// instead of run.
struct Fixture {
    FakeHttpServer server;
    QTemporaryDir tmp;
    // A fresh pair for each fixture: publish() signs with its secret half, and open() hands the
    // public half to the service as hex.
    signature::KeyPair key = signature::generateKeyPair();
    // Zip's local-header magic followed by 40000 filler bytes, 40004 in all; the progress tests
    // derive their percentages from this size.
    QByteArray archive = QByteArray("PK\x03\x04") + QByteArray(40000, 'z');
    // Every URL that the dialog asked to open in a browser, in the order asked.
    QList<QUrl> opened;
    // handOvers counts calls to startDetached and exits counts calls to exitProgram, so a test can
    // check an install was started without one running.
    int handOvers = 0;
    int exits = 0;
    std::unique_ptr<QWidget> window;
    // The handle for the overlay that holds the dialog; isOpen() on it is how tests see whether
    // the dialog has closed.
    LayerHandle layer;
    UpdateDialog* dialog = nullptr;
    // Outlives the dialog only while a check or download of it is still under way.
    std::weak_ptr<UpdaterService> service;

    // Shows an 800×600 window filled with the page background, so the pixel checks and pictures
    // read that colour behind the card; the window is activated so key presses reach it.
    Fixture() {
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        QPalette dark = window->palette();
        dark.setColor(QPalette::Window, theme::pageBackground);
        window->setPalette(dark);
        window->setAutoFillBackground(true);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
    }

    // An archive reply with no body and no drop flag is given the real archive, while a late or
    // custom reply keeps its own body; the signature is always over the real archive, so serving
    // changed bytes fails the check.
    void publish(const QByteArray& manifest, Reply archiveReply = {}) {
        server.setFor(kManifest, Reply{200, manifest});
        if (archiveReply.body.isEmpty() && !archiveReply.drop)
            archiveReply.body = archive;
        server.setFor(kArchive, archiveReply);
        server.setFor(kSignature, Reply{200, signature::sign(archive, key.secretKey)});
    }

    // Builds a service aimed at this fixture's server and temporary directory, with counting
    // lambdas in place of starting a detached process and quitting the program.
    void open(const QString& currentVersion) {
        UpdaterService::Config config;
        config.manifestUrl =
            QUrl(QStringLiteral("http://127.0.0.1:%1/updates/manifest.json").arg(server.port()));
        config.publisherKey = QString::fromLatin1(key.publicKey.toHex());
        config.tempRoot = tmp.path();
        config.executablePath = tmp.filePath("install/plodwise");
        config.pid = 1;
        config.startDetached = [this](const update::Command&, const QString&) {
            ++handOvers;
            return true;
        };
        config.exitProgram = [this] {
            ++exits;
        };
        // The fixture keeps only a weak reference, so once the dialog and its running work let go
        // of the service, settles() can see it expire.
        auto shared = std::make_shared<UpdaterService>(config);
        service = shared;
        // The site URL is what the error page's website link opens; the callback records every URL
        // instead of launching a browser.
        layer = showUpdateDialog(window.get(), currentVersion, std::move(shared),
                                 QUrl("https://plodwise.example/"),
                                 [this](const QUrl& url) { opened.append(url); });
        dialog = qobject_cast<UpdateDialog*>(layer.content());
        QVERIFY(dialog);
    }

    // Waits up to 10 s for the phase, but also stops as soon as the layer closes, and then returns
    // false; a timeout also gives false.
    bool reaches(UpdatePhase phase) {
        return QTest::qWaitFor([&] { return !layer.isOpen() || dialog->phase() == phase; },
                               10000) &&
               layer.isOpen();
    }

    // Collects only the labels visible within the dialog, so text from pages of other phases,
    // which stay as hidden children, is left out.
    QStringList texts() const {
        QStringList out;
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            if (label->isVisibleTo(dialog))
                out.append(label->text());
        }
        return out;
    }
    // Accepts either the plain text or its HTML-escaped form, so the same check works for
    // plain-text labels and rich-text labels.
    bool showsText(const QString& text) const {
        for (const QString& t : texts()) {
            if (t.contains(text.toHtmlEscaped()) || t.contains(text))
                return true;
        }
        return false;
    }
    // Requires both an exact text match and visibility within the dialog; returns nullptr when no
    // visible button has that text.
    QAbstractButton* button(const QString& text) const {
        for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
            if (b->text() == text && b->isVisibleTo(dialog))
                return b;
        }
        return nullptr;
    }
    // Lists only the visible DialogButtons, in findChildren order; in the checking and downloading
    // phases this list is empty.
    QStringList footerLabels() const {
        QStringList out;
        for (const DialogButton* b : dialog->findChildren<DialogButton*>()) {
            if (b->isVisibleTo(dialog))
                out.append(b->text());
        }
        return out;
    }
    void pressEscape() const { QTest::keyClick(window.get(), Qt::Key_Escape); }
    // Clicks near the window's top-left corner, which serves as a click on the barrier rather than
    // on the card.
    void clickBarrier() const {
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    }
    // The work the dialog started has ended: nothing holds the service any more.
    bool settles() const {
        // The weak reference expires once the last shared owner is gone, which means every check
        // or download that the dialog started has finished.
        return QTest::qWaitFor([&] { return service.expired(); }, 10000);
    }
    // Pixels of the window in `part` of `widget` that are near `colour`.
    int pixelsNear(QWidget* widget, const QRect& part, const QColor& colour, int tolerance) const {
        const QImage image = window->grab().toImage();
        const QRect area = part.translated(widget->mapTo(window.get(), QPoint()));
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x)
                count += nearColour(image.pixelColor(x, y), colour, tolerance) ? 1 : 0;
        }
        return count;
    }
    // The leftmost column of `widget` (window coordinates) where something is drawn on the
    // card: a pixel far from the colour of the widget's right edge on the same row.
    int leftmostInk(QWidget* widget) const {
        const QImage image = window->grab().toImage();
        const QRect area(widget->mapTo(window.get(), QPoint()), widget->size());
        int left = INT_MAX;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const QColor ground = image.pixelColor(area.right(), y);
            for (int x = area.left(); x < std::min(left, area.right()); ++x) {
                if (!nearColour(image.pixelColor(x, y), ground, 40)) {
                    left = x;
                    break;
                }
            }
        }
        return left;
    }
};

// A release newer than every running version used here, with two lines of notes; its manual_url is
// what the error page's website link opens after a failed download.
const QByteArray
    kRelease("{\"version\":\"2.0.0\",\"notes\":\"Faster sync.\\nA new streak calendar.\","
             "\"url\":\"Plodwise-2.0.0-update.zip\",\"manual_url\":\"https://x/dl\"}");

} // namespace

class UpdateDialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        I18n::load(QStringLiteral("en"));
        applyDarkTheme(*qApp);
    }
    void cleanup() { I18n::load(QStringLiteral("en")); }

    void aReleaseEqualToTheRunningOneIsUpToDate() {
        Fixture f;
        // "1.2" against the running "1.2.0": the test expects these to compare as equal, so the
        // check ends up to date rather than available.
        f.publish("{\"version\":\"1.2\",\"url\":\"a.zip\"}");
        f.open("1.2.0");
        QCOMPARE(f.dialog->phase(), UpdatePhase::checking);
        QCOMPARE(f.dialog->title(), QStringLiteral("Checking for updates"));
        QVERIFY(f.showsText(QStringLiteral("Contacting the update server…")));
        QVERIFY(f.footerLabels().isEmpty());
        QVERIFY(f.reaches(UpdatePhase::upToDate));
        QCOMPARE(f.dialog->title(), QStringLiteral("You're up to date"));
        QVERIFY(f.showsText(QStringLiteral("You're on the latest version (1.2.0).")));
        QCOMPARE(f.footerLabels(), QStringList{"OK"});
        // The card keeps a fixed width of 400 in the up-to-date phase.
        QCOMPARE(f.dialog->width(), 400);
        QTest::mouseClick(f.button("OK"), Qt::LeftButton);
        QVERIFY(!f.layer.isOpen());
    }

    // Nothing read as the version: it shows as a dash, and any release counts as newer.
    void anUnknownVersionShowsADashAndAnyReleaseIsNewer() {
        Fixture f;
        f.publish("{\"version\":\"0.0.1\",\"url\":\"a.zip\"}");
        // An empty running version, used to show the dash and to treat even 0.0.1 as newer.
        f.open("");
        QVERIFY(f.reaches(UpdatePhase::available));
        QCOMPARE(f.dialog->title(), QStringLiteral("Update available"));
        QVERIFY(f.showsText(QStringLiteral("You're on —.")));
        QCOMPARE(f.footerLabels(), (QStringList{"Later", "Download & Install"}));
        QTest::mouseClick(f.button("Later"), Qt::LeftButton);
        QVERIFY(!f.layer.isOpen());
    }

    // Whitespace-only notes and missing notes must both leave out the notes box; only the row with
    // real text expects one.
    void notesShowOnlyWhenTheyHoldMoreThanWhiteSpace_data() {
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<bool>("box");
        QTest::newRow("notes") << kRelease << true;
        QTest::newRow("blank notes")
            << QByteArray("{\"version\":\"2.0.0\",\"notes\":\"  \\n\\t \",\"url\":\"a.zip\"}")
            << false;
        QTest::newRow("no notes") << QByteArray("{\"version\":\"2.0.0\",\"url\":\"a.zip\"}")
                                  << false;
    }
    void notesShowOnlyWhenTheyHoldMoreThanWhiteSpace() {
        QFETCH(QByteArray, manifest);
        QFETCH(bool, box);
        Fixture f;
        f.publish(manifest);
        f.open("1.0.0");
        QVERIFY(f.reaches(UpdatePhase::available));
        auto* notes = f.dialog->findChild<QScrollArea*>("notes");
        QCOMPARE(notes != nullptr, box);
        if (notes) {
            QVERIFY(notes->height() <= 160);
            // The literal holds a real newline, as the JSON "\n" in kRelease is decoded.
            QVERIFY(f.showsText("Faster sync.\nA new streak calendar."));
        }
        QVERIFY(f.showsText(QStringLiteral("You're on 1.0.0.")));
        QAbstractButton* link = f.button("Trouble updating? Download manually");
        QVERIFY(link);
        // The card grows to its whole body: nothing of it scrolls, and the link at the body's
        // end is drawn, in its blue (#3B82F6). Its first words are read, left of where the
        // footer's blue button could lie.
        QVERIFY2(f.pixelsNear(link, QRect(0, 0, 90, link->height()), QColor(0x3B, 0x82, 0xF6), 40) >
                     40,
                 "the manual link is not drawn");
        // A maximum of 0 means the body's scroll area has nothing left to scroll.
        QCOMPARE(f.dialog->scrollArea()->verticalScrollBar()->maximum(), 0);
        const QRect shown(f.dialog->scrollArea()->viewport()->mapTo(f.window.get(), QPoint()),
                          f.dialog->scrollArea()->viewport()->size());
        QVERIFY(shown.contains(QRect(link->mapTo(f.window.get(), QPoint()), link->size())));
        // The card's own colour (#0F1117) shows through the body: at the end of the short
        // "You're on" line, where no text is.
        QLabel* current = nullptr;
        for (QLabel* label : f.dialog->body()->findChildren<QLabel*>()) {
            if (label->text() == QStringLiteral("You're on 1.0.0."))
                current = label;
        }
        QVERIFY(current);
        // Four pixels in from the label's right edge and halfway down, a spot the short line
        // leaves bare.
        const QPoint blank =
            current->mapTo(f.window.get(), QPoint(current->width() - 4, current->height() / 2));
        QVERIFY(
            nearColour(f.window->grab().toImage().pixelColor(blank), QColor(0x0F, 0x11, 0x17), 2));
    }

    // A long text scrolls inside its box instead of stretching the card.
    void longNotesScrollInsideTheirBox() {
        Fixture f;
        QString notes;
        // The doubled backslash puts a JSON "\n" escape into the manifest, so the notes come out
        // as 40 lines, enough to pass the box's 160-pixel cap.
        for (int i = 1; i <= 40; ++i)
            notes += QStringLiteral("Change number %1\\n").arg(i);
        f.publish(QStringLiteral("{\"version\":\"2.0.0\",\"notes\":\"%1\",\"url\":\"a.zip\"}")
                      .arg(notes)
                      .toUtf8());
        f.open("1.0.0");
        QVERIFY(f.reaches(UpdatePhase::available));
        auto* box = f.dialog->findChild<QScrollArea*>("notes");
        QVERIFY(box);
        // Exactly 160: the box stops growing at the cap and scrolls its content instead.
        QCOMPARE(box->height(), 160);
    }

    void aFailedCheckOffersTheWebSite() {
        Fixture f;
        // Any 503 on the manifest is enough to make the check fail.
        f.server.setFor(kManifest, Reply{503, ""});
        f.open("1.0.0");
        QVERIFY(f.reaches(UpdatePhase::error));
        QCOMPARE(f.dialog->title(), QStringLiteral("Update failed"));
        QVERIFY(f.showsText(QStringLiteral(
            "Couldn't reach the update server. Check your connection and try again.")));
        QCOMPARE(f.footerLabels(), QStringList{"Close"});
        QTest::mouseClick(f.button("Download the latest from our website"), Qt::LeftButton);
        // On a failed check no manifest was read, so the link opens the site URL passed to
        // showUpdateDialog.
        QCOMPARE(f.opened, QList<QUrl>{QUrl("https://plodwise.example/")});
        QVERIFY(f.layer.isOpen());
        QTest::mouseClick(f.button("Close"), Qt::LeftButton);
        QVERIFY(!f.layer.isOpen());
    }

    void whileCheckingEscapeAndTheBarrierClose() {
        Fixture f;
        // A 5 s delay keeps the dialog in the checking phase while Escape is pressed.
        f.server.setFor(kManifest, Reply::late(5000, 200, kRelease));
        f.open("1.0.0");
        f.pressEscape();
        QVERIFY(!f.layer.isOpen());
        // A second fixture is needed because the first dialog has already closed; this one tests
        // the barrier click on its own.
        Fixture g;
        g.server.setFor(kManifest, Reply::late(5000, 200, kRelease));
        g.open("1.0.0");
        g.clickBarrier();
        QVERIFY(!g.layer.isOpen());
    }

    // During the download and the hand-over nothing closes the dialog; the program then ends.
    void downloadingAndApplyingCannotBeClosed() {
        Fixture f;
        // An 800 ms delay on the archive keeps the download running long enough to try Escape and
        // the barrier.
        f.publish(kRelease, Reply::late(800, 200, f.archive));
        f.open("1.0.0");
        QVERIFY(f.reaches(UpdatePhase::available));
        QTest::mouseClick(f.button("Download & Install"), Qt::LeftButton);
        QCOMPARE(f.dialog->phase(), UpdatePhase::downloading);
        QCOMPARE(f.dialog->title(), QStringLiteral("Downloading update"));
        QVERIFY(f.showsText(QStringLiteral("0%  ·  Plodwise 2.0.0")));
        QVERIFY(!f.dialog->closeButton()->isVisibleTo(f.dialog));
        QVERIFY(f.footerLabels().isEmpty());
        f.pressEscape();
        f.clickBarrier();
        QVERIFY(f.layer.isOpen());

        QVERIFY(f.reaches(UpdatePhase::applying));
        QCOMPARE(f.dialog->progress(), 1.0);
        QCOMPARE(f.dialog->title(), QStringLiteral("Installing update"));
        QVERIFY(f.showsText(QStringLiteral("Restarting Plodwise to finish the update…")));
        QVERIFY(!f.dialog->closeButton()->isVisibleTo(f.dialog));
        f.pressEscape();
        f.clickBarrier();
        QVERIFY(f.layer.isOpen());
        QVERIFY(QTest::qWaitFor([&] { return f.exits == 1; }, 5000));
        // The hand-over ran once before the program was told to end.
        QCOMPARE(f.handOvers, 1);
    }

    // "Installing update" shows for 400 ms before the hand-over starts, and the hand-over has
    // 400 ms of its own before the program ends. Each pause is a timer the test holds: the
    // next step waits for it, whatever the wall clock says.
    void theHandOverComes400MsAfterTheDownloadAndTheEnd400MsLater() {
        // Every 400 ms timer started during the test is held until the test releases it, so the
        // checks below do not rely on timing.
        HeldTimers pauses(std::chrono::milliseconds(400));
        Fixture f;
        f.publish(kRelease);
        f.open("1.0.0");
        QVERIFY(f.reaches(UpdatePhase::available));
        QTest::mouseClick(f.button("Download & Install"), Qt::LeftButton);
        QVERIFY(f.reaches(UpdatePhase::applying));
        QVERIFY(QTest::qWaitFor([&] { return pauses.held() == 1; }, 10000));
        // The pause is held, so nothing has been handed over yet although the phase is already
        // applying.
        QCOMPARE(f.handOvers, 0);
        QCOMPARE(f.dialog->phase(), UpdatePhase::applying);
        // Releasing the held pause runs the hand-over at once, which is why the count is checked
        // straight after.
        pauses.releaseOldest();
        QCOMPARE(f.handOvers, 1);
        QVERIFY(QTest::qWaitFor([&] { return pauses.held() == 1; }, 10000));
        QCOMPARE(f.exits, 0);
        pauses.releaseOldest();
        QCOMPARE(f.exits, 1);
        QCOMPARE(f.handOvers, 1);
    }

    // A check that answers after the dialog was closed is dropped: the dialog does not come
    // back, with the answer or with an error.
    void aCheckThatAnswersAfterClosingIsDropped_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("newer release") << 200;
        QTest::newRow("server error") << 503;
    }
    void aCheckThatAnswersAfterClosingIsDropped() {
        QFETCH(int, status);
        Fixture f;
        // A 300 ms delay lets Escape close the dialog before the answer arrives.
        f.server.setFor(kManifest, Reply::late(300, status, kRelease));
        f.open("1.0.0");
        // A guarded pointer becomes null once the dialog is deleted, which is checked after the
        // service settles.
        const QPointer<UpdateDialog> dialog = f.dialog;
        f.pressEscape();
        QVERIFY(!f.layer.isOpen());
        QVERIFY(f.settles()); // the answer came and its coroutine ended
        QVERIFY(!dialog);
        QVERIFY(OverlayHost::of(f.window.get())->layers().isEmpty());
        QVERIFY(f.window->findChildren<UpdateDialog*>().isEmpty());
        // Exactly one manifest request: closing did not lead to a second check.
        QCOMPARE(f.server.countOf(kManifest), 1);
    }

    // A download that ends after the window went away installs nothing.
    void aDownloadThatEndsAfterTheDialogWentIsNotApplied() {
        Fixture f;
        f.publish(kRelease, Reply::late(300, 200, f.archive));
        f.open("1.0.0");
        QVERIFY(f.reaches(UpdatePhase::available));
        QTest::mouseClick(f.button("Download & Install"), Qt::LeftButton);
        QCOMPARE(f.dialog->phase(), UpdatePhase::downloading);
        QVERIFY(f.server.waitForRequests(2)); // the manifest, then the archive
        // Destroying the window while the archive reply is still on its way takes the dialog with
        // it.
        f.window.reset();
        QVERIFY(f.settles());
        QCOMPARE(f.handOvers, 0);
        QCOMPARE(f.exits, 0);
    }

    void progressFollowsTheAnnouncedSize() {
        Fixture f;
        f.publish(kRelease);
        f.open("1.0.0");
        QVERIFY(f.reaches(UpdatePhase::available));
        QTest::mouseClick(f.button("Download & Install"), Qt::LeftButton);
        // 40004 / 4 = 10001 bytes of 40004 is 25 % exactly.
        f.dialog->showProgress(f.archive.size() / 4, f.archive.size());
        QVERIFY(f.showsText(QStringLiteral("25%  ·  Plodwise 2.0.0")));
        // Halves round away from zero.
        f.dialog->showProgress(5, 1000);
        QVERIFY(f.showsText(QStringLiteral("1%  ·  Plodwise 2.0.0")));
        // With a total of -1 the figure keeps its last value of 1 % instead of changing.
        f.dialog->showProgress(100, -1);
        QVERIFY(f.showsText(QStringLiteral("1%  ·  Plodwise 2.0.0")));
    }

    // Without a known size the bar stays at 0 % until the download is done.
    void aDownloadOfUnknownSizeStaysAtZero() {
        Fixture f;
        Reply unsized{200, f.archive};
        // The reply is sent without an announced length, so the dialog has no total to divide by.
        unsized.unsized = true;
        f.publish(kRelease, unsized);
        f.open("1.0.0");
        QVERIFY(f.reaches(UpdatePhase::available));
        double progressWhenDone = -1;
        // Reads the progress at the moment the phase turns to applying, before anything later can
        // move the bar.
        connect(f.dialog, &UpdateDialog::phaseChanged, f.dialog, [&](UpdatePhase phase) {
            if (phase == UpdatePhase::applying)
                progressWhenDone = f.dialog->progress();
        });
        QTest::mouseClick(f.button("Download & Install"), Qt::LeftButton);
        QVERIFY(f.reaches(UpdatePhase::applying));
        QCOMPARE(progressWhenDone, 0.0);
    }

    void aTamperedDownloadFailsAndOffersTheManualPage() {
        Fixture f;
        f.publish(kRelease);
        QByteArray tampered = f.archive;
        // One byte inside the filler run is changed; the signature published for the original
        // archive no longer matches it.
        tampered[100] = 'y';
        f.server.setFor(kArchive, Reply{200, tampered});
        f.open("1.0.0");
        QVERIFY(f.reaches(UpdatePhase::available));
        QTest::mouseClick(f.button("Download & Install"), Qt::LeftButton);
        QVERIFY(f.reaches(UpdatePhase::error));
        QVERIFY(f.showsText(QStringLiteral("The download failed. Please try again.")));
        QCOMPARE(f.handOvers, 0);
        QCOMPARE(f.exits, 0);
        QVERIFY(f.dialog->closeButton()->isVisibleTo(f.dialog));
        QTest::mouseClick(f.button("Download the latest from our website"), Qt::LeftButton);
        QCOMPARE(f.opened, QList<QUrl>{QUrl("https://x/dl")});
        f.pressEscape();
        QVERIFY(!f.layer.isOpen());
    }

    // An installer is no use here: the release is downloaded by hand instead.
    void anInstallerOnlyReleaseOpensTheManualPage() {
        Fixture f;
        // The manifest has an installer_url but no archive url.
        f.publish("{\"version\":\"2.0.0\",\"installer_url\":\"https://x/Setup.exe\"}");
        f.open("1.0.0");
        QVERIFY(f.reaches(UpdatePhase::available));
        QTest::mouseClick(f.button("Download & Install"), Qt::LeftButton);
        QCOMPARE(f.opened, QList<QUrl>{QUrl("https://x/Setup.exe")});
        QVERIFY(!f.layer.isOpen());
        // The archive was never requested: the button opened the installer's page and closed the
        // dialog.
        QCOMPARE(f.server.countOf(kArchive), 0);
    }

    // The manual-download link starts where the text above it starts, and every phase's
    // footer buttons are equally tall.
    void linksLineUpAndFooterButtonsMatch() {
        Fixture f;
        // A 60 s delay keeps any download pending, so the dialog stays in the phase the test sets.
        f.publish(kRelease, Reply::late(60000, 200, f.archive));
        f.open("1.4.2");
        QVERIFY(f.reaches(UpdatePhase::available));
        QLabel* current = nullptr;
        for (QLabel* label : f.dialog->findChildren<QLabel*>()) {
            if (label->isVisibleTo(f.dialog) && label->text() == QStringLiteral("You're on 1.4.2."))
                current = label;
        }
        QVERIFY(current);
        QAbstractButton* manual = f.button("Trouble updating? Download manually");
        QVERIFY(manual);
        // Guards the comparison below: if nothing were drawn, both columns would be INT_MAX and
        // trivially equal.
        QVERIFY(f.leftmostInk(current) != INT_MAX);
        // One pixel for the letters' own side bearings.
        QVERIFY2(std::abs(f.leftmostInk(manual) - f.leftmostInk(current)) <= 1,
                 qPrintable(QStringLiteral("link at %1, text at %2")
                                .arg(f.leftmostInk(manual))
                                .arg(f.leftmostInk(current))));
        // The available phase's button height is the measure that the error and up-to-date footers
        // are held to.
        const int height = f.button("Later")->height();
        QCOMPARE(f.button("Download & Install")->height(), height);

        // Moves the dialog to the error phase directly; processEvents lets the new page lay itself
        // out before it is measured.
        f.dialog->showFailure(QStringLiteral("The download failed. Please try again."));
        QCoreApplication::processEvents();
        QLabel* message = nullptr;
        for (QLabel* label : f.dialog->findChildren<QLabel*>()) {
            if (label->isVisibleTo(f.dialog) && label->text().contains("The download failed"))
                message = label;
        }
        QVERIFY(message);
        QAbstractButton* website = f.button("Download the latest from our website");
        QVERIFY(website);
        QVERIFY2(std::abs(f.leftmostInk(website) - f.leftmostInk(message)) <= 1,
                 qPrintable(QStringLiteral("link at %1, text at %2")
                                .arg(f.leftmostInk(website))
                                .arg(f.leftmostInk(message))));
        QCOMPARE(f.button("Close")->height(), height);
        // The first dialog is closed before the up-to-date fixture opens its own.
        f.layer.close();

        Fixture g;
        g.publish("{\"version\":\"1.4.2\",\"url\":\"a.zip\"}");
        g.open("1.4.2");
        QVERIFY(g.reaches(UpdatePhase::upToDate));
        QCoreApplication::processEvents();
        QVERIFY(g.button("OK"));
        QCOMPARE(g.button("OK")->height(), height);
    }

    // The download bar is read as a progress bar with its value, and named in the interface
    // language, which it follows while it shows.
    void theDownloadBarIsReadWithItsValueInTheInterfaceLanguage() {
        Fixture f;
        f.publish(kRelease, Reply::late(60000, 200, f.archive));
        f.open("1.0.0");
        QVERIFY(f.reaches(UpdatePhase::available));
        QTest::mouseClick(f.button("Download & Install"), Qt::LeftButton);
        f.dialog->showProgress(f.archive.size() / 4, f.archive.size());
        auto* bar = f.dialog->findChild<ProgressTrack*>();
        QVERIFY(bar && bar->isVisibleTo(f.dialog));
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(bar);
        QCOMPARE(node->role(), QAccessible::ProgressBar);
        QAccessibleValueInterface* value = node->valueInterface();
        QVERIFY(value);
        // Working with the fraction of the span keeps the check independent of the range the bar
        // reports.
        const double span = value->maximumValue().toDouble() - value->minimumValue().toDouble();
        QCOMPARE((value->currentValue().toDouble() - value->minimumValue().toDouble()) / span,
                 0.25);

        const QString english = I18n::t(QStringLiteral("updates.downloadProgress"));
        QCOMPARE(node->text(QAccessible::Name), english);
        // Each language change is sent to the window, and the name must follow it both ways,
        // ending back in English.
        for (const char* code : {"ja", "en"}) {
            I18n::load(QString::fromLatin1(code));
            QEvent change(QEvent::LanguageChange);
            QCoreApplication::sendEvent(f.window.get(), &change);
            QCOMPARE(node->text(QAccessible::Name),
                     I18n::t(QStringLiteral("updates.downloadProgress")));
        }
        // Checks that the Japanese name really differs, so the loop above compared two different
        // strings.
        I18n::load(QStringLiteral("ja"));
        QVERIFY(I18n::t(QStringLiteral("updates.downloadProgress")) != english);
    }

    // The note of a copy the package manager installed is the dialog's translated text: it
    // follows a change of language while it shows.
    void thePackagedNoteFollowsTheLanguage() {
        Fixture f;
        // This overload takes deployment settings and no service; with a package manager set, the
        // dialog opens straight in the packaged phase.
        DeploymentSettings settings;
        settings.packageManager = QStringLiteral("apt");
        settings.webSite = QUrl(QStringLiteral("https://plodwise.example/"));
        f.layer = showUpdateDialog(f.window.get(), QStringLiteral("1.0.0"), settings);
        f.dialog = qobject_cast<UpdateDialog*>(f.layer.content());
        QVERIFY(f.dialog);
        QCOMPARE(f.dialog->phase(), UpdatePhase::packaged);
        for (const char* code : {"ja", "en"}) {
            I18n::load(QString::fromLatin1(code));
            QEvent change(QEvent::LanguageChange);
            QCoreApplication::sendEvent(f.window.get(), &change);
            const QString title = I18n::t(QStringLiteral("updates.packagedTitle"));
            QCOMPARE(f.dialog->title(), title);
            QCOMPARE(f.dialog->accessibleName(), title);
            QVERIFY(f.showsText(I18n::t(QStringLiteral("updates.packagedBody"))));
            QCOMPARE(f.footerLabels(), QStringList{QStringLiteral("OK")});
        }
    }

    // Every phase as the user sees it, compared with its reference picture.
    void screenshots() {
        // One clock serves every fixture below, and each picture is taken after a settle.
        screenshot::AnimationClock animations;
        {
            Fixture c; // the server keeps the check waiting
            // No archive is published, so the check stays pending and the checking phase can be
            // photographed.
            c.server.setFor(kManifest, Reply::late(60000, 200, kRelease));
            c.open("1.4.2");
            animations.settle();
            CHECK_SCREENSHOT(c.window.get(), "update_checking");
        }
        Fixture f;
        f.publish(kRelease, Reply::late(60000, 200, f.archive));
        f.open("1.4.2");
        QVERIFY(f.reaches(UpdatePhase::available));
        animations.settle();
        CHECK_SCREENSHOT(f.window.get(), "update_available");
        QTest::mouseClick(f.button("Download & Install"), Qt::LeftButton);
        // From here the phases are set directly on the dialog; the download stays pending so the
        // server's replies do not change them.
        f.dialog->showProgress(f.archive.size() * 0.62, f.archive.size());
        animations.settle();
        CHECK_SCREENSHOT(f.window.get(), "update_downloading");
        f.dialog->showApplying();
        animations.settle();
        CHECK_SCREENSHOT(f.window.get(), "update_applying");
        f.dialog->showFailure(QStringLiteral("The download failed. Please try again."));
        animations.settle();
        CHECK_SCREENSHOT(f.window.get(), "update_error");
        f.layer.close();

        Fixture g;
        g.publish("{\"version\":\"1.4.2\",\"url\":\"a.zip\"}");
        g.open("1.4.2");
        QVERIFY(g.reaches(UpdatePhase::upToDate));
        animations.settle();
        CHECK_SCREENSHOT(g.window.get(), "update_up_to_date");
    }
};

QTEST_MAIN(UpdateDialogTest)
#include "tst_update_dialog.moc"
