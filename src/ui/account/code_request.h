#pragma once

#include "auth/account_actions.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <functional>
#include <optional>

class QWidget;

namespace plodwise {

class ApiException;
class AppState;
class AuthField;
class CodeCooldown;
struct AuthErr;

// The send button of a dialog that mails a six-digit code (registration, password reset): one
// request at a time and none while the countdown runs; a mailed code brings the "code sent"
// toast and a minute's countdown, "too many requests" the countdown the server names. The
// countdown follows the address in the dialog's e-mail field.
class CodeRequest : public QObject {
    Q_OBJECT

public:
    // Shows an error in the dialog, or clears it.
    using ShowError = std::function<void(std::optional<AuthErr>)>;
    // The dialog's own message for a refusal where it has one; otherwise the server's message
    // (or the network one) is shown.
    using Refusal =
        std::function<std::optional<AuthErr>(const ApiException& error, const QString& email)>;

    CodeRequest(AppState& app, CodePurpose purpose, AuthField* email, ShowError showError,
                Refusal refusal, QWidget* dialog);

    const CodeCooldown& cooldown() const { return *m_cooldown; }
    bool isSending() const { return m_sending; }
    bool codeSent() const { return m_codeSent; }

    // Asks for a code for the address in the e-mail field.
    void send();

signals:
    // Sending, sent or the countdown changed.
    void changed();

private:
    QCoro::Task<void> run(QString email);

    AppState& m_app;
    const CodePurpose m_purpose;
    AuthField* m_email;
    ShowError m_showError;
    Refusal m_refusal;
    QWidget* m_dialog;
    CodeCooldown* m_cooldown;
    bool m_sending = false;
    bool m_codeSent = false;
};

} // namespace plodwise
