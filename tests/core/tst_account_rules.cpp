/*
 * Checks the pure account and device rules in isolation. Form checks return an optional
 * translation key, with nullopt meaning the form may be sent, and the rows name the first rule
 * that fails so the order of the checks is pinned down. Functions that build display text are
 * compared with English strings, which initTestCase loads. Device lines and relative times use a
 * ManualClock fixed at 2025-03-10 12:00 in Europe/Berlin, so every age is exact.
 */
#include "i18n/i18n.h"
#include "logic/account_rules.h"
#include "logic/device_lines.h"

#include <QTest>
#include <QTimeZone>

using namespace plodwise;

namespace {

// none and key build the expected results: nullopt for "no error", or the key the form check must
// return.
std::optional<QString> none() {
    return std::nullopt;
}
std::optional<QString> key(const char* k) {
    return QString::fromLatin1(k);
}

// Sets only the id, the current-device flag and the last sign-in time; every other field keeps its
// default.
DeviceItem device(const char* id, bool current, std::optional<qint64> lastLoginAt) {
    DeviceItem d;
    d.id = QString::fromLatin1(id);
    d.isCurrent = current;
    d.lastLoginAt = lastLoginAt;
    return d;
}

} // namespace

// Lets the optional key and AuthMode travel through QTest data columns.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(plodwise::AuthMode)

class AccountRulesTest : public QObject {
    Q_OBJECT

private slots:
    // English is loaded once, so retryDuration, sendCodeLabel and the device lines give the
    // English texts the rows expect.
    void initTestCase() { I18n::load(QStringLiteral("en")); }

    // A valid address needs a dot after the @ with text after that dot. Surrounding spaces are not
    // trimmed, so a leading space fails.
    void emailPattern_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("valid");
        QTest::newRow("shortest") << "a@b.co" << true;
        QTest::newRow("subdomains") << "first.last@mail.example.org" << true;
        QTest::newRow("no dot after @") << "a@bco" << false;
        QTest::newRow("dot only before @") << "a.b@co" << false;
        QTest::newRow("space inside") << "a b@c.de" << false;
        QTest::newRow("two @") << "a@b@c.de" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("untrimmed") << " a@b.co" << false;
        QTest::newRow("nothing after dot") << "a@b." << false;
    }
    void emailPattern() {
        QFETCH(QString, email);
        QFETCH(bool, valid);
        QCOMPARE(isEmailValid(email), valid);
    }

    // Length is checked first: 7 characters fail even when they are only spaces. Only ASCII
    // letters and digits count toward their rules, so seven accented letters plus a digit lack a
    // letter and an Arabic-Indic digit is not a digit.
    void passwordRulesInOrder_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<std::optional<QString>>("error");
        QTest::newRow("7 mixed") << "abc1234" << key("auth.errorPasswordTooShort");
        QTest::newRow("7 spaces") << "       " << key("auth.errorPasswordTooShort");
        QTest::newRow("8 letters") << "abcdefgh" << key("auth.errorPasswordNeedDigit");
        QTest::newRow("8 digits") << "12345678" << key("auth.errorPasswordNeedLetter");
        QTest::newRow("non-ASCII letters") << "ééééééé1" << key("auth.errorPasswordNeedLetter");
        QTest::newRow("non-ASCII digits") << "abcdefg٣" << key("auth.errorPasswordNeedDigit");
        QTest::newRow("mixed") << "abcdefg1" << none();
        // Four emoji are eight UTF-16 code units.
        QTest::newRow("counted in UTF-16") << "😀😀😀a1" << none();
        QTest::newRow("spaces count") << "  abc1  " << none();
    }
    void passwordRulesInOrder() {
        QFETCH(QString, password);
        QFETCH(std::optional<QString>, error);
        QCOMPARE(complexityError(password), error);
    }

    // Tags are removed, runs of whitespace become one space, and the ends are trimmed. Text
    // between a lone < and > goes too: "a < b > c" becomes "a c".
    void stripHtml_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("wrapped address") << "<strong>a@b.co</strong> is already registered."
                                         << "a@b.co is already registered.";
        QTest::newRow("runs of spaces") << "x  <b> y </b>\n\tz "
                                        << "x y z";
        QTest::newRow("no tags") << "plain"
                                 << "plain";
        QTest::newRow("lone brackets stay") << "a < b > c"
                                            << "a c";
        QTest::newRow("empty") << ""
                               << "";
    }
    void stripHtml() {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(plodwise::stripHtml(in), out);
    }

    // Below 60 s the text is "in a moment". Minutes round up, so 61 s gives 2 min and 3599 s gives
    // 60 min. From 3600 s hours round up, so 3601 s gives 2 h.
    void retryDurationRoundsUp_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("negative") << qint64(-5) << "in a moment";
        QTest::newRow("0") << qint64(0) << "in a moment";
        QTest::newRow("59") << qint64(59) << "in a moment";
        QTest::newRow("60") << qint64(60) << "in 1 min";
        QTest::newRow("61") << qint64(61) << "in 2 min";
        QTest::newRow("3599") << qint64(3599) << "in 60 min";
        QTest::newRow("3600") << qint64(3600) << "in 1 h";
        QTest::newRow("3601") << qint64(3601) << "in 2 h";
    }
    void retryDurationRoundsUp() {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(retryDuration(seconds), text);
    }

    // Milliseconds to the end, rounded up to seconds: 40000 ms gives 40, 39999 ms gives 40, 1 ms
    // gives 1. At or past the end the result is at most 0, and an end of 0 is already past.
    void cooldownLeftRoundsUp() {
        QCOMPARE(cooldownSecondsLeft(100'000, 60'000), 40);
        QCOMPARE(cooldownSecondsLeft(100'000, 99'999), 1);
        QCOMPARE(cooldownSecondsLeft(100'000, 60'001), 40);
        QVERIFY(cooldownSecondsLeft(100'000, 100'000) <= 0);
        QVERIFY(cooldownSecondsLeft(100'000, 100'500) <= 0);
        QVERIFY(cooldownSecondsLeft(0, 1'700'000'000'000) <= 0); // an unparsable end
    }

    // A true first argument gives "Sending…" whatever else is passed. Otherwise a positive second
    // argument gives the countdown even when the third is false, and with no countdown the third
    // argument chooses between "Resend code" and "Send code".
    void sendCodeLabels() {
        QCOMPARE(sendCodeLabel(true, 30, true), QStringLiteral("Sending…"));
        QCOMPARE(sendCodeLabel(false, 0, false), QStringLiteral("Send code"));
        QCOMPARE(sendCodeLabel(false, -1, true), QStringLiteral("Resend code"));
        QCOMPARE(sendCodeLabel(false, 120, false), QStringLiteral("Resend in 120s"));
    }

    // The email is checked first in both modes. Sign-in rejects only an empty password, so "x" is
    // sent and the server judges it. Registration applies the full password rules and then
    // requires a code of exactly six ASCII digits, which rejects full-width digits.
    void signInChecksInOrder_data() {
        QTest::addColumn<AuthMode>("mode");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("code");
        QTest::addColumn<std::optional<QString>>("error");
        const AuthMode in = AuthMode::login;
        const AuthMode reg = AuthMode::registration;
        QTest::newRow("empty email") << in << ""
                                     << ""
                                     << "" << key("auth.emailInvalidForCode");
        // Both the email and the password are bad; the email error wins.
        QTest::newRow("bad email before password") << reg << "a@b"
                                                   << "x"
                                                   << "" << key("auth.emailInvalidForCode");
        QTest::newRow("sign-in empty password") << in << "a@b.co"
                                                << ""
                                                << "" << key("auth.errorPasswordTooShort");
        QTest::newRow("sign-in short password is sent") << in << "a@b.co"
                                                        << "x"
                                                        << "" << none();
        QTest::newRow("register 7 chars") << reg << "a@b.co"
                                          << "abc1234"
                                          << "" << key("auth.errorPasswordTooShort");
        // The code "12" is also wrong, but the password error comes first.
        QTest::newRow("register letters only") << reg << "a@b.co"
                                               << "abcdefgh"
                                               << "12" << key("auth.errorPasswordNeedDigit");
        QTest::newRow("register digits only") << reg << "a@b.co"
                                              << "12345678"
                                              << "" << key("auth.errorPasswordNeedLetter");
        QTest::newRow("register no code") << reg << "a@b.co"
                                          << "abcdefg1"
                                          << "" << key("auth.codeRequiredForRegister");
        QTest::newRow("register five digits") << reg << "a@b.co"
                                              << "abcdefg1"
                                              << "12345" << key("auth.codeMustBe6Digits");
        QTest::newRow("register letter in code") << reg << "a@b.co"
                                                 << "abcdefg1"
                                                 << "12345a" << key("auth.codeMustBe6Digits");
        QTest::newRow("register full-width digits")
            << reg << "a@b.co"
            << "abcdefg1"
            << "１２３４５６" << key("auth.codeMustBe6Digits");
        QTest::newRow("register ok") << reg << "a@b.co"
                                     << "abcdefg1"
                                     << "123456" << none();
    }
    void signInChecksInOrder() {
        QFETCH(AuthMode, mode);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, code);
        QFETCH(std::optional<QString>, error);
        QCOMPARE(signInFormError(mode, email, password, code), error);
    }

    // An empty address and a malformed one get different keys.
    void codeRequestChecks() {
        QCOMPARE(codeRequestError(""), key("auth.emailRequiredForCode"));
        QCOMPARE(codeRequestError("a@b"), key("auth.emailInvalidForCode"));
        QCOMPARE(codeRequestError("a@b.co"), none());
    }

    // Order: email, a code at all, the code's six-digit form, the new password's rules, and only
    // then the confirmation. "abc" against "abd" therefore reports the short password, not the
    // mismatch.
    void resetChecksInOrder_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<std::optional<QString>>("error");
        QTest::newRow("email") << ""
                               << ""
                               << ""
                               << "" << key("auth.emailInvalidForCode");
        QTest::newRow("code empty before password") << "a@b.co"
                                                    << ""
                                                    << "x"
                                                    << "" << key("auth.codeRequiredForRegister");
        QTest::newRow("code form") << "a@b.co"
                                   << "1234567"
                                   << ""
                                   << "" << key("auth.codeMustBe6Digits");
        QTest::newRow("password before mismatch") << "a@b.co"
                                                  << "123456"
                                                  << "abc"
                                                  << "abd" << key("auth.errorPasswordTooShort");
        QTest::newRow("mismatch") << "a@b.co"
                                  << "123456"
                                  << "abcdefg1"
                                  << "abcdefg2" << key("passwordModal.errorMismatch");
        QTest::newRow("ok") << "a@b.co"
                            << "123456"
                            << "abcdefg1"
                            << "abcdefg1" << none();
    }
    void resetChecksInOrder() {
        QFETCH(QString, email);
        QFETCH(QString, code);
        QFETCH(QString, next);
        QFETCH(QString, confirm);
        QFETCH(std::optional<QString>, error);
        QCOMPARE(resetFormError(email, code, next, confirm), error);
    }

    // The new password is checked first, and a short one has its own passwordModal key. Then comes
    // the confirmation, then sameness with the current password. An empty current password is not
    // refused here. Without a password (false) the current field is ignored, so identical values
    // pass.
    void changeChecksInOrder_data() {
        QTest::addColumn<bool>("hasPassword");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<std::optional<QString>>("error");
        QTest::newRow("too short even when confirmation differs")
            << true << "old"
            << "abc1234"
            << "x" << key("passwordModal.errorTooShort");
        QTest::newRow("letter") << true << ""
                                << "12345678"
                                << "12345678" << key("auth.errorPasswordNeedLetter");
        QTest::newRow("mismatch") << true << "old"
                                  << "abcdefg1"
                                  << "abcdefg2" << key("passwordModal.errorMismatch");
        QTest::newRow("same as current") << true << "abcdefg1"
                                         << "abcdefg1"
                                         << "abcdefg1" << key("passwordModal.errorSameAsCurrent");
        QTest::newRow("empty current is the server's to judge") << true << ""
                                                                << "abcdefg1"
                                                                << "abcdefg1" << none();
        QTest::newRow("set: current ignored") << false << "abcdefg1"
                                              << "abcdefg1"
                                              << "abcdefg1" << none();
    }
    void changeChecksInOrder() {
        QFETCH(bool, hasPassword);
        QFETCH(QString, current);
        QFETCH(QString, next);
        QFETCH(QString, confirm);
        QFETCH(std::optional<QString>, error);
        QCOMPARE(changePasswordFormError(hasPassword, current, next, confirm), error);
    }

    // The phrases match regardless of letter case; any other message is not treated as "not
    // registered".
    void notRegisteredMessages() {
        QVERIFY(isNotRegisteredMessage("Email NOT Registered"));
        QVERIFY(isNotRegisteredMessage("There is No Account for this address"));
        QVERIFY(!isNotRegisteredMessage("Invalid email"));
    }

    // Splits text into runs with a bold flag, one run per stretch inside or outside <strong>
    // marks. Text without marks is a single plain run.
    void strongRunsSplitMarks() {
        QCOMPARE(
            strongRuns("As a guest <strong>your tasks</strong> stay. <strong>Sign</strong>"),
            (QList<TextRun>{
                {"As a guest ", false}, {"your tasks", true}, {" stay. ", false}, {"Sign", true}}));
        QCOMPARE(strongRuns("no marks"), (QList<TextRun>{{"no marks", false}}));
        // The shortest match, and never across a line break.
        QCOMPARE(strongRuns("<strong>a\nb</strong>"),
                 (QList<TextRun>{{"<strong>a\nb</strong>", false}}));
    }

    // Matching ignores case, and "mobile" also maps to phone. Any other value, including none,
    // gives computer.
    void deviceKinds() {
        QCOMPARE(deviceKind(QStringLiteral("Phone")), DeviceKind::phone);
        QCOMPARE(deviceKind(QStringLiteral("MOBILE")), DeviceKind::phone);
        QCOMPARE(deviceKind(QStringLiteral("tablet")), DeviceKind::tablet);
        QCOMPARE(deviceKind(QStringLiteral("desktop")), DeviceKind::computer);
        QCOMPARE(deviceKind(std::nullopt), DeviceKind::computer);
    }

    // The current device comes first even with the oldest time (10). The others follow newest
    // first, and a device with no sign-in time goes last.
    void currentFirstThenNewestAndUndatedLast() {
        const QList<DeviceItem> ordered =
            orderDevices({device("old", false, 1000), device("undated", false, std::nullopt),
                          device("me", true, 10), device("new", false, 5000)});
        QStringList ids;
        for (const DeviceItem& d : ordered)
            ids.append(d.id);
        QCOMPARE(ids, (QStringList{"me", "new", "old", "undated"}));
    }

    // A device with no names falls back to the "Unknown" wording and a dash. Signed in 120000 ms
    // before the clock gives "2m ago". The city is shown in place of the country, and without city
    // and time only the country remains.
    void deviceLines() {
        const ManualClock clock(QDate(2025, 3, 10), QTime(12, 0), QTimeZone("Europe/Berlin"));
        DeviceItem bare = device("1", false, std::nullopt);
        QCOMPARE(deviceMainLine(bare), QStringLiteral("Unknown browser on unknown system"));
        QCOMPARE(deviceSubLine(bare, clock), QStringLiteral("—"));
        DeviceItem placed = device("2", false, clock.nowMs() - 120'000);
        placed.browserName = QStringLiteral("Plodwise");
        placed.osName = QStringLiteral("Linux");
        placed.lastLoginCity = QStringLiteral("Lisbon");
        placed.lastLoginCountry = QStringLiteral("Portugal");
        QCOMPARE(deviceMainLine(placed), QStringLiteral("Plodwise on Linux"));
        QCOMPARE(deviceSubLine(placed, clock), QStringLiteral("Lisbon · Signed in 2m ago"));
        placed.lastLoginCity = QString();
        placed.lastLoginAt.reset();
        QCOMPARE(deviceSubLine(placed, clock), QStringLiteral("Portugal"));
    }

    // Ages under 60000 ms, future ones included, read "just now". Whole minutes and hours follow,
    // so one millisecond short of a day is 23h. Whole days up to 6 follow, and at 7 days a date is
    // shown: 2025-03-10 minus 7 days is Mar 3, 2025.
    void lastActiveBoundaries_data() {
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<QString>("text");
        QTest::newRow("future") << qint64(-5000) << "just now";
        QTest::newRow("59999") << qint64(59'999) << "just now";
        QTest::newRow("60000") << qint64(60'000) << "1m ago";
        QTest::newRow("hour") << qint64(3'600'000) << "1h ago";
        QTest::newRow("day less 1") << qint64(86'399'999) << "23h ago";
        QTest::newRow("6 days") << qint64(6 * 86'400'000LL) << "6d ago";
        QTest::newRow("7 days") << qint64(7 * 86'400'000LL) << "Mar 3, 2025";
    }
    void lastActiveBoundaries() {
        QFETCH(qint64, ageMs);
        QFETCH(QString, text);
        const ManualClock clock(QDate(2025, 3, 10), QTime(12, 0), QTimeZone("Europe/Berlin"));
        QCOMPARE(lastActive(clock.nowMs() - ageMs, clock), text);
    }
};

// Runs without a GUI, since nothing in these checks draws a widget.
QTEST_GUILESS_MAIN(AccountRulesTest)
#include "tst_account_rules.moc"
