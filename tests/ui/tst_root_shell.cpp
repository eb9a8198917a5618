/*
 * Exercises the root window and the home screen over the app state and the fake server. It covers
 * hiding on close and quitting, replaying the offline queue after quiet, confetti when the day
 * turns complete, a single guest sign-up, and how often sign-in is asked. It also covers reminder
 * cards from the job ticker, pull-to-refresh, and the error view with its recoveries. Each test
 * makes its own StateFixture, drives its fake clock and server directly, and waits on the app's
 * futures or polls the event loop.
 */
#include "auth/account_actions.h"
#include "home/home_screen.h"
#include "i18n/i18n.h"
#include "reminders/reminder_card.h"
#include "shell/root_shell.h"
#include "state_fixture.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

using namespace plodwise;
using Reply = FakeHttpServer::Reply;

namespace {

struct NoLaunch final : LaunchAtLogin {
    // Reports success without doing anything, so RootShell can be built in tests.
    bool enable() override { return true; }
    bool disable() override { return true; }
    bool isEnabled() const override { return false; }
};

QJsonObject done(qint64 id) {
    // Complete: one of one checked, and completed on the day it is due, so a list of it is a day
    // already done.
    return {{"id", id},          {"text", "Done"},   {"dueDate", "2025-03-10"},
            {"checkedCount", 1}, {"targetCount", 1}, {"completedDate", "2025-03-10"}};
}

// The scroll area on show: the content's or the error view's.
QScrollArea* visibleScrollArea(QWidget& root) {
    // Returns the first visible area, or nullptr when none is shown.
    for (QScrollArea* area : root.findChildren<QScrollArea*>()) {
        if (area->isVisible())
            return area;
    }
    return nullptr;
}

void wheel(QWidget* viewport, int dy) {
    // The angle delta is dy on the vertical axis at the viewport's (50, 50). In Qt a positive
    // value scrolls towards the top, which is what pulling past the top needs.
    QWheelEvent e(QPointF(50, 50), viewport->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, dy),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &e);
}

QAbstractButton* buttonLabelled(QWidget& root, const QString& text) {
    // Matches the whole text and returns the first such button, or nullptr.
    for (QAbstractButton* button : root.findChildren<QAbstractButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace

class RootShellTest : public QObject {
    Q_OBJECT

private slots:
    void closingHidesAndQuitCloses() {
        StateFixture f;
        RootShell shell(*f.app, std::make_unique<NoLaunch>());
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        // close() returns false because the close is refused, and the window hides instead.
        QVERIFY(!shell.close()); // refused: hidden to the tray instead
        QVERIFY(!shell.isVisible());
        shell.show();
        shell.quit();
        QVERIFY(!shell.isVisible());
        // After quit(), the same close() is accepted.
        QVERIFY(shell.close()); // once quitting, closing is allowed
    }

    // Activity after 30 s of quiet replays the queue and polls; less does nothing.
    void activityAfterQuietReplaysTheQueue() {
        StateFixture f;
        f.signedInWith({});
        RootShell shell(*f.app, std::make_unique<NoLaunch>());
        // The check goes straight into the stored queue, so only a replay can send it.
        LocalStore::open().saveSyncQueue({SyncOp::check(1, 1).toJson()});
        f.server.setFor("PATCH /api/tasks/1/check", Reply::json(200, StateFixture::task(1, 1)));

        // One millisecond short of 30 s, so this key press is activity but not activity after
        // quiet.
        f.clock.advanceMs(29'999);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
        QCoreApplication::sendEvent(&shell, &key);
        // Waits for any work the key started, so a replay would already show in the count.
        testing::await(f.app->whenIdle());
        QCOMPARE(f.server.countOf("PATCH /api/tasks/1/check"), 0);

        // Even counted from the first key press, the quiet now reaches 30 s.
        f.clock.advanceMs(30'000);
        QCoreApplication::sendEvent(&shell, &key);
        QVERIFY(QTest::qWaitFor([&] { return f.server.countOf("PATCH /api/tasks/1/check") == 1; }));
        // The queue empties once the PATCH succeeds.
        QVERIFY(QTest::qWaitFor([&] { return LocalStore::open().loadSyncQueue().isEmpty(); }));
    }

    // The first list only primes the listener: no confetti for a day already complete.
    void confettiOnlyWhenTheDayBecomesComplete() {
        StateFixture f;
        f.signedInWith({done(1)});
        HomeScreen home(*f.app);
        QSignalSpy confetti(&home, &HomeScreen::confettiStarted);
        // Setting an equal list gives the listener a new value for a day that was already
        // complete.
        f.app->tasks().holder().setData(f.list());       // a new value of the same complete day
        testing::waitPast(std::chrono::milliseconds(0)); // confetti starts from the event loop
        QCOMPARE(confetti.count(), 0);

        f.server.setFor("PATCH /api/tasks/1/check", Reply::json(200, StateFixture::task(1, 0)));
        // Unticking makes the day incomplete, and ticking it again completes it: that is the
        // change that fires.
        testing::await(f.app->tasks().setChecked(f.taskWithId(1), 0));
        f.server.setFor("PATCH /api/tasks/1/check", Reply::json(200, done(1)));
        testing::await(f.app->tasks().setChecked(f.taskWithId(1), 1));
        testing::waitPast(std::chrono::milliseconds(0));
        QCOMPARE(confetti.count(), 1);
        QVERIFY(home.confettiShown());
    }

    // First start: the sign-in prompt's "continue as guest" makes exactly one guest account,
    // however many parts of the window read the state meanwhile.
    void continuingAsGuestMakesOneAccount() {
        StateFixture f;
        RootShell shell(*f.app, std::make_unique<NoLaunch>());
        shell.resize(1120, 820);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        QAbstractButton* guest = nullptr;
        // The prompt appears from the event loop, so the test polls until the guest button, found
        // by its translated label, is visible.
        QVERIFY(QTest::qWaitFor([&] {
            guest = buttonLabelled(shell, I18n::t(QStringLiteral("auth.guestBtn")));
            return guest && guest->isVisible();
        }));
        QTest::mouseClick(guest, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return shell.home()->shownView() == "content"; }));
        testing::await(f.app->whenIdle());
        // One guest sign-up and one session fetch, however many readers the window has.
        QCOMPARE(f.server.countOf("POST /api/auth/guest"), 1);
        QCOMPARE(f.server.countOf("GET /api/auth/me"), 1);
        QCOMPARE(testing::await(LocalStore::open().getToken()), QStringLiteral("guest-1"));
    }

    void signInIsAskedOncePerSignedOutSpell() {
        StateFixture f;
        HomeScreen home(*f.app);
        home.show();
        QSignalSpy asked(&home, &HomeScreen::signInRequested);
        // Signed out from the start, the shown home screen asks by itself; 2000 ms is only the
        // poll limit.
        QVERIFY(QTest::qWaitFor([&] { return asked.count() == 1; }, 2000));
        f.app->tasks().holder().invalidate(); // redraws do not ask again
        testing::await(f.app->whenIdle());
        testing::waitPast(std::chrono::milliseconds(0)); // the prompt opens from the event loop
        QCOMPARE(asked.count(), 1);

        // Signing in and then out starts a new signed-out spell, which must ask once more.
        f.setToken("user-1");
        reloadAccount(*f.app);
        // The gate's future is awaited after each change of account, so the state settles before
        // the next step.
        testing::await(f.app->gate().future());
        testing::await(accountSignOut(*f.app));
        testing::await(f.app->gate().future());
        QVERIFY(QTest::qWaitFor([&] { return asked.count() == 2; }, 2000));
    }

    void reminderTickShowsTheCard() {
        StateFixture f;
        QJsonObject t = StateFixture::task(1);
        // One minute before the fixture clock's 09:00, so the first tick finds the reminder due.
        t.insert("reminderAt", berlinAt(2025, 3, 10, 8, 59).toMSecsSinceEpoch());
        f.signedInWith({t});
        f.server.setFor("PUT /api/tasks/1", Reply::json(200, StateFixture::task(1)));
        HomeScreen home(*f.app);
        home.show();
        QVERIFY(f.app->jobs().isStarted());
        QSignalSpy card(&home, &HomeScreen::reminderCardRequested);
        // tick() runs synchronously: the card signal is already counted when it returns.
        f.app->jobs().tick();
        QCOMPARE(card.count(), 1);
        QCOMPARE(card.front().at(0).toString(), QStringLiteral("Task 1"));
        const auto cards = home.findChildren<ReminderCard*>();
        QCOMPARE(cards.size(), 1);
        QCOMPARE(cards.front()->title(), QStringLiteral("Task 1"));
        // While the reminder rings, a second tick neither requests nor shows another card.
        f.app->jobs().tick(); // still ringing: no second card
        QCOMPARE(card.count(), 1);
        QCOMPARE(home.findChildren<ReminderCard*>().size(), 1);
        // Exactly one PUT for the task follows the ring.
        QVERIFY(QTest::qWaitFor([&] { return f.server.countOf("PUT /api/tasks/1") == 1; }));
    }

    void pullingPastTheTopReloads() {
        StateFixture f;
        f.signedInWith({StateFixture::task(1)});
        HomeScreen home(*f.app);
        home.resize(900, 700);
        home.show();
        QVERIFY(QTest::qWaitForWindowExposed(&home));
        auto* viewport = home.findChild<QScrollArea*>()->viewport();
        const auto wheel = [&](int dy) {
            QWheelEvent e(QPointF(50, 50), viewport->mapToGlobal(QPointF(50, 50)), QPoint(),
                          QPoint(0, dy), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(viewport, &e);
        };
        wheel(120);
        wheel(120);
        // Gives a reload that two steps might have started time to reach the server.
        QTest::qWait(50);
        // The single GET so far is the initial load.
        QCOMPARE(f.server.countOf("GET /api/tasks"), 1); // not far enough yet
        wheel(120);
        // The third step passes the threshold and starts a second list request.
        QVERIFY(QTest::qWaitFor([&] { return f.server.countOf("GET /api/tasks") == 2; }, 3000));
    }

    void failedLoadShowsTheErrorViewUntilRetrySucceeds() {
        StateFixture f;
        f.setToken("user-1");
        // Every list request fails with 503 until the reply is replaced below.
        f.server.setFor("GET /api/tasks", Reply::empty(503));
        HomeScreen home(*f.app);
        QVERIFY(QTest::qWaitFor([&] { return home.shownView() == "error"; }, 3000));
        f.server.setFor("GET /api/tasks", Reply::late(200, 200, "[]"));
        auto retry = f.app->tasks().retry();
        // The view switches only after the retry succeeds, not when it starts.
        QCOMPARE(home.shownView(), QStringLiteral("error")); // while the retry runs
        testing::await(std::move(retry));
        QCOMPARE(home.shownView(), QStringLiteral("content"));
    }

    // Started while the server could not answer, the session failed; Retry, and pulling down
    // on the error view, build it again.
    void failedSessionRecovers_data() {
        QTest::addColumn<bool>("pull");
        QTest::newRow("retry button") << false;
        QTest::newRow("pull to refresh") << true;
    }
    void failedSessionRecovers() {
        QFETCH(bool, pull);
        StateFixture f;
        f.setToken("user-1");
        // The session check fails, so the session does not start and the error view shows.
        f.server.setFor("GET /api/auth/me", Reply::empty(503));
        HomeScreen home(*f.app);
        home.resize(900, 700);
        home.show();
        QVERIFY(QTest::qWaitForWindowExposed(&home));
        QVERIFY(QTest::qWaitFor([&] { return home.shownView() == "error"; }, 3000));
        f.server.setFor("GET /api/auth/me", Reply{200, R"({"userId":1,"isGuest":false})"});
        if (pull) {
            // While in error, the visible scroll area is the error view's, and that area takes the
            // pull.
            QScrollArea* area = visibleScrollArea(home);
            QVERIFY(area);
            // Three steps of 120, as in pullingPastTheTopReloads.
            for (int i = 0; i < 3; ++i)
                wheel(area->viewport(), 120);
        } else {
            QAbstractButton* retry = buttonLabelled(home, "Retry");
            QVERIFY(retry);
            QTest::mouseClick(retry, Qt::LeftButton);
        }
        QVERIFY(QTest::qWaitFor([&] { return home.shownView() == "content"; }, 3000));
        // One failed session request and one from the recovery.
        QCOMPARE(f.server.countOf("GET /api/auth/me"), 2);
        // Asked beside each session request, since the list needs only the token.
        QCOMPARE(f.server.countOf("GET /api/tasks"), 2);
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(RootShellTest)
#include "tst_root_shell.moc"
