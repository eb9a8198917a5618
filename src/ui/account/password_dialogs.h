#pragma once

#include "kit/overlay_host.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

namespace plodwise {

class ApiException;
class AppState;
class AuthErrorBox;
class AuthField;
class CodeCooldown;
class CodeRequest;
class DialogButton;
class ErrorLine;
class PasswordField;
class VerifyRow;
struct AuthErr;

// A forgotten password: a code is mailed to the address, and the code sets a new password.
// Hands back to the sign-in dialog when done.
class ResetDialog : public QWidget {
    Q_OBJECT

public:
    ResetDialog(AppState& app, const std::optional<QString>& email, QWidget* parent = nullptr);

    void setLayer(LayerHandle layer) { m_layer = layer; }
    QWidget* footer() const { return m_footer; }

    AuthField* emailField() const { return m_email; }
    VerifyRow* verifyRow() const { return m_verify; }
    PasswordField* newPasswordField() const { return m_new; }
    PasswordField* confirmField() const { return m_confirm; }
    AuthErrorBox* errorBox() const { return m_error; }
    DialogButton* submitButton() const { return m_submit; }
    const CodeCooldown& cooldown() const;

    void sendCode();
    void submit();

private:
    QCoro::Task<void> runSubmit(QString email, QString code, QString password);
    // The address is not registered: a link to registration for it.
    std::optional<AuthErr> refusal(const ApiException& error, const QString& email);
    void setError(std::optional<AuthErr> error);
    void refresh();

    AppState& m_app;
    LayerHandle m_layer;
    bool m_busy = false;
    AuthField* m_email;
    VerifyRow* m_verify;
    PasswordField* m_new;
    PasswordField* m_confirm;
    AuthErrorBox* m_error;
    QWidget* m_footer;
    DialogButton* m_submit;
    CodeRequest* m_codes;
};

// Changes the password of the signed-in account, or sets a first one when it has none.
class ChangePasswordDialog : public QWidget {
    Q_OBJECT

public:
    ChangePasswordDialog(AppState& app, bool hasPassword, QWidget* parent = nullptr);

    void setLayer(LayerHandle layer) { m_layer = layer; }
    QWidget* footer() const { return m_footer; }
    QString title() const;

    // Nothing when the account has no password yet.
    PasswordField* currentField() const { return m_current; }
    PasswordField* newPasswordField() const { return m_new; }
    PasswordField* confirmField() const { return m_confirm; }
    ErrorLine* errorLine() const { return m_error; }
    DialogButton* submitButton() const { return m_submit; }

    void submit();

private:
    QCoro::Task<void> runSubmit(QString current, QString next);
    void refresh();

    AppState& m_app;
    LayerHandle m_layer;
    const bool m_hasPassword;
    bool m_busy = false;
    PasswordField* m_current = nullptr;
    PasswordField* m_new;
    PasswordField* m_confirm;
    ErrorLine* m_error;
    QWidget* m_footer;
    DialogButton* m_submit;
};

ResetDialog* showResetPasswordDialog(QWidget* anyWidget, AppState& app,
                                     const std::optional<QString>& email);
ChangePasswordDialog* showChangePasswordDialog(QWidget* anyWidget, AppState& app, bool hasPassword);

} // namespace plodwise
