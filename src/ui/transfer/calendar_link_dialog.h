#pragma once

#include "kit/overlay_host.h"

#include <QCoro/QCoroTask>
#include <QUrl>
#include <QWidget>
#include <exception>

class QLabel;

namespace plodwise {

class AppState;
class AuthField;
class DialogButton;
class ErrorLine;

// The account's calendar feed: makes the private address, shows it for copying, and revokes
// it (after a question). The server keeps only a hash of the address, so it is known only in
// the run of the program that made it; it is never written to disk. Its texts, a failure's
// included, follow a change of language.
class CalendarLinkDialog : public QWidget {
    Q_OBJECT

public:
    explicit CalendarLinkDialog(AppState& app, QWidget* parent = nullptr);

    void setLayer(LayerHandle layer) { m_layer = layer; }
    QUrl link() const { return m_link; }
    bool isBusy() const { return m_busy; }
    QString errorText() const;
    AuthField* addressField() const { return m_address; }
    DialogButton* makeButton() const { return m_make; }
    DialogButton* copyButton() const { return m_copy; }
    DialogButton* revokeButton() const { return m_revoke; }
    // The row of "Revoke" and "Make link", for the card's footer.
    QWidget* footer() const { return m_footer; }

    void make();
    void copy();
    // Asks first; the answer "yes" revokes.
    void revoke();

signals:
    // A make or a revoke has ended, either way.
    void settled();

protected:
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<void> runMake();
    QCoro::Task<void> runRevoke();
    void setBusy(bool busy);
    void rebuild();
    void retranslate();
    // Shows the failure in the current language; nullptr hides it.
    void showFailure(std::exception_ptr failure);

    AppState& m_app;
    LayerHandle m_layer;
    QString m_account;
    QUrl m_link;
    bool m_busy = false;
    std::exception_ptr m_failure;
    QLabel* m_explain;
    AuthField* m_address;
    DialogButton* m_copy;
    DialogButton* m_make;
    DialogButton* m_revoke;
    ErrorLine* m_error;
    QWidget* m_footer;
};

CalendarLinkDialog* showCalendarLinkDialog(QWidget* anyWidget, AppState& app);

} // namespace plodwise
