/*
 * Shows the calendar feed address of the signed-in account and lets the user make, copy or revoke
 * it. The address lives only in a hash kept as a dynamic property on the application state, keyed
 * by account, so reopening the dialog in the same run shows it again. make and revoke start
 * coroutines that mark the dialog busy, await a session and the calendar call, record the result
 * in that hash, and only then touch the dialog through a guarded pointer, since it may have closed
 * meanwhile. rebuild derives which controls show from whether a link is known, and retranslate
 * rewords every text, including a stored failure.
 */
#include "transfer/calendar_link_dialog.h"

#include "account/account_menu.h"
#include "account/auth_kit.h"
#include "account/confirm_dialog.h"
#include "account/dialog_frame.h"
#include "api/calendar_api.h"
#include "api/errors.h"
#include "auth/account_actions.h"
#include "i18n/i18n.h"
#include "kit/app_toast.h"
#include "kit/panel.h"
#include "state/app_state.h"
#include "state/fire_and_forget.h"
#include "theme/app_theme.h"
#include "theme/metrics.h"
#include "theme/palette.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace plodwise {
namespace {

constexpr int kCalendarDialogWidth = 460;

QString tx(const char* key) {
    return I18n::t(QLatin1String(key));
}

// The addresses made in this run of the program, by account: memory only (kept with the
// application state), as the address is a secret.
const char* const kLinksProperty = "plodwise.calendarLinks";

// Returns an empty URL when the property is unset or holds no entry for the account.
QUrl knownLink(const AppState& app, const QString& account) {
    return app.property(kLinksProperty).toHash().value(account).toUrl();
}

void setKnownLink(AppState& app, const QString& account, const QUrl& link) {
    QVariantHash links = app.property(kLinksProperty).toHash();
    // An empty link removes the account's entry instead of storing an empty URL.
    if (link.isEmpty())
        links.remove(account);
    else
        links.insert(account, link);
    // The hash comes out of the property as a copy, so it is changed and then written back whole.
    app.setProperty(kLinksProperty, links);
}

} // namespace

CalendarLinkDialog::CalendarLinkDialog(AppState& app, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_account(currentAccountUser(app).email) {
    // The account is fixed when the dialog is built, and the link shown is the one this run last
    // made for that account, if any.
    m_link = knownLink(app, m_account);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::modalSectionGap);
    m_explain = new QLabel(this);
    m_explain->setTextFormat(Qt::PlainText);
    m_explain->setWordWrap(true);
    m_explain->setFont(theme::uiFont(theme::smallFontSize));
    m_explain->setStyleSheet(QStringLiteral("color:%1;").arg(theme::textSecondary.name()));
    layout->addWidget(m_explain);

    auto* row = new QHBoxLayout;
    row->setSpacing(theme::dialogButtonGap);
    m_address = new AuthField(QString(), AuthField::Kind::text, this);
    m_address->setReadOnly(true);
    m_copy = outlinedButton(QString(), this);
    row->addWidget(m_address, 1);
    row->addWidget(m_copy);
    layout->addLayout(row);
    m_error = new ErrorLine(this);
    layout->addWidget(m_error);

    m_make = primaryButton(QString(), this);
    m_revoke = dangerButton(QString(), this);
    connect(m_make, &QAbstractButton::clicked, this, &CalendarLinkDialog::make);
    connect(m_copy, &QAbstractButton::clicked, this, &CalendarLinkDialog::copy);
    connect(m_revoke, &QAbstractButton::clicked, this, &CalendarLinkDialog::revoke);
    m_footer = footerRow(m_revoke, m_make);
    // retranslate sets every text and ends in rebuild, which sets the first visibility and enabled
    // state of the controls.
    retranslate();
}

void CalendarLinkDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void CalendarLinkDialog::retranslate() {
    setDialogTitle(this, tx("calendarLink.title"));
    m_explain->setText(tx("calendarLink.explain"));
    m_address->setPlaceholderText(tx("calendarLink.address"));
    m_address->setAccessibleName(tx("calendarLink.address"));
    m_copy->setText(tx("calendarLink.copy"));
    m_make->setText(tx("calendarLink.make"));
    m_revoke->setText(tx("calendarLink.revoke"));
    // Rewords a stored failure in the new language; with no failure this hides the error line.
    showFailure(m_failure);
    rebuild();
}

QString CalendarLinkDialog::errorText() const {
    return m_error->isHidden() ? QString() : m_error->text();
}

void CalendarLinkDialog::rebuild() {
    // With a link, the address, Copy and Revoke show and Make hides; without one, only Make shows.
    const bool linked = !m_link.isEmpty();
    m_address->setText(m_link.toString());
    // The start of the address shows, not its secret end.
    m_address->setCursorPosition(0);
    m_address->setVisible(linked);
    m_copy->setVisible(linked);
    m_revoke->setVisible(linked);
    m_make->setVisible(!linked);
    for (DialogButton* button : {m_copy, m_make, m_revoke})
        button->setEnabled(!m_busy);
    // Visibility changes alter the card's size, so the layer that holds it lays out again.
    m_layer.relayout();
}

void CalendarLinkDialog::setBusy(bool busy) {
    // The pressed button is disabled while it works, and may go afterwards: once done, the
    // focus goes on to what comes next (the address's Copy, or Make link again).
    m_busy = busy;
    rebuild();
    if (!busy) {
        // The choice follows the link as it is after the work ends: Copy when a link exists, Make
        // otherwise.
        QWidget* next = !m_link.isEmpty() ? static_cast<QWidget*>(m_copy) : m_make;
        if (next->isVisible())
            next->setFocus(Qt::OtherFocusReason);
    }
}

void CalendarLinkDialog::showFailure(std::exception_ptr failure) {
    m_failure = failure;
    if (!failure) {
        m_error->setMessage(std::nullopt);
        return;
    }
    // This generic text stays when the exception is of a kind not caught below.
    QString message = tx("calendarLink.failed");
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& e) {
        // A server refusal with a message shows that refusal; a network error, or one with no
        // message, shows the network text.
        if (!e.isNetworkError() && !e.message().isEmpty())
            message = refusalOf(e).message;
        else
            message = tx("auth.errorNetwork");
    } catch (const TransportError&) {
        message = tx("auth.errorNetwork");
    } catch (const SessionUnavailable&) {
        message = tx("auth.errorNetwork");
    } catch (...) {
    }
    m_error->setMessage(message);
}

void CalendarLinkDialog::make() {
    // A click while a make or revoke runs does nothing.
    if (!m_busy)
        fireAndForget(runMake(), "making the calendar link");
}

QCoro::Task<void> CalendarLinkDialog::runMake() {
    // The application state and the account are copied before the first await, because the dialog
    // may be destroyed while the request runs; after the awaits the dialog is reached only through
    // self.
    const QPointer<CalendarLinkDialog> self(this);
    AppState& app = m_app;
    const QString account = m_account;
    showFailure(nullptr);
    setBusy(true);
    QUrl link;
    std::exception_ptr failure;
    try {
        const ServicesPtr services = co_await requireSession(app);
        CalendarApi api(services->client);
        const QUrl made = co_await api.makeLink();
        link = made;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logFailure("making the calendar link", failure);
    else
        setKnownLink(app, account, link);
    if (!self)
        co_return;
    if (failure)
        self->showFailure(failure);
    else
        self->m_link = link;
    self->setBusy(false);
    // settled is emitted on success and on failure alike, once busy has been cleared.
    emit self->settled();
}

void CalendarLinkDialog::copy() {
    if (m_link.isEmpty())
        return;
    // The full address, secret part included, goes to the clipboard, and a toast on the window
    // confirms it.
    QApplication::clipboard()->setText(m_link.toString());
    AppToast::show(window(), tx("calendarLink.copied"));
}

void CalendarLinkDialog::revoke() {
    if (m_busy)
        return;
    const QPointer<CalendarLinkDialog> self(this);
    showConfirmDialog(this,
                      {tx("calendarLink.confirmTitle"), tx("calendarLink.confirmMessage"),
                       tx("calendarLink.revoke"), tx("transfer.ui.cancel"), 0},
                      [self](bool yes) {
                          // The answer may arrive after the dialog has closed or another action
                          // has started, so both are checked again before revoking.
                          if (yes && self && !self->m_busy)
                              fireAndForget(self->runRevoke(), "revoking the calendar link");
                      });
}

QCoro::Task<void> CalendarLinkDialog::runRevoke() {
    const QPointer<CalendarLinkDialog> self(this);
    // The window is watched separately so the toast can still show if only the dialog has been
    // destroyed.
    const QPointer<QWidget> window(this->window());
    AppState& app = m_app;
    const QString account = m_account;
    showFailure(nullptr);
    setBusy(true);
    std::exception_ptr failure;
    try {
        const ServicesPtr services = co_await requireSession(app);
        CalendarApi api(services->client);
        co_await api.revokeLink();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        logFailure("revoking the calendar link", failure);
    } else {
        // Clearing the known link removes the account's entry, so a later dialog starts with Make.
        setKnownLink(app, account, {});
        if (window)
            AppToast::show(window, tx("calendarLink.revoked"));
    }
    if (!self)
        co_return;
    if (failure)
        self->showFailure(failure);
    else
        self->m_link.clear();
    self->setBusy(false);
    emit self->settled();
}

CalendarLinkDialog* showCalendarLinkDialog(QWidget* anyWidget, AppState& app) {
    // The dialog is made without a parent; openAccountDialog places it in the account card, whose
    // footer takes the dialog's Revoke and Make row.
    auto* dialog = new CalendarLinkDialog(app);
    DialogFrame frame;
    frame.title = tx("calendarLink.title");
    frame.width = kCalendarDialogWidth;
    frame.footer = dialog->footer();
    // Focus starts on Make when no link is known in this run, and on Copy otherwise.
    frame.initialFocus = dialog->link().isEmpty() ? static_cast<QWidget*>(dialog->makeButton())
                                                  : dialog->copyButton();
    dialog->setLayer(openAccountDialog(anyWidget, dialog, frame));
    return dialog;
}

} // namespace plodwise
