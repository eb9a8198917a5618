#pragma once

#include "kit/overlay_host.h"
#include "logic/account_rules.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class QAbstractButton;
class QLabel;

namespace plodwise {

class AppState;
class AuthErrorBox;
class AuthField;
class CodeCooldown;
class CodeRequest;
class DialogButton;
class PasswordField;
class SegmentBar;
class VerifyRow;
struct AuthErr;

// Where an identity comes from: sign in with e-mail and password, register with a mailed
// code, sign in through the browser (where the deployment offers it), or go on as a guest. It
// cannot be dismissed; it closes after a sign-in or registration, or when the user goes on as a
// guest.
class AuthDialog : public QWidget {
    Q_OBJECT

public:
    AuthDialog(AppState& app, bool registerMode, const std::optional<QString>& prefillEmail,
               QWidget* parent = nullptr);
    ~AuthDialog() override;

    // The layer the dialog lives in: it closes that layer when it is done.
    void setLayer(LayerHandle layer) { m_layer = layer; }

    AuthMode mode() const { return m_mode; }
    bool isBusy() const { return m_busy; }
    QString title() const;

    AuthField* emailField() const { return m_email; }
    PasswordField* passwordField() const { return m_password; }
    VerifyRow* verifyRow() const { return m_verify; }
    AuthErrorBox* errorBox() const { return m_error; }
    DialogButton* submitButton() const { return m_submit; }
    SegmentBar* tabs() const { return m_tabs; }
    // Null where the deployment offers no sign-in in the browser.
    QAbstractButton* googleButton() const { return m_google; }
    QAbstractButton* guestButton() const { return m_guest; }
    QAbstractButton* forgotLink() const { return m_forgot; }
    QLabel* guestNote() const { return m_guestNote; }
    // The line that says why the desktop may ask for its keyring's password.
    QLabel* keyringNote() const { return m_keyringNote; }
    const CodeCooldown& cooldown() const;

    void setMode(AuthMode mode);
    // Back on top after another dialog: this tab and address, the password to be typed again.
    void resume(AuthMode mode, const std::optional<QString>& email);
    void submit();
    void sendCode();
    void signInWithBrowser();
    void continueAsGuest();

signals:
    void titleChanged(const QString& title);

protected:
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<void> runSubmit(AuthMode mode, QString email, QString password, QString code);
    QCoro::Task<void> runBrowser();
    static QCoro::Task<bool> onToken(QPointer<AuthDialog> self, AppState& app, QString token,
                                     bool checkTasks);

    void setError(std::optional<AuthErr> error);
    void showKeyringNote(bool shown);
    AuthErr emailExists(const QString& email);
    void switchToLogin();
    void openReset();
    void refresh();
    void retranslate();

    AppState& m_app;
    LayerHandle m_layer;
    AuthMode m_mode;
    bool m_busy = false;

    SegmentBar* m_tabs;
    AuthField* m_email;
    PasswordField* m_password;
    VerifyRow* m_verify;
    QAbstractButton* m_forgot;
    AuthErrorBox* m_error;
    QLabel* m_hint;
    QLabel* m_keyringNote;
    DialogButton* m_submit;
    QList<QLabel*> m_orLabels;
    QAbstractButton* m_google = nullptr;
    QAbstractButton* m_guest;
    QLabel* m_guestNote;
    CodeRequest* m_codes;
};

struct AuthDialogOptions {
    bool registerMode = false;
    std::optional<QString> prefillEmail;
};

// Opens the sign-in dialog over the window holding `anyWidget`.
AuthDialog* showAuthDialog(QWidget* anyWidget, AppState& app, AuthDialogOptions options = {});
// The same, for a dialog that ends by handing back to sign-in (a password reset): the sign-in
// dialog it was opened from, still open beneath, takes the address and the tab, so no second
// one stacks on it; without one, a new one opens.
AuthDialog* returnToAuthDialog(QWidget* anyWidget, AppState& app, AuthDialogOptions options);

} // namespace plodwise
