// The home screen over the application state against the real plodwise-server.
#include "api_fixture.h"
#include "home/home_screen.h"
#include "server_process.h"
#include "state/app_state.h"

#include <QPushButton>
#include <QTest>

using namespace plodwise;

class EndToEndHomeTest : public QObject {
    Q_OBJECT

private slots:
    // Started while the server is down: "Couldn't load tasks" until the server is back and the
    // user presses Retry, then the list.
    void retryAfterTheServerIsBackShowsTheList() {
        ServerProcess server;
        QTemporaryDir dir;
        LocalStore::configure({{dir.filePath("preferences.json"), dir.filePath("Plodwise")},
                               std::make_shared<FakeSecretStore>()});
        LocalStore::open().setGuestChosen(true);
        AppState::Config config;
        config.settings = ApiFixture::settingsFor(server.baseUrl());
        AppState app(config);
        {
            HomeScreen home(app);
            home.resize(900, 700);
            home.show();
            QVERIFY(QTest::qWaitForWindowExposed(&home));
            QVERIFY(QTest::qWaitFor([&] { return home.shownView() == "error"; }, 10000));

            QVERIFY(server.start());
            QPushButton* retry = nullptr;
            for (QPushButton* button : home.findChildren<QPushButton*>()) {
                if (button->text() == QStringLiteral("Retry"))
                    retry = button;
            }
            QVERIFY(retry);
            QTest::mouseClick(retry, Qt::LeftButton);
            QVERIFY(QTest::qWaitFor([&] { return home.shownView() == "content"; }, 10000));
            QVERIFY(testing::await(app.session().future())->user.isGuest);
        }
        testing::await(app.whenIdle());
    }
};

QTEST_MAIN(EndToEndHomeTest)
#include "tst_e2e_home.moc"
