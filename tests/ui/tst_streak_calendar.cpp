#include "home/hero_card.h"
#include "home/home_screen.h"
#include "i18n/i18n.h"
#include "kit/chevron_button.h"
#include "kit/modal_card.h"
#include "logic/day_summary.h"
#include "streak/streak_calendar.h"
#include "streak/streak_tile.h"
#include "theme/app_theme.h"

#include "drawn.h"
#include "shell_test_kit.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QSignalSpy>
#include <QTest>

using namespace plodwise;
using Reply = FakeHttpServer::Reply;

namespace {

void click(QAbstractButton* button) {
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

StreakData streakOf(const QString& start, std::set<QString> dates,
                    std::optional<QString> created = std::nullopt) {
    StreakData s;
    s.startDate = start;
    s.completedDates = std::move(dates);
    s.accountCreatedDate = std::move(created);
    return s;
}

// The colour in the middle of a cell's lower half (under the tick of a completed day).
QColor cellColour(StreakMonthGrid* grid, int day, QPoint offset = {}) {
    const QRect cell = grid->cellRect(day);
    return grid->grab().toImage().pixelColor(cell.center() + QPoint(8, 12) + offset);
}

// Whether some pixel along a cell's top edge (its outline) satisfies `test`.
template<typename Test>
bool edgeHas(StreakMonthGrid* grid, int day, Test test) {
    const QImage image = grid->grab().toImage();
    const QRect cell = grid->cellRect(day);
    for (int x = cell.left() + 10; x < cell.right() - 10; ++x) {
        for (int y = cell.top(); y <= cell.top() + 1; ++y) {
            if (test(image.pixelColor(x, y)))
                return true;
        }
    }
    return false;
}

bool amberish(const QColor& c) {
    return c.red() > 110 && c.red() > c.blue() + 70 && c.green() > c.blue() + 30;
}

bool blueish(const QColor& c) {
    return c.blue() > 150 && c.blue() > c.red() + 80;
}

} // namespace

class StreakCalendarTest : public QObject {
    Q_OBJECT

    // Thursday 2025-03-20, 09:00 in Berlin.
    ManualClock clock{berlinAt(2025, 3, 20, 9, 0), berlin()};

private slots:
    void initTestCase() {
        applyDarkTheme(*qApp);
        I18n::load("en");
    }
    void cleanup() { I18n::load("en"); }

    // The tile's text and flame: a dash without a streak, completed "/" days since the start,
    // the flame from three days on when none was missed.
    void tileTexts_data() {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("completed"); // days completed, counting back from today
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("alive");
        QTest::newRow("not loaded") << false << "" << 0 << QString::fromUtf8("\u2014") << false;
        QTest::newRow("start today, today done") << true << "2025-03-20" << 1 << "1/1" << false;
        QTest::newRow("three of three")
            << true << "2025-03-18" << 3 << QString::fromUtf8("3/3 \U0001F525") << true;
        QTest::newRow("three of five") << true << "2025-03-16" << 3 << "3/5" << false;
    }
    void tileTexts() {
        QFETCH(bool, loaded);
        QFETCH(QString, start);
        QFETCH(int, completed);
        QFETCH(QString, shown);
        QFETCH(bool, alive);
        std::set<QString> dates;
        for (int i = 0; i < completed; ++i)
            dates.insert(QDate(2025, 3, 20).addDays(-i).toString(Qt::ISODate));
        const StreakData streak = streakOf(start, dates);
        HeroCard hero;
        hero.setSummary(summarizeDay({}, loaded ? &streak : nullptr, clock.now()), "");
        StreakTile* tile = hero.streakTile();
        QCOMPARE(tile->displayText(), shown);
        QCOMPARE(tile->isAlive(), alive);
        QCOMPARE(tile->accessibleDescription(), shown);
        // Without a streak a press does nothing; with one it asks for the calendar.
        QSignalSpy requested(tile, &StreakTile::calendarRequested);
        tile->click();
        QCOMPARE(requested.count(), loaded ? 1 : 0);
        QCOMPARE(tile->isEnabled(), loaded);
    }

    // Under the pointer the tile's outline turns amber and the tile rises by a pixel; without a
    // streak nothing lights.
    void tileLightsAndRisesUnderThePointer() {
        const StreakData streak = streakOf("2025-03-19", {"2025-03-19"});
        HeroCard hero;
        hero.resize(900, 220);
        hero.setSummary(summarizeDay({}, &streak, clock.now()), "");
        hero.show();
        QVERIFY(QTest::qWaitForWindowExposed(&hero));
        StreakTile* tile = hero.streakTile();
        const QRect body = tile->rect().adjusted(4, 4, -4, -4);
        const auto topEdge = [&](int dy) {
            return tile->grab().toImage().pixelColor(body.center().x() - 20, body.top() + dy);
        };
        QVERIFY(!amberish(topEdge(0)));
        QEnterEvent enter(QPointF(20, 20), tile->mapToGlobal(QPointF(20, 20)),
                          tile->mapToGlobal(QPointF(20, 20)));
        QCoreApplication::sendEvent(tile, &enter);
        QTRY_COMPARE(tile->hoverProgress(), 1.0);
        QVERIFY2(amberish(topEdge(-1)), qPrintable(topEdge(-1).name())); // risen by one
        QCOMPARE(tile->cursor().shape(), Qt::PointingHandCursor);

        hero.setSummary(summarizeDay({}, nullptr, clock.now()), "");
        QVERIFY(!amberish(topEdge(-1)));
        QVERIFY(!amberish(topEdge(0)));
        QCOMPARE(tile->cursor().shape(), Qt::ArrowCursor);
    }

    // A press on the tile of the shown window opens the calendar over the deep barrier.
    void tileOpensTheCalendar() {
        StateFixture f;
        f.server.setFor("GET /api/streak", Reply{200, R"({"startDate":"2025-03-08",
                                      "completedDates":["2025-03-08","2025-03-09"]})"});
        f.signedInWith({});
        RootShell shell(*f.app, std::make_unique<NoLaunch>());
        shell.resize(1120, 820);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        testing::await(f.app->streak().holder().future());
        StreakTile* tile = shell.home()->hero()->streakTile();
        QTRY_VERIFY(tile->hasStreak());
        QCOMPARE(tile->displayText(), QStringLiteral("2/3"));
        click(tile);
        auto* view = shell.findChild<StreakCalendarView*>();
        QVERIFY(view);
        auto* card = qobject_cast<ModalCard*>(OverlayHost::of(&shell)->layers().last().content());
        QVERIFY(card);
        QCOMPARE(card->title(), I18n::t("streakModal.title"));
        QCOMPARE(view->figures(), (QStringList{"2", "2", "2"}));
        click(card->closeButton());
        QTRY_VERIFY(!shell.findChild<StreakCalendarView*>());
    }

    // Opened in March with the calendar starting in January: back twice, then no more; the
    // current month never has a way forward.
    void navigationIsBounded() {
        StreakCalendarView view(streakOf("2025-02-02", {}, QStringLiteral("2025-01-15")), clock);
        view.show();
        QCOMPARE(view.monthTitle(), QStringLiteral("March 2025"));
        QVERIFY(view.previousButton()->isVisible());
        QVERIFY(!view.nextButton()->isVisible());
        click(view.previousButton());
        QCOMPARE(view.monthTitle(), QStringLiteral("February 2025"));
        QVERIFY(view.nextButton()->isVisible());
        click(view.previousButton());
        QCOMPARE(view.monthTitle(), QStringLiteral("January 2025"));
        QVERIFY(!view.previousButton()->isVisible());
        // The arrows are 32 × 32, and the hidden one keeps its room so the title stays centred.
        QCOMPARE(view.nextButton()->size(), QSize(32, 32));
        QLabel* title = nullptr;
        for (QLabel* label : view.findChildren<QLabel*>()) {
            if (label->text() == QStringLiteral("January 2025"))
                title = label;
        }
        QVERIFY(title);
        QCoreApplication::sendPostedEvents(); // the layout follows the hidden arrow
        QVERIFY2(qAbs(title->geometry().center().x() - view.rect().center().x()) <= 1,
                 qPrintable(QString::number(title->geometry().center().x())));
        click(view.nextButton());
        click(view.nextButton());
        QVERIFY(!view.nextButton()->isVisible());

        StreakCalendarView fresh(streakOf("2025-03-02", {}), clock);
        fresh.show();
        QVERIFY(!fresh.previousButton()->isVisible());
        QVERIFY(!fresh.nextButton()->isVisible());
    }

    // The looks of a fixture month, as drawn: completed green, a break amber, today outlined in
    // blue, days before the account and in the future muted. Figures: 6 days, current 1
    // (today is still open), best 3.
    void dayLooksAreDrawn() {
        const std::set<QString> done{"2025-03-02", "2025-03-05", "2025-03-06",
                                     "2025-03-07", "2025-03-09", "2025-03-19"};
        StreakCalendarView view(streakOf("2025-03-01", done, QStringLiteral("2025-03-04")), clock);
        view.resize(view.sizeHint());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.figures(), (QStringList{"6", "1", "3"}));
        StreakMonthGrid* grid = view.grid();
        // March 2025 starts on a Saturday: six empty cells, the 1st in the last column.
        QCOMPARE(grid->cellRect(1).left(), grid->cellRect(8).left());
        QCOMPARE(grid->cellRect(2).left(), grid->cellRect(9).left());
        QVERIFY(grid->cellRect(2).left() < grid->cellRect(1).left());
        QVERIFY(grid->cellRect(2).top() > grid->cellRect(1).top());
        const QColor completed = cellColour(grid, 5);
        QVERIFY2(completed.green() > 2 * completed.red() && completed.green() > 100,
                 qPrintable(completed.name()));
        QVERIFY(edgeHas(grid, 8, amberish));  // a break
        QVERIFY(edgeHas(grid, 18, amberish)); // before yesterday's completed day: a break too
        QVERIFY(!edgeHas(grid, 19, amberish));
        QVERIFY(!edgeHas(grid, 25, amberish));
        QVERIFY(edgeHas(grid, 20, blueish)); // today's dashed outline
        QVERIFY(!edgeHas(grid, 21, blueish));
        // Muted days have no fill: before the account (the 3rd, between completed days) and
        // the future; a break (the 8th) has its faint one. The grid is drawn over a backdrop no
        // look uses, so that any fill shows.
        QPalette backdrop = grid->palette();
        backdrop.setColor(QPalette::Window, Qt::magenta);
        grid->setPalette(backdrop);
        const QImage image = grid->grab().toImage();
        const auto inside = [&](int day) {
            const QRect cell = grid->cellRect(day);
            return image.pixelColor(cell.left() + 6, cell.center().y());
        };
        for (int day : {3, 25})
            QVERIFY2(nearColour(inside(day), Qt::magenta, 1), qPrintable(inside(day).name()));
        QVERIFY2(!nearColour(inside(8), Qt::magenta, 8), qPrintable(inside(8).name()));
    }

    // The month and the weekday header, Sunday first and upper-cased, in the date locale of
    // the interface language: Chinese as written in mainland China, Portuguese as in Brazil.
    void weekdayHeaderFollowsTheLanguage_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QStringList>("weekdays");
        QTest::newRow("en") << "en"
                            << "March 2025"
                            << QStringList{"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
        QTest::newRow("zh") << "zh" << QString::fromUtf8("2025年3月")
                            << QString::fromUtf8("周日 周一 周二 周三 周四 周五 周六").split(' ');
        QTest::newRow("pt") << "pt" << QString::fromUtf8("março de 2025")
                            << QString::fromUtf8("DOM. SEG. TER. QUA. QUI. SEX. SÁB.").split(' ');
        QTest::newRow("ja") << "ja" << QString::fromUtf8("2025年3月")
                            << QString::fromUtf8("日 月 火 水 木 金 土").split(' ');
    }
    void weekdayHeaderFollowsTheLanguage() {
        QFETCH(QString, language);
        QFETCH(QString, month);
        QFETCH(QStringList, weekdays);
        I18n::load(language);
        StreakCalendarView view(streakOf("2025-03-01", {}), clock);
        view.resize(view.sizeHint());
        QStringList texts;
        for (const DrawnText& t : drawnTexts(&view))
            texts.append(t.text);
        QVERIFY2(texts.contains(month), qPrintable(texts.join(" | ")));
        // The header is what the grid draws above its first row of days, left to right.
        StreakMonthGrid* grid = view.grid();
        QList<DrawnText> header;
        for (const DrawnText& t : drawnTexts(grid)) {
            if (t.at.y() < grid->cellRect(1).top())
                header.append(t);
        }
        std::sort(header.begin(), header.end(),
                  [](const DrawnText& a, const DrawnText& b) { return a.at.x() < b.at.x(); });
        QStringList shown;
        for (const DrawnText& t : header)
            shown.append(t.text);
        QCOMPARE(shown, weekdays);
    }
};

QTEST_MAIN(StreakCalendarTest)
#include "tst_streak_calendar.moc"
