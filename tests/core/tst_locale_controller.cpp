/*
 * Tests that LocaleController switches the language only for a supported new code. Such a code
 * loads the translation table, stores the code in the local preferences and emits changed once.
 * The current code or an unsupported one leaves everything as it was. Each test starts from a
 * prefs file in a temporary directory with English loaded.
 */
#include "fake_secret_store.h"
#include "i18n/i18n.h"
#include "state/locale_controller.h"
#include "storage/local_store.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace plodwise;

class LocaleControllerTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void init() {
        // Deleting the file before configuring gives each test no stored locale, which the no-op
        // test checks.
        QFile::remove(m_dir.filePath("prefs.json"));
        LocalStore::configure(
            {{m_dir.filePath("prefs.json"), QString()}, std::make_shared<FakeSecretStore>()});
        I18n::load("en");
    }

    void choosingALanguageLoadsStoresAndPublishes() {
        LocaleController locale;
        QSignalSpy changed(&locale, &LocaleController::changed);
        // When the value changes, the new table is already there.
        QString textSeen;
        connect(&locale, &LocaleController::changed, [&] { textSeen = I18n::t("hero.title"); });
        locale.set("ja");
        QCOMPARE(locale.code(), QStringLiteral("ja"));
        QCOMPARE(I18n::code(), QStringLiteral("ja"));
        QCOMPARE(LocalStore::open().locale(), QStringLiteral("ja"));
        QCOMPARE(changed.count(), 1);
        // The slot read the title while changed was being emitted. Matching the final text, and
        // not being the bare key, shows the Japanese table was loaded before the signal.
        QCOMPARE(textSeen, I18n::t("hero.title"));
        QVERIFY(textSeen != QStringLiteral("hero.title"));
    }

    void currentOrUnsupportedCodeDoesNothing_data() {
        QTest::addColumn<QString>("code");
        QTest::newRow("current") << "en";
        QTest::newRow("unsupported") << "fr";
    }
    void currentOrUnsupportedCodeDoesNothing() {
        QFETCH(QString, code);
        LocaleController locale;
        QSignalSpy changed(&locale, &LocaleController::changed);
        locale.set(code);
        QCOMPARE(changed.count(), 0);
        QVERIFY(!LocalStore::open().locale());
        QCOMPARE(locale.code(), QStringLiteral("en"));
    }
};

QTEST_GUILESS_MAIN(LocaleControllerTest)
#include "tst_locale_controller.moc"
