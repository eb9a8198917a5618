/*
 * Provides the account dialogs' pure checks and text builders. Each form check walks its fields in
 * a fixed order and returns the translation key of the first failure, or nothing when all pass.
 * retryDuration, sendCodeLabel and cooldownSecondsLeft turn second counts into rounded labels
 * through I18n::t. stripHtml and strongRuns reshape server and translation text for display.
 */
#include "logic/account_rules.h"

#include "i18n/i18n.h"

#include <QRegularExpression>

namespace plodwise {

bool isEmailValid(const QString& email) {
    static const QRegularExpression re(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"));
    return re.match(email).hasMatch();
}

bool isSixDigitCode(const QString& code) {
    // \d would also take other scripts' digits; the server wants ASCII ones.
    static const QRegularExpression re(QStringLiteral("^[0-9]{6}$"));
    return re.match(code).hasMatch();
}

std::optional<QString> complexityError(const QString& password, const QString& tooShortKey) {
    // The length is counted in UTF-16 code units, so a character outside the basic plane counts as
    // two.
    if (password.size() < 8)
        return tooShortKey;
    static const QRegularExpression letter(QStringLiteral("[A-Za-z]"));
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    if (!letter.match(password).hasMatch())
        return QStringLiteral("auth.errorPasswordNeedLetter");
    if (!digit.match(password).hasMatch())
        return QStringLiteral("auth.errorPasswordNeedDigit");
    return std::nullopt;
}

QString stripHtml(const QString& text) {
    static const QRegularExpression tag(QStringLiteral("<[^>]+>"));
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QString out = text;
    // Tags are replaced before white space collapses: "a <b> c" becomes "a   c" and then "a c".
    out.replace(tag, QStringLiteral(" "));
    out.replace(space, QStringLiteral(" "));
    return out.trimmed();
}

// Rounded up by whole units. For example, 59 s gives retrySoon, 61 s gives (61+59)/60 = 2 min,
// 3600 s gives 1 h, and 3601 s gives 2 h. Negative input is treated as 0.
QString retryDuration(qint64 seconds) {
    const qint64 s = std::max<qint64>(seconds, 0);
    if (s >= 3600)
        return I18n::t(QStringLiteral("feedbackModal.retryInHours"), {{"n", (s + 3599) / 3600}});
    if (s < 60)
        return I18n::t(QStringLiteral("feedbackModal.retrySoon"));
    return I18n::t(QStringLiteral("feedbackModal.retryInMinutes"), {{"n", (s + 59) / 60}});
}

QString sendCodeLabel(bool sending, qint64 cooldownSeconds, bool codeSent) {
    if (sending)
        return I18n::t(QStringLiteral("auth.sendingCode"));
    if (cooldownSeconds <= 0)
        return I18n::t(codeSent ? QStringLiteral("auth.resendCode")
                                : QStringLiteral("auth.sendCode"));
    return I18n::t(QStringLiteral("auth.resendCodeIn"), {{"n", cooldownSeconds}});
}

// For example, 1001 ms gives 2, 1000 ms gives 1, -500 ms truncates to 0, and -1500 ms gives -1.
qint64 cooldownSecondsLeft(qint64 endsAtMs, qint64 nowMs) {
    const qint64 left = endsAtMs - nowMs;
    if (left <= 0)
        return left / 1000; // toward zero: never rounds an ended cooldown up to a second
    return (left + 999) / 1000;
}

bool isNotRegisteredMessage(const QString& message) {
    // Matches these words anywhere in the message, in any letter case.
    static const QRegularExpression re(QStringLiteral("not registered|no account"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(message).hasMatch();
}

std::optional<QString> signInFormError(AuthMode mode, const QString& email, const QString& password,
                                       const QString& code) {
    // Both modes judge the address first; only registration goes on to the password rules and then
    // the code.
    if (email.isEmpty() || !isEmailValid(email))
        return QStringLiteral("auth.emailInvalidForCode");
    if (mode == AuthMode::registration) {
        if (std::optional<QString> weak = complexityError(password))
            return weak;
        if (code.isEmpty())
            return QStringLiteral("auth.codeRequiredForRegister");
        if (!isSixDigitCode(code))
            return QStringLiteral("auth.codeMustBe6Digits");
        return std::nullopt;
    }
    // Signing in judges no password rule but emptiness: older accounts may have short ones.
    if (password.isEmpty())
        return QStringLiteral("auth.errorPasswordTooShort");
    return std::nullopt;
}

std::optional<QString> codeRequestError(const QString& email) {
    if (email.isEmpty())
        return QStringLiteral("auth.emailRequiredForCode");
    if (!isEmailValid(email))
        return QStringLiteral("auth.emailInvalidForCode");
    return std::nullopt;
}

std::optional<QString> resetFormError(const QString& email, const QString& code,
                                      const QString& newPassword, const QString& confirmation) {
    if (email.isEmpty() || !isEmailValid(email))
        return QStringLiteral("auth.emailInvalidForCode");
    if (code.isEmpty())
        return QStringLiteral("auth.codeRequiredForRegister");
    if (!isSixDigitCode(code))
        return QStringLiteral("auth.codeMustBe6Digits");
    if (std::optional<QString> weak = complexityError(newPassword))
        return weak;
    if (newPassword != confirmation)
        return QStringLiteral("passwordModal.errorMismatch");
    return std::nullopt;
}

std::optional<QString> changePasswordFormError(bool hasPassword, const QString& current,
                                               const QString& newPassword,
                                               const QString& confirmation) {
    // The current password is compared only when the account has one, so accounts without a
    // password skip that rule.
    if (std::optional<QString> weak =
            complexityError(newPassword, QStringLiteral("passwordModal.errorTooShort")))
        return weak;
    if (newPassword != confirmation)
        return QStringLiteral("passwordModal.errorMismatch");
    if (hasPassword && newPassword == current)
        return QStringLiteral("passwordModal.errorSameAsCurrent");
    return std::nullopt;
}

QList<TextRun> strongRuns(const QString& text) {
    // The lazy group pairs each <strong> with the nearest </strong>, and '.' does not cross line
    // breaks. An unpaired tag stays in plain text, and "<strong></strong>" gives an empty bold
    // run.
    static const QRegularExpression strong(QStringLiteral("<strong>(.*?)</strong>"));
    QList<TextRun> runs;
    qsizetype at = 0;
    for (auto it = strong.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Text between matches becomes a plain run. For "a <strong>b</strong> c", the result is "a
        // " plain, "b" bold, then " c" plain.
        if (m.capturedStart() > at)
            runs.append({text.mid(at, m.capturedStart() - at), false});
        runs.append({m.captured(1), true});
        at = m.capturedEnd();
    }
    if (at < text.size())
        runs.append({text.mid(at), false});
    return runs;
}

} // namespace plodwise
