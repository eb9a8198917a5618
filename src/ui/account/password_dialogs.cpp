/*
 * Implements the two password dialogs and the functions that open them. ResetDialog takes an
 * address, has CodeRequest mail a code to it under a cooldown, and submits the address, code and
 * new password. On success it closes, shows a toast and returns to the sign-in dialog; an
 * unregistered address gets an error with a link to registration. ChangePasswordDialog asks for
 * the current password only when the account has one, sends the change and closes with a toast.
 * Both check their form locally first, lock the submit button while the request runs and guard
 * with QPointer, because the dialog may be gone when the request ends.
 */
#include "account/password_dialogs.h"

#include "account/account_style.h"
#include "account/auth_dialog.h"
#include "account/auth_kit.h"
#include "account/code_cooldown.h"
#include "account/code_request.h"
#include "account/dialog_frame.h"
#include "api/errors.h"
#include "auth/account_actions.h"
#include "i18n/i18n.h"
#include "kit/app_toast.h"
#include "kit/panel.h"
#include "logic/account_rules.h"
#include "state/app_state.h"
#include "state/fire_and_forget.h"

#include <QVBoxLayout>

namespace plodwise {
namespace {

namespace st = account_style;

QString tx(const char* key) {
    return I18n::t(QString::fromLatin1(key));
}

} // namespace

// --- Reset ------------------------------------------------------------------------------

ResetDialog::ResetDialog(AppState& app, const std::optional<QString>& email, QWidget* parent)
    : QWidget(parent)
    , m_app(app) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(st::formSpacing);
    layout->addWidget(hintLabel(tx("resetModal.hint"), this));
    m_email = new AuthField(tx("auth.emailPlaceholder"), AuthField::Kind::email, this);
    // With no address given, the field starts empty.
    m_email->setText(email.value_or(QString()));
    layout->addWidget(m_email);
    m_verify = new VerifyRow(this);
    layout->addWidget(m_verify);
    m_new = new PasswordField(tx("passwordModal.newPlaceholder"), this);
    layout->addWidget(m_new);
    m_confirm = new PasswordField(tx("passwordModal.confirmPlaceholder"), this);
    layout->addWidget(m_confirm);
    m_error = new AuthErrorBox(this);
    layout->addWidget(m_error);

    auto* cancel = outlinedButton(tx("resetModal.cancel"), nullptr);
    m_submit = primaryButton(tx("resetModal.submit"), nullptr);
    m_footer = footerRow(cancel, m_submit);
    // CodeRequest reads the address from m_email, reports errors through setError and asks refusal
    // to turn a server refusal into an error with a link.
    m_codes = new CodeRequest(
        app, CodePurpose::reset, m_email,
        [this](std::optional<AuthErr> error) { setError(std::move(error)); },
        [this](const ApiException& e, const QString& email) { return refusal(e, email); }, this);

    connect(m_verify, &VerifyRow::sendRequested, this, &ResetDialog::sendCode);
    connect(m_confirm, &PasswordField::returnPressed, this, &ResetDialog::submit);
    connect(m_submit, &QAbstractButton::clicked, this, &ResetDialog::submit);
    connect(cancel, &QAbstractButton::clicked, this, [this] { m_layer.close(); });
    // Each change in sending or cooldown state redraws the verify row and the submit button.
    connect(m_codes, &CodeRequest::changed, this, &ResetDialog::refresh);
    refresh();
}

const CodeCooldown& ResetDialog::cooldown() const {
    return m_codes->cooldown();
}

void ResetDialog::refresh() {
    // The verify row shows the cooldown seconds left, whether a send is running and whether a code
    // has already gone out.
    m_verify->setState(m_codes->cooldown().seconds(), m_codes->isSending(), m_codes->codeSent());
    m_submit->setText(m_busy ? tx("resetModal.submitting") : tx("resetModal.submit"));
    m_submit->setEnabled(!m_busy);
    m_submit->updateGeometry();
}

void ResetDialog::setError(std::optional<AuthErr> error) {
    m_error->setError(std::move(error));
    // The error box changes the card's height, so the card is measured again.
    m_layer.relayout();
}

void ResetDialog::sendCode() {
    m_codes->send();
}

std::optional<AuthErr> ResetDialog::refusal(const ApiException& error, const QString& email) {
    // Only a 400 whose message says the address is not registered gets the link; any other refusal
    // returns nothing from here.
    if (error.statusCode() != 400 || !isNotRegisteredMessage(error.message()))
        return std::nullopt;
    // The link outlives this dialog: it closes it and opens registration for the address.
    const QPointer<QWidget> window(this->window());
    // The window, layer handle and address are copied into the link and app is held by reference,
    // so the link never touches the dialog itself.
    const LayerHandle layer = m_layer;
    AppState& app = m_app;
    return AuthErr{stripHtml(I18n::t(QStringLiteral("resetModal.errorEmailNotRegistered"),
                                     {{"email", email}})),
                   tx("resetModal.errorSwitchToRegister"), [window, layer, &app, email] {
                       layer.close();
                       if (window)
                           returnToAuthDialog(window, app, {true, email});
                   }};
}

void ResetDialog::submit() {
    if (m_busy)
        return;
    // The address and code are trimmed; the password is taken exactly as typed.
    const QString email = m_email->text().trimmed();
    const QString code = m_verify->field()->text().trimmed();
    const QString next = m_new->text();
    setError(std::nullopt);
    // resetFormError returns a translation key when the form fails its checks, or nothing when it
    // passes.
    if (const std::optional<QString> key = resetFormError(email, code, next, m_confirm->text())) {
        setError(AuthErr{I18n::t(*key), {}, {}});
        return;
    }
    m_busy = true;
    refresh();
    // Submitting stays locked until runSubmit clears m_busy after an API refusal, or until the
    // dialog closes on success.
    fireAndForget(runSubmit(email, code, next), "resetting a password");
}

QCoro::Task<void> ResetDialog::runSubmit(QString email, QString code, QString password) {
    const QPointer<ResetDialog> self(this);
    AppState& app = m_app;
    try {
        co_await app.authApi().resetPassword(email, code, password);
        // The reset cooldown is cleared before the dialog is checked, so it is cleared even if the
        // dialog is gone.
        clearCooldown(CodePurpose::reset);
        if (!self)
            co_return;
        // The window is taken before the layer closes; the toast and the sign-in dialog then go to
        // it.
        const QPointer<QWidget> window(self->window());
        self->m_layer.close();
        if (window) {
            AppToast::show(window, tx("resetModal.successToast"));
            // Returns to the auth dialog with the flag false rather than registration, with the
            // address just reset filled in.
            returnToAuthDialog(window, app, {false, email});
        }
    } catch (const ApiException& e) {
        if (self) {
            self->m_busy = false;
            // refusalOf maps the API refusal to the error shown in the box.
            self->setError(refusalOf(e));
            self->refresh();
        }
    }
}

// --- Change -----------------------------------------------------------------------------

ChangePasswordDialog::ChangePasswordDialog(AppState& app, bool hasPassword, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_hasPassword(hasPassword) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(st::formSpacing);
    // With no password yet, m_current stays null and there is no current-password field.
    if (m_hasPassword) {
        m_current = new PasswordField(tx("passwordModal.currentPlaceholder"), this);
        layout->addWidget(m_current);
    }
    m_new = new PasswordField(tx("passwordModal.newPlaceholder"), this);
    layout->addWidget(m_new);
    m_confirm = new PasswordField(tx("passwordModal.confirmPlaceholder"), this);
    layout->addWidget(m_confirm);
    m_error = new ErrorLine(this);
    layout->addWidget(m_error);

    auto* cancel = outlinedButton(tx("passwordModal.cancel"), nullptr);
    // Its text is set by refresh, and it depends on whether a password exists.
    m_submit = primaryButton(QString(), nullptr);
    m_footer = footerRow(cancel, m_submit);
    connect(m_confirm, &PasswordField::returnPressed, this, &ChangePasswordDialog::submit);
    connect(m_submit, &QAbstractButton::clicked, this, &ChangePasswordDialog::submit);
    connect(cancel, &QAbstractButton::clicked, this, [this] { m_layer.close(); });
    refresh();
}

QString ChangePasswordDialog::title() const {
    return m_hasPassword ? tx("passwordModal.title") : tx("passwordModal.titleSet");
}

void ChangePasswordDialog::refresh() {
    if (m_hasPassword)
        m_submit->setText(m_busy ? tx("passwordModal.submitting") : tx("passwordModal.submit"));
    else
        m_submit->setText(m_busy ? tx("passwordModal.submittingSet")
                                 : tx("passwordModal.submitSet"));
    m_submit->setEnabled(!m_busy);
    m_submit->updateGeometry();
}

void ChangePasswordDialog::submit() {
    if (m_busy)
        return;
    // Without a password, the current one is sent empty.
    const QString current = m_hasPassword ? m_current->text() : QString();
    const QString next = m_new->text();
    m_error->setMessage(std::nullopt);
    if (const std::optional<QString> key =
            changePasswordFormError(m_hasPassword, current, next, m_confirm->text())) {
        m_error->setMessage(I18n::t(*key));
        m_layer.relayout();
        return;
    }
    m_busy = true;
    refresh();
    fireAndForget(runSubmit(current, next), "changing the password");
}

QCoro::Task<void> ChangePasswordDialog::runSubmit(QString current, QString next) {
    const QPointer<ChangePasswordDialog> self(this);
    AppState& app = m_app;
    // Read before awaiting, because the dialog may be deleted by the time the toast text is
    // chosen.
    const bool hadPassword = m_hasPassword;
    // The thank-you toast must outlive the dialog.
    const QPointer<QWidget> host(window());
    std::optional<QString> error;
    try {
        co_await changePassword(app, current, next);
    } catch (const ApiException& e) {
        // A 401 means the current password was refused; any other API status gets the generic
        // message.
        error = e.statusCode() == 401 ? tx("passwordModal.errorCurrentWrong")
                                      : tx("passwordModal.errorGeneric");
    } catch (...) {
        logFailure("changing the password", std::current_exception());
        error = tx("passwordModal.errorNetwork");
    }
    // On success the dialog closes if it still exists, and the toast goes to the window that was
    // taken before the await.
    if (!error) {
        if (self)
            self->m_layer.close();
        if (host)
            AppToast::show(host, hadPassword ? tx("passwordModal.successToast")
                                             : tx("passwordModal.successToastSet"));
        co_return;
    }
    // On failure, a dialog that still exists unlocks, shows the message and is measured again.
    if (self) {
        self->m_busy = false;
        self->m_error->setMessage(error);
        self->refresh();
        self->m_layer.relayout();
    }
}

// --- Opening ----------------------------------------------------------------------------

ResetDialog* showResetPasswordDialog(QWidget* anyWidget, AppState& app,
                                     const std::optional<QString>& email) {
    auto* dialog = new ResetDialog(app, email);
    DialogFrame frame;
    frame.title = tx("resetModal.title");
    frame.width = st::dialogWidth;
    frame.footer = dialog->footer();
    // With an address given, focus goes straight to the code field; otherwise it goes to the
    // address field.
    frame.initialFocus = email ? static_cast<QWidget*>(dialog->verifyRow()->field())
                               : static_cast<QWidget*>(dialog->emailField());
    dialog->setLayer(openAccountDialog(anyWidget, dialog, frame));
    return dialog;
}

ChangePasswordDialog* showChangePasswordDialog(QWidget* anyWidget, AppState& app,
                                               bool hasPassword) {
    auto* dialog = new ChangePasswordDialog(app, hasPassword);
    DialogFrame frame;
    // The title depends on whether a password exists: change for an existing one, set for a first
    // one.
    frame.title = dialog->title();
    frame.width = st::dialogWidth;
    frame.footer = dialog->footer();
    // Focus starts at the current-password field when one exists, otherwise at the new password.
    frame.initialFocus = hasPassword ? dialog->currentField() : dialog->newPasswordField();
    dialog->setLayer(openAccountDialog(anyWidget, dialog, frame));
    return dialog;
}

} // namespace plodwise
