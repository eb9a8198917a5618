#include "home/hero_card.h"
#include "home/home_screen.h"
#include "home/lang_pill.h"
#include "i18n/i18n.h"
#include "shell/root_shell.h"
#include "shell/shell_menu.h"

#include "state_fixture.h"
#include "theme/app_theme.h"
#include <QLabel>

#include <QApplication>
#include <QCloseEvent>
#include <QSignalSpy>
#include <QTest>

using namespace plodwise;
using Reply = FakeHttpServer::Reply;

namespace {

// Does nothing on this machine: the shell's autostart rules are tested on their own.
struct NoLaunch final : LaunchAtLogin {
    bool enable() override { return true; }
    bool disable() override { return true; }
    bool isEnabled() const override { return false; }
};

// Monday 2025-03-10, 09:00 in the fixture: a list with something in every section.
QJsonArray everySection() {
    QJsonArray tasks;
    auto once = [&](qint64 id, const char* text, const char* due, int checked = 0, int target = 1) {
        QJsonObject t{{"id", id},
                      {"text", text},
                      {"type", "once"},
                      {"dueDate", due},
                      {"checkedCount", checked},
                      {"targetCount", target}};
        if (checked >= target)
            t.insert("completedDate", due);
        tasks.append(t);
    };
    once(1, "Renew the library books", "2025-03-08");
    once(2, "Stretch for ten minutes", "2025-03-10", 1, 3);
    once(3, "Reply to Sam about Saturday", "2025-03-10");
    once(4, "Water the plants", "2025-03-10", 1, 1);
    once(5, "Book the dentist", "2025-03-11");
    once(6, "Pay the electricity bill", "2025-03-14");
    tasks.append(QJsonObject{{"id", 7},
                             {"text", "Read 20 pages"},
                             {"type", "repeat"},
                             {"repeat", QJsonObject{{"kind", "daily"}}},
                             {"checkedCount", 0},
                             {"targetCount", 1}});
    return tasks;
}

} // namespace

class HomeScreenTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { applyDarkTheme(*qApp); }

    void languagePillSwitchesTheLanguage() {
        StateFixture f;
        f.signedInWith({});
        LocalStore::configure({{f.dir.filePath("prefs.json"), QString()}, f.secrets});
        RootShell shell(*f.app, std::make_unique<NoLaunch>());
        shell.resize(1120, 820);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        auto* pill = shell.findChild<LangPill*>();
        QVERIFY(pill);
        QTest::mouseClick(pill, Qt::LeftButton);
        QVERIFY(pill->isOpen());
        QWidget* japanese = nullptr;
        for (QWidget* w : shell.findChildren<QWidget*>()) {
            if (w->accessibleName() == QStringLiteral("日本語") && w->isVisible())
                japanese = w;
        }
        QVERIFY(japanese);
        QTest::mouseClick(japanese, Qt::LeftButton);
        QCOMPARE(f.app->locale().code(), QStringLiteral("ja"));
        QCOMPARE(LocalStore::open().locale(), QStringLiteral("ja"));
        QVERIFY(!pill->isOpen());
        f.app->locale().set("en");
    }

    // The About box and the shell menu over the window, for people to look at.
    void aboutAndMenuScreenshot() {
        StateFixture f;
        f.signedInWith({});
        RootShell shell(*f.app, std::make_unique<NoLaunch>());
        shell.resize(1120, 820);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        const LayerHandle menu = openShellMenu(
            &shell, QRect(shell.mapToGlobal(QPoint(0, 0)), QSize(42, 34)), true, [] {}, [] {},
            [] {});
        QVERIFY(menu.isOpen());
        QVERIFY(shell.grab().save("shell_menu.png"));
        menu.close();
        const LayerHandle about = openAboutBox(&shell, "", QUrl("http://127.0.0.1:8787/"));
        bool dash = false;
        for (const QLabel* label : about.content()->findChildren<QLabel*>())
            dash = dash || label->text() == QString::fromUtf8("Version \u2014");
        QVERIFY(dash); // no version read yet
        QTest::qWait(50);
        QVERIFY(shell.grab().save("about.png"));
        about.close();
    }

    void screenshots_data() {
        QTest::addColumn<QString>("code");
        QTest::newRow("en") << "en";
        QTest::newRow("ja") << "ja";
    }
    // Renders the window to PNG files in the build folder, for people to look at.
    void screenshots() {
        QFETCH(QString, code);
        I18n::load(code);
        StateFixture f;
        f.server.setFor(
            "GET /api/streak",
            Reply{
                200,
                R"({"startDate":"2025-03-07","completedDates":["2025-03-07","2025-03-08","2025-03-09"]})"});
        f.signedInWith(everySection());
        RootShell shell(*f.app, std::make_unique<NoLaunch>());
        shell.resize(1120, 820);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        testing::await(f.app->streak().holder().future());
        QCOMPARE(shell.home()->shownView(), QStringLiteral("content"));
        QCOMPARE(shell.home()->hero()->summary().overdue, 1);
        QTest::qWait(50);
        const QString file = QStringLiteral("home_%1.png").arg(code);
        QVERIFY(shell.grab().save(file));
        qInfo("wrote %s", qPrintable(QDir::current().absoluteFilePath(file)));
        I18n::load("en");
    }
};

QTEST_MAIN(HomeScreenTest)
#include "tst_home_screen.moc"
