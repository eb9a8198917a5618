#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace plodwise {

// The rules of the account dialogs that need no widget: address and password checks, the
// order in which a form's fields are judged, and the texts built from server answers. The
// checks give a translation key (nothing when the input passes).

// One or more characters that are neither white space nor "@", an "@", the same again, a dot,
// the same again; the whole (already trimmed) address must match, letter case as typed.
bool isEmailValid(const QString& email);

// Exactly six ASCII digits.
bool isSixDigitCode(const QString& code);

// The first password rule that fails: at least 8 UTF-16 code units as typed, an ASCII letter,
// an ASCII digit. `tooShortKey` lets the change-password form name its own length message.
std::optional<QString>
complexityError(const QString& password,
                const QString& tooShortKey = QStringLiteral("auth.errorPasswordTooShort"));

// Every tag becomes one space, every run of white space one space, and the ends are trimmed.
QString stripHtml(const QString& text);

// "in a moment", "in {n} min" or "in {n} h" for a server's waiting time, rounded up.
QString retryDuration(qint64 seconds);

// The code button's label: sending, a countdown, or an offer to send (again).
QString sendCodeLabel(bool sending, qint64 cooldownSeconds, bool codeSent);

// Whole seconds left until `endsAtMs`, rounded up; 0 or less once it has passed.
qint64 cooldownSecondsLeft(qint64 endsAtMs, qint64 nowMs);

// Whether a refused reset-code request says the address has no account.
bool isNotRegisteredMessage(const QString& message);

enum class AuthMode { login, registration };

// The sign-in dialog's checks before it sends anything, in the order the user meets them.
// `email` and `code` are trimmed by the caller; the password is taken as typed.
std::optional<QString> signInFormError(AuthMode mode, const QString& email, const QString& password,
                                       const QString& code);
// The checks before a code is mailed (sign-up and reset alike).
std::optional<QString> codeRequestError(const QString& email);
// The reset form: address, code, new password, confirmation.
std::optional<QString> resetFormError(const QString& email, const QString& code,
                                      const QString& newPassword, const QString& confirmation);
// The change-password form; the current password is judged by the server alone.
std::optional<QString> changePasswordFormError(bool hasPassword, const QString& current,
                                               const QString& newPassword,
                                               const QString& confirmation);

// A text with <strong>…</strong> marks cut into plain and bold runs, in order; the marks
// themselves are dropped and a mark does not reach across a line break.
struct TextRun {
    QString text;
    bool bold = false;

    bool operator==(const TextRun&) const = default;
};
QList<TextRun> strongRuns(const QString& text);

} // namespace plodwise
