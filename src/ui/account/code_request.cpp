/*
 * Runs the code request of a code dialog. send checks the trimmed address, marks the request as
 * sending and hands a coroutine to fireAndForget, which calls the sign-up or reset endpoint. The
 * outcome comes back through the dialog's ShowError and Refusal callbacks and through the
 * CodeCooldown owned here. changed relays every move of the sending flag and of the countdown, so
 * the dialog can refresh its button.
 */
#include "account/code_request.h"

#include "account/auth_kit.h"
#include "account/code_cooldown.h"
#include "api/errors.h"
#include "i18n/i18n.h"
#include "kit/app_toast.h"
#include "logic/account_rules.h"
#include "state/app_state.h"
#include "state/fire_and_forget.h"

#include <QPointer>

namespace plodwise {
namespace {

// The countdown after a mailed code, and after "too many requests" that names none.
constexpr qint64 kCooldownSeconds = 60;

} // namespace

CodeRequest::CodeRequest(AppState& app, CodePurpose purpose, AuthField* email, ShowError showError,
                         Refusal refusal, QWidget* dialog)
    : QObject(dialog)
    , m_app(app)
    , m_purpose(purpose)
    , m_email(email)
    , m_showError(std::move(showError))
    , m_refusal(std::move(refusal))
    , m_dialog(dialog)
    , m_cooldown(new CodeCooldown(app, purpose, this)) {
    connect(m_cooldown, &CodeCooldown::changed, this, &CodeRequest::changed);
    // Each edit takes up the stored countdown for the new address, so switching to another address
    // frees the button and switching back resumes the time left.
    connect(m_email, &QLineEdit::textChanged, this,
            [this] { m_cooldown->restore(m_email->text().trimmed()); });
    m_cooldown->restore(m_email->text().trimmed());
}

void CodeRequest::send() {
    if (m_sending || m_cooldown->seconds() > 0)
        return;
    const QString email = m_email->text().trimmed();
    // An earlier error is cleared before the new check, so only the current one shows.
    m_showError(std::nullopt);
    if (const std::optional<QString> key = codeRequestError(email)) {
        m_showError(AuthErr{I18n::t(*key), {}, {}});
        return;
    }
    m_sending = true;
    emit changed();
    fireAndForget(run(email), m_purpose == CodePurpose::signUp ? "requesting a sign-up code"
                                                               : "requesting a reset code");
}

QCoro::Task<void> CodeRequest::run(QString email) {
    // CodeRequest is a child of the dialog and may be deleted while the request is out; after the
    // suspension it is reached only through self.
    const QPointer<CodeRequest> self(this);
    AuthApi& api = m_app.authApi();
    std::exception_ptr unexpected;
    try {
        // A named task: GCC 12 destroys some temporaries of a co_await expression twice.
        const QCoro::Task<void> request = m_purpose == CodePurpose::signUp
                                              ? api.sendVerificationCode(email, I18n::code())
                                              : api.sendResetCode(email, I18n::code());
        co_await request;
        if (self) {
            AppToast::show(self->m_dialog, I18n::t(QStringLiteral("auth.codeSent")));
            self->m_codeSent = true;
            self->m_cooldown->startFor(email, kCooldownSeconds);
        }
    } catch (const ApiException& e) {
        if (self) {
            // A 429 starts the countdown instead of showing an error: retryAfterSeconds when the
            // server gives one, otherwise 60.
            if (e.statusCode() == 429) {
                self->m_cooldown->startFor(email, e.retryAfterSeconds().value_or(kCooldownSeconds));
            } else if (std::optional<AuthErr> own = self->m_refusal(e, email)) {
                self->m_showError(std::move(own));
            } else {
                self->m_showError(refusalOf(e));
            }
        }
    } catch (...) {
        unexpected = std::current_exception();
    }
    // Reset after every outcome, including an unexpected error, so the button does not stay in its
    // sending state; that error is rethrown only afterwards.
    if (self) {
        self->m_sending = false;
        emit self->changed();
    }
    if (unexpected)
        std::rethrow_exception(unexpected);
}

} // namespace plodwise
