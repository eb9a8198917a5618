/*
 * Checks I18n's shared static table: keys fall back to themselves, placeholders are filled by
 * name, unsupported languages load English, each language has its date locale, the first language
 * is chosen from a stored choice and a system locale, and the picker has labels. QTest runs these
 * slots in the order they are declared, and they all share the loaded table. So the first slot
 * sees nothing loaded, and every later slot calls load itself before it reads. The key list named
 * by TRANSLATION_KEYS holds one key per line, followed by that key's placeholder names, and every
 * supported language is checked against it.
 */
#include "i18n/i18n.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace plodwise;

namespace {

// The placeholder names of a text, in order of first appearance.
QStringList placeholders(const QString& text) {
    // Captures the text between one brace pair that holds no other brace. In "{a{b}}" only "b" is
    // captured, because the match at the first brace meets "{" where it needs "}".
    static const QRegularExpression braces(R"(\{([^{}]*)\})");
    QStringList names;
    // globalMatch yields matches that do not overlap, from left to right.
    for (auto it = braces.globalMatch(text); it.hasNext();) {
        const QString name = it.next().captured(1);
        // A placeholder used twice in one text is listed once.
        if (!names.contains(name))
            names.append(name);
    }
    // Sorting makes the list independent of where a language puts its placeholders, so it can be
    // compared with the sorted names from the key list.
    names.sort();
    return names;
}

} // namespace

class I18nTest : public QObject {
    Q_OBJECT

private slots:
    // Must run first: nothing is loaded yet.
    void withoutTableKeysShowThemselves() {
        // With no table loaded, t returns the key unchanged and code reports "en".
        QCOMPARE(I18n::t("auth.titleSignIn"), QStringLiteral("auth.titleSignIn"));
        QCOMPARE(I18n::code(), QStringLiteral("en"));
    }

    void everyLanguageHasEveryKeyWithItsPlaceholders_data() {
        QTest::addColumn<QString>("code");
        // Each supported code becomes a row named after the code.
        for (const QString& code : I18n::supportedCodes())
            QTest::newRow(qPrintable(code)) << code;
    }
    void everyLanguageHasEveryKeyWithItsPlaceholders() {
        QFETCH(QString, code);
        QFile list(TRANSLATION_KEYS);
        QVERIFY(list.open(QIODevice::ReadOnly | QIODevice::Text));
        I18n::load(code);
        QCOMPARE(I18n::code(), code);
        int keys = 0;
        while (!list.atEnd()) {
            // simplified drops the newline and collapses spaces. A line such as
            // "hero.progressCount done total" gives the key and the names [done, total], which are
            // then sorted like the result of placeholders.
            QStringList parts = QString::fromUtf8(list.readLine()).simplified().split(' ');
            const QString key = parts.takeFirst();
            parts.sort();
            const QString text = I18n::t(key);
            // t returns the key itself when the key is absent, so a text equal to its key means
            // the key is missing.
            QVERIFY2(text != key && !text.isEmpty(), qPrintable(code + ": missing " + key));
            QVERIFY2(placeholders(text) == parts,
                     qPrintable(code + ": placeholders of " + key + ": " + text));
            ++keys;
        }
        // Pins the key list at 215 lines, so adding or removing a key also means changing this
        // number.
        QCOMPARE(keys, 215);
    }

    void englishMotivationsMatchTheirMessages() {
        I18n::load("en");
        QCOMPARE(I18n::t("motivation.letsGo"),
                 QString::fromUtf8("Let's go \u2014 pick one and start"));
        QCOMPARE(I18n::t("motivation.buildingMomentum"),
                 QString::fromUtf8("Building momentum\u2026"));
    }

    void placeholdersAreFilledByName() {
        I18n::load("en");
        const QString raw = I18n::t("hero.progressCount");
        QVERIFY(raw.contains("{done}") && raw.contains("{total}"));
        // Integer values are written into the text in place of their placeholders.
        const QString both = I18n::t("hero.progressCount", {{"done", 2}, {"total", 5}});
        QVERIFY(both.contains('2') && both.contains('5') && !both.contains('{'));
        // A placeholder without a value stays as written.
        const QString partial = I18n::t("hero.progressCount", {{"done", 2}});
        QVERIFY(partial.contains("{total}") && !partial.contains("{done}"));
        // An empty map gives back the raw text.
        QCOMPARE(I18n::t("hero.progressCount", {}), raw);
        // A value that looks like a placeholder is not filled again.
        const QString nested = I18n::t("hero.progressCount", {{"done", "{total}"}, {"total", 5}});
        QVERIFY(nested.contains("{total}"));
    }

    void keysThatAreNotTextsShowThemselves_data() {
        QTest::addColumn<QString>("key");
        // None of these keys names a text: a group, a nested group, an absent key, a path that
        // goes on past a text, and the empty key. For each one, t returns the key unchanged.
        QTest::newRow("group") << "auth";
        QTest::newRow("nested group") << "task.due";
        QTest::newRow("unknown") << "auth.noSuchKey";
        QTest::newRow("too deep") << "auth.titleSignIn.more";
        QTest::newRow("empty") << "";
    }
    void keysThatAreNotTextsShowThemselves() {
        QFETCH(QString, key);
        I18n::load("en");
        QCOMPARE(I18n::t(key), key);
    }

    void unsupportedCodeLoadsEnglish() {
        // "ja" is supported, as the resolveInitial rows show. Loading the unsupported "fr"
        // afterwards switches to English rather than keeping Japanese.
        I18n::load("ja");
        I18n::load("fr");
        QCOMPARE(I18n::code(), QStringLiteral("en"));
    }

    void dateLocaleFollowsLanguage_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("intl");
        QTest::addColumn<QLocale>("locale");
        // intlLocale adds a region only for zh and pt; en and ko stay plain.
        QTest::newRow("en") << "en"
                            << "en" << QLocale(QLocale::English);
        QTest::newRow("zh") << "zh"
                            << "zh_CN" << QLocale(QLocale::Chinese, QLocale::China);
        QTest::newRow("pt") << "pt"
                            << "pt_BR" << QLocale(QLocale::Portuguese, QLocale::Brazil);
        QTest::newRow("ko") << "ko"
                            << "ko" << QLocale(QLocale::Korean);
    }
    void dateLocaleFollowsLanguage() {
        QFETCH(QString, code);
        QFETCH(QString, intl);
        QFETCH(QLocale, locale);
        I18n::load(code);
        QCOMPARE(I18n::intlLocale(), intl);
        QCOMPARE(I18n::locale(), locale);
    }

    void resolveInitial_data() {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<QLocale>("system");
        QTest::addColumn<QString>("code");
        const auto none = std::optional<QString>();
        // The stored code wins when it is supported. An unsupported stored code falls back to the
        // system language. The system region is ignored, so pt_PT gives pt and zh_TW gives zh. An
        // unsupported system language gives en.
        QTest::newRow("stored wins")
            << std::optional<QString>("ko") << QLocale(QLocale::Japanese) << "ko";
        QTest::newRow("unsupported stored")
            << std::optional<QString>("fr") << QLocale(QLocale::Japanese) << "ja";
        QTest::newRow("system pt_PT")
            << none << QLocale(QLocale::Portuguese, QLocale::Portugal) << "pt";
        QTest::newRow("system zh_TW") << none << QLocale(QLocale::Chinese, QLocale::Taiwan) << "zh";
        QTest::newRow("system German") << none << QLocale(QLocale::German) << "en";
        // Stored codes are matched with their case, so "ES" is not taken as Spanish and the German
        // system then gives en.
        QTest::newRow("stored upper case")
            << std::optional<QString>("ES") << QLocale(QLocale::German) << "en";
    }
    void resolveInitial() {
        QFETCH(std::optional<QString>, stored);
        QFETCH(QLocale, system);
        QFETCH(QString, code);
        QCOMPARE(I18n::resolveInitial(stored, system), code);
    }

    void failedLoadKeepsPreviousTable() {
        I18n::load("es");
        const QString spanish = I18n::t("hero.title");
        QTemporaryDir dir;
        const QString broken = dir.filePath("broken.json");
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Writes JSON that stops partway, so parsing it fails.
        f.write("{\"hero\": ");
        f.close();
        // Both a file that does not parse and a missing file make loadFile return false, and both
        // leave the current code and table as they were.
        QVERIFY(!I18n::loadFile("ja", broken));
        QVERIFY(!I18n::loadFile("ja", dir.filePath("missing.json")));
        QCOMPARE(I18n::code(), QStringLiteral("es"));
        QCOMPARE(I18n::t("hero.title"), spanish);
    }

    void labelsOfThePicker() {
        QCOMPARE(I18n::shortLabel("zh"), QStringLiteral("中"));
        QCOMPARE(I18n::nativeName("pt"), QStringLiteral("Português"));
        // For an unknown code, shortLabel upper-cases the code and nativeName returns it
        // unchanged.
        QCOMPARE(I18n::shortLabel("xx"), QStringLiteral("XX"));
        QCOMPARE(I18n::nativeName("xx"), QStringLiteral("xx"));
    }
};

QTEST_GUILESS_MAIN(I18nTest)
#include "tst_i18n.moc"
