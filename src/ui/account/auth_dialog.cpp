/*
 * Builds the sign-in dialog's form and runs its two flows: a typed e-mail and password, sent as a
 * login or as a registration with a mailed code, and a sign-in through the browser where the
 * settings offer one. Each flow sets the busy flag, calls refresh so the buttons lock and the
 * submit label changes, and then runs a coroutine detached through fireAndForget. That coroutine
 * holds a QPointer to the dialog and touches the dialog only while it still exists. Both flows
 * hand their token to onToken, which closes the layer on success or shows the reason in the error
 * box. A language change reruns retranslate, which relabels every widget and emits the title
 * again.
 */
#include "account/auth_dialog.h"

#include "account/account_style.h"
#include "account/auth_kit.h"
#include "account/auth_parts.h"
#include "account/code_cooldown.h"
#include "account/code_request.h"
#include "account/dialog_frame.h"
#include "account/password_dialogs.h"
#include "account/segment_bar.h"
#include "api/errors.h"
#include "auth/account_actions.h"
#include "i18n/i18n.h"
#include "kit/panel.h"
#include "state/app_state.h"
#include "state/fire_and_forget.h"
#include "theme/app_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace plodwise {
namespace {

namespace st = account_style;

// Looks a key up in the current language; the keys are ASCII literals, hence the Latin-1
// conversion.
QString tx(const char* key) {
    return I18n::t(QString::fromLatin1(key));
}

// The order is relied on elsewhere: index 0 is sign-in and index 1 is register, as the picked
// handler and every setCurrent call assume.
QStringList tabLabels() {
    return {tx("auth.tabSignIn"), tx("auth.tabRegister")};
}

} // namespace

AuthDialog::AuthDialog(AppState& app, bool registerMode, const std::optional<QString>& prefillEmail,
                       QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_mode(registerMode ? AuthMode::registration : AuthMode::login) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(st::formSpacing);

    // The tabs stand 6 pixels taller than the feedback selector's segment height.
    m_tabs = new SegmentBar(tabLabels(), st::segmentHeight + 6, SegmentBar::Kind::tabs, this);
    layout->addWidget(m_tabs);
    m_email = new AuthField(tx("auth.emailPlaceholder"), AuthField::Kind::email, this);
    // With no prefill the field starts empty.
    m_email->setText(prefillEmail.value_or(QString()));
    layout->addWidget(m_email);
    m_password = new PasswordField(tx("auth.passwordPlaceholder"), this);
    layout->addWidget(m_password);
    m_verify = new VerifyRow(this);
    layout->addWidget(m_verify);
    m_forgot = new TextLink(tx("auth.forgotPassword"), this);
    layout->addWidget(m_forgot, 0, Qt::AlignRight);
    m_error = new AuthErrorBox(this);
    layout->addWidget(m_error);
    m_hint = hintLabel(tx("auth.hint"), this);
    layout->addWidget(m_hint);
    // Shown before the desktop may ask for its keyring's password, so that the prompt does not
    // come out of nowhere.
    m_keyringNote = hintLabel(tx("auth.keyringNote"), this);
    // Stays hidden until onToken's callback says the keyring may prompt; refresh hides it again
    // once no sign-in is running.
    m_keyringNote->hide();
    layout->addWidget(m_keyringNote);
    // Left without a label here; refresh picks it from the mode and the busy flag.
    m_submit = primaryButton(QString(), this);
    m_submit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(m_submit);
    // Only what the deployment's sign-in page offers: the reference server's page asks for
    // the same e-mail and password as this dialog, so there is nothing to offer there.
    if (app.settings().browserSignIn == BrowserSignIn::google) {
        layout->addWidget(new OrDivider(this));
        m_google =
            new WideButton(WideButton::Look::light, QStringLiteral("Continue with Google"), this);
        layout->addWidget(m_google);
        connect(m_google, &QAbstractButton::clicked, this, &AuthDialog::signInWithBrowser);
    }
    auto* orGuest = new OrDivider(this);
    layout->addWidget(orGuest);
    m_guest = new WideButton(WideButton::Look::outlined, tx("auth.guestBtn"), this);
    layout->addWidget(m_guest);
    m_guestNote = new QLabel(this);
    m_guestNote->setWordWrap(true);
    m_guestNote->setTextFormat(Qt::RichText);
    m_guestNote->setFont(theme::uiFont(theme::smallFontSize - 1));
    layout->addWidget(m_guestNote);
    // Codes are requested for sign-up, and their errors reach the same error box. A 409 on a code
    // request becomes the address-taken error with its link to the sign-in tab; any other status
    // maps to no special error.
    m_codes = new CodeRequest(
        app, CodePurpose::signUp, m_email,
        [this](std::optional<AuthErr> error) { setError(std::move(error)); },
        [this](const ApiException& e, const QString& email) -> std::optional<AuthErr> {
            if (e.statusCode() == 409)
                return emailExists(email);
            return std::nullopt;
        },
        this);

    connect(m_tabs, &SegmentBar::picked, this,
            [this](int index) { setMode(index == 0 ? AuthMode::login : AuthMode::registration); });
    connect(m_email, &QLineEdit::returnPressed, this, &AuthDialog::submit);
    connect(m_password, &PasswordField::returnPressed, this, &AuthDialog::submit);
    connect(m_verify->field(), &QLineEdit::returnPressed, this, &AuthDialog::submit);
    connect(m_verify, &VerifyRow::sendRequested, this, &AuthDialog::sendCode);
    connect(m_forgot, &QAbstractButton::clicked, this, &AuthDialog::openReset);
    connect(m_submit, &QAbstractButton::clicked, this, &AuthDialog::submit);
    connect(m_guest, &QAbstractButton::clicked, this, &AuthDialog::continueAsGuest);
    // Cooldown ticks and send-state changes arrive as changed, and refresh redraws the verify row
    // from them.
    connect(m_codes, &CodeRequest::changed, this, &AuthDialog::refresh);

    // Shows the starting tab; retranslate then fills every label, and its refresh sets the parts
    // that depend on the mode.
    m_tabs->setCurrent(m_mode == AuthMode::login ? 0 : 1, false);
    retranslate();
    refresh();
}

AuthDialog::~AuthDialog() = default;

const CodeCooldown& AuthDialog::cooldown() const {
    return m_codes->cooldown();
}

QString AuthDialog::title() const {
    return m_mode == AuthMode::registration ? tx("auth.titleRegister") : tx("auth.titleSignIn");
}

void AuthDialog::setMode(AuthMode mode) {
    // The bar is set even when the mode is unchanged, so it stays in step. Only a real change
    // clears the error and emits a new title.
    m_tabs->setCurrent(mode == AuthMode::login ? 0 : 1);
    if (mode == m_mode)
        return;
    m_mode = mode;
    setError(std::nullopt);
    refresh();
    emit titleChanged(title());
}

void AuthDialog::resume(AuthMode mode, const std::optional<QString>& email) {
    setMode(mode);
    if (email)
        m_email->setText(*email);
    m_password->clear();
    setError(std::nullopt);
    (m_email->text().isEmpty() ? static_cast<QWidget*>(m_email) : m_password)
        ->setFocus(Qt::OtherFocusReason);
}

void AuthDialog::refresh() {
    const bool registering = m_mode == AuthMode::registration;
    m_verify->setVisible(registering);
    m_forgot->setVisible(!registering);
    // The send button follows the cooldown's remaining seconds, whether a send is in flight, and
    // whether a code has already gone out.
    m_verify->setState(m_codes->cooldown().seconds(), m_codes->isSending(), m_codes->codeSent());
    if (m_busy)
        m_submit->setText(registering ? tx("auth.submitCreating") : tx("auth.submitSigningIn"));
    else
        m_submit->setText(registering ? tx("auth.submitRegister") : tx("auth.submitSignIn"));
    m_submit->setEnabled(!m_busy);
    if (!m_busy)
        m_keyringNote->hide(); // it spoke of the sign-in that has ended
    if (m_google)
        m_google->setEnabled(!m_busy);
    m_guest->setEnabled(!m_busy);
    m_submit->updateGeometry();
    // Lets the layer resize as rows show or hide.
    m_layer.relayout();
}

void AuthDialog::retranslate() {
    m_tabs->setLabels(tabLabels());
    m_email->setPlaceholderText(tx("auth.emailPlaceholder"));
    m_email->setAccessibleName(tx("auth.emailPlaceholder"));
    m_forgot->setText(tx("auth.forgotPassword"));
    m_hint->setText(tx("auth.hint"));
    m_keyringNote->setText(tx("auth.keyringNote"));
    m_guest->setText(tx("auth.guestBtn"));
    m_guestNote->setText(
        strongRunsHtml(tx("auth.guestNote"), theme::textMuted, theme::textTertiary));
    refresh();
    emit titleChanged(title());
}

void AuthDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void AuthDialog::setError(std::optional<AuthErr> error) {
    m_error->setError(std::move(error));
    m_layer.relayout();
}

AuthErr AuthDialog::emailExists(const QString& email) {
    // The link may be clicked after the dialog is gone, so the pointer is checked before
    // switching.
    const QPointer<AuthDialog> self(this);
    return {stripHtml(I18n::t(QStringLiteral("auth.errorEmailExists"), {{"email", email}})),
            tx("auth.errorSwitchToSignIn"), [self] {
                if (self)
                    self->switchToLogin();
            }};
}

void AuthDialog::switchToLogin() {
    setMode(AuthMode::login);
    m_password->clear();
    setError(std::nullopt);
}

void AuthDialog::submit() {
    // Enter in any of the three fields calls submit, so this guard stops a second request while
    // one runs.
    if (m_busy)
        return;
    const QString email = m_email->text().trimmed();
    const QString password = m_password->text();
    const QString code = m_verify->field()->text().trimmed();
    setError(std::nullopt);
    // Checks the form before any request; the returned key names the first problem, which is shown
    // with no link.
    if (const std::optional<QString> key = signInFormError(m_mode, email, password, code)) {
        setError(AuthErr{I18n::t(*key), {}, {}});
        return;
    }
    m_busy = true;
    refresh();
    // The busy flag set just above stays set until the coroutine clears it at its end.
    fireAndForget(runSubmit(m_mode, email, password, code), "signing in");
}

QCoro::Task<void> AuthDialog::runSubmit(AuthMode mode, QString email, QString password,
                                        QString code) {
    // The app reference and the guard are taken before the first co_await, because the dialog may
    // be destroyed while suspended; after that point only `self` reaches it.
    const QPointer<AuthDialog> self(this);
    AppState& app = m_app;
    std::exception_ptr unexpected;
    try {
        AuthResult result;
        if (mode == AuthMode::registration) {
            result = co_await app.authApi().registerAccount(email, password, code);
            clearCooldown(CodePurpose::signUp);
        } else {
            result = co_await app.authApi().login(email, password);
        }
        // Only a login passes checkTasks as true; a fresh registration skips that check.
        const bool signedIn = co_await onToken(self, app, result.token, mode == AuthMode::login);
        Q_UNUSED(signedIn); // a refusal has set its error
    } catch (const ApiException& e) {
        if (self) {
            // A 409 on registration means the address is taken and offers the switch to sign-in;
            // any other API refusal is shown as its message.
            if (mode == AuthMode::registration && e.statusCode() == 409)
                self->setError(self->emailExists(email));
            else
                self->setError(refusalOf(e));
        }
    } catch (...) {
        // Any other exception is held so that the busy flag is still cleared below, then rethrown
        // out of the task.
        unexpected = std::current_exception();
    }
    if (self) {
        self->m_busy = false;
        self->refresh();
    }
    if (unexpected)
        std::rethrow_exception(unexpected);
}

// Static, so it relies only on the guarded pointer and never on `this`. Example: outcome signedIn
// closes the layer and returns true; accountHasTasks shows that error and returns false.
QCoro::Task<bool> AuthDialog::onToken(QPointer<AuthDialog> self, AppState& app, QString token,
                                      bool checkTasks) {
    // A named local: GCC 12 destroys a temporary made inside a co_await expression twice.
    const std::function<void()> sayWhy = [self] {
        if (self)
            self->showKeyringNote(true);
    };
    const SignInOutcome outcome = co_await completeSignIn(app, token, checkTasks, sayWhy);
    if (outcome == SignInOutcome::signedIn) {
        if (self)
            self->m_layer.close();
        co_return true;
    }
    if (self) {
        // Any outcome other than signedIn and accountHasTasks gets the verify-empty text.
        self->setError(AuthErr{outcome == SignInOutcome::accountHasTasks
                                   ? stripHtml(tx("auth.errorAccountHasTasks"))
                                   : tx("auth.errorVerifyEmpty"),
                               {},
                               {}});
    }
    co_return false;
}

void AuthDialog::showKeyringNote(bool shown) {
    m_keyringNote->setVisible(shown);
    m_layer.relayout();
}

void AuthDialog::sendCode() {
    m_codes->send();
}

void AuthDialog::signInWithBrowser() {
    // Also returns when no browser button was built, since this is public and may be called
    // directly.
    if (m_busy || !m_google)
        return;
    m_busy = true;
    setError(std::nullopt);
    refresh();
    fireAndForget(runBrowser(), "signing in through the browser");
}

QCoro::Task<void> AuthDialog::runBrowser() {
    const QPointer<AuthDialog> self(this);
    AppState& app = m_app;
    bool failed = false;
    try {
        const std::optional<QString> token = co_await browserSignIn(app);
        // An absent or empty token ends the busy state without showing an error.
        if (token && !token->isEmpty()) {
            const bool signedIn = co_await onToken(self, app, *token, true);
            Q_UNUSED(signedIn);
        }
    } catch (...) {
        logFailure("signing in through the browser", std::current_exception());
        failed = true;
    }
    if (self) {
        self->m_busy = false;
        if (failed)
            self->setError(AuthErr{tx("auth.errorGeneric"), {}, {}});
        self->refresh();
    }
}

void AuthDialog::continueAsGuest() {
    if (m_busy)
        return;
    try {
        m_app.continueAsGuest();
    } catch (...) {
        logFailure("going on as a guest", std::current_exception());
    }
    // The layer closes even when going on as a guest threw; the failure is only logged.
    m_layer.close();
}

void AuthDialog::openReset() {
    const QString email = m_email->text().trimmed();
    // Only an address that passes validation is handed on to prefill the reset dialog.
    showResetPasswordDialog(this, m_app,
                            isEmailValid(email) ? std::optional<QString>(email) : std::nullopt);
}

AuthDialog* showAuthDialog(QWidget* anyWidget, AppState& app, AuthDialogOptions options) {
    // Created without a parent; openAccountDialog places it in a layer. The frame has neither a
    // close button nor dismissal, so only the dialog's own actions close it, which is why it is
    // given the layer handle afterwards.
    auto* dialog = new AuthDialog(app, options.registerMode, options.prefillEmail);
    DialogFrame frame;
    frame.title = dialog->title();
    frame.width = st::dialogWidth;
    frame.closeButton = false;
    frame.dismissable = false;
    frame.initialFocus = dialog->emailField();
    const LayerHandle layer = openAccountDialog(anyWidget, dialog, frame);
    dialog->setLayer(layer);
    QObject::connect(dialog, &AuthDialog::titleChanged, dialog,
                     [dialog](const QString& title) { setDialogTitle(dialog, title); });
    return dialog;
}

AuthDialog* returnToAuthDialog(QWidget* anyWidget, AppState& app, AuthDialogOptions options) {
    // Searches the whole window's descendants, so a sign-in dialog beneath another dialog is
    // found.
    AuthDialog* open = anyWidget->window()->findChild<AuthDialog*>();
    if (!open)
        return showAuthDialog(anyWidget, app, std::move(options));
    open->resume(options.registerMode ? AuthMode::registration : AuthMode::login,
                 options.prefillEmail);
    return open;
}

} // namespace plodwise
