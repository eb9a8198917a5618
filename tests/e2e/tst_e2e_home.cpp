// The home screen over the application state against the real plodwise-server.
#include "home/home_screen.h"
#include "server_process.h"
#include "state_fixture.h"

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
        const GuestStore store;
        const StatePtr app = stateAt(server.baseUrl());
        {
            HomeScreen home(*app);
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
            QVERIFY(testing::await(app->session().future())->user.isGuest);
        }
    }
};

QTEST_MAIN(EndToEndHomeTest)
#include "tst_e2e_home.moc"
