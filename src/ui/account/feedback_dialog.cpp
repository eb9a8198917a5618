/*
 * Builds the feedback form: a choice between issue and suggestion, a fixed-height message field
 * with a length counter drawn in its corner, an error line, and a footer with cancel and submit.
 * Each edit passes through bodyChanged, which cuts the text at the limit, updates the counter and
 * calls placeCounter to move the counter and reserve room for it; resizes of the field do the same
 * through the event filter. Submit checks that there is text, marks the dialog busy and starts
 * runSubmit. runSubmit either closes the dialog with a thank-you toast or shows the error and
 * frees the button.
 */
#include "account/feedback_dialog.h"

#include "account/account_style.h"
#include "account/auth_kit.h"
#include "account/dialog_frame.h"
#include "account/segment_bar.h"
#include "api/errors.h"
#include "auth/account_actions.h"
#include "i18n/i18n.h"
#include "kit/app_toast.h"
#include "kit/panel.h"
#include "logic/account_rules.h"
#include "state/app_state.h"
#include "state/fire_and_forget.h"
#include "theme/app_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace plodwise {
namespace {

namespace st = account_style;

// Gap between the counter and the field's right edge; half of it is used below the counter.
constexpr int kCounterInset = 8;
// The field's inner padding and its frame at rest, as its style sheet sets them.
constexpr int kFieldPaddingY = 6;
constexpr int kFieldPaddingX = 8;
constexpr int kFieldBorder = 1;

// The message field; it can keep its lines clear of the counter in its corner.
class MessageField : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    // Viewport margins shrink the text area from below, so lines wrap and scroll above the
    // reserved strip.
    void setBottomReserve(int pixels) { setViewportMargins(0, 0, 0, pixels); }
};

QString tx(const char* key) {
    return I18n::t(QString::fromLatin1(key));
}

} // namespace

FeedbackDialog::FeedbackDialog(AppState& app, QWidget* parent)
    : QWidget(parent)
    , m_app(app) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(st::formSpacing);

    auto* kindRow = new QHBoxLayout;
    kindRow->setSpacing(12);
    auto* kindLabel = new QLabel(tx("feedbackModal.kindLabel").toUpper(), this);
    QFont small = theme::uiFont(theme::sectionFontSize, QFont::DemiBold);
    small.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    kindLabel->setFont(small);
    kindLabel->setStyleSheet(QStringLiteral("color:%1;").arg(theme::textMuted.name()));
    kindRow->addWidget(kindLabel);
    m_kind = new SegmentBar({tx("feedbackModal.kindIssue"), tx("feedbackModal.kindSuggestion")},
                            st::segmentHeight, SegmentBar::Kind::options, this);
    kindRow->addWidget(m_kind, 1);
    layout->addLayout(kindRow);

    m_body = new MessageField(this);
    m_body->setPlaceholderText(tx("feedbackModal.bodyPlaceholder"));
    m_body->setAccessibleName(tx("feedbackModal.bodyPlaceholder"));
    m_body->setTabChangesFocus(true);
    m_body->setFont(theme::uiFont(theme::bodyFontSize));
    m_body->setStyleSheet(
        QStringLiteral("QPlainTextEdit{color:%1;background:%2;border:1px solid "
                       "%3;border-radius:%4px;padding:%7px %8px;}"
                       "QPlainTextEdit:focus{border:%5px solid %6;}")
            .arg(theme::textPrimary.name(), st::fieldFill.name(), theme::cardOutline.name())
            .arg(theme::buttonRadius)
            .arg(theme::focusRingWidth)
            .arg(theme::focusRing.name())
            .arg(kFieldPaddingY)
            .arg(kFieldPaddingX));
    const QFontMetrics fm(m_body->font());
    // Exactly five lines of text, plus the field's padding and frame.
    m_body->setFixedHeight(fm.lineSpacing() * st::feedbackLines + 2 * kFieldPaddingY + 2 * 4 + 4);
    layout->addWidget(m_body);
    // The counter is a child of the field, not of the layout, so placeCounter positions it by
    // hand; it ignores clicks so they reach the text.
    m_counter = new QLabel(m_body);
    m_counter->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_counter->hide();
    // The filter catches the field's resizes, which keeps the counter in its corner.
    m_body->installEventFilter(this);

    m_error = new ErrorLine(this);
    layout->addWidget(m_error);

    // Both buttons are created without a parent; footerRow reparents them into the row that is
    // handed to the frame.
    auto* cancel = outlinedButton(tx("feedbackModal.cancel"), nullptr);
    m_submit = primaryButton(tx("feedbackModal.submit"), nullptr);
    m_footer = footerRow(cancel, m_submit);

    connect(m_body, &QPlainTextEdit::textChanged, this, &FeedbackDialog::bodyChanged);
    connect(cancel, &QAbstractButton::clicked, this, [this] { m_layer.close(); });
    connect(m_submit, &QAbstractButton::clicked, this, &FeedbackDialog::submit);
    // Sets the submit button's text and state before the first show.
    refresh();
}

QString FeedbackDialog::kind() const {
    // Segment 0 is the issue; any other index counts as a suggestion.
    return m_kind->current() == 0 ? QStringLiteral("issue") : QStringLiteral("suggestion");
}

QString FeedbackDialog::counterText() const {
    return m_counter->isHidden() ? QString() : m_counter->text();
}

bool FeedbackDialog::counterAtLimit() const {
    return m_body->toPlainText().size() >= st::feedbackMaxLength;
}

void FeedbackDialog::bodyChanged() {
    QString text = m_body->toPlainText();
    if (text.size() > st::feedbackMaxLength) {
        // Typing or pasting past the limit is cut off there, never inside a surrogate pair.
        qsizetype keep = st::feedbackMaxLength;
        // Example: with a limit of 1000 and a high surrogate at index 999, keeping 1000 characters
        // would split the pair, so 999 are kept.
        if (text.at(keep - 1).isHighSurrogate())
            --keep;
        text.truncate(keep);
        // Blocked so that replacing the text does not emit textChanged and call this method again.
        const QSignalBlocker block(m_body);
        m_body->setPlainText(text);
        // Puts the cursor at the end of the cut text, so typing carries on from there.
        QTextCursor cursor = m_body->textCursor();
        cursor.movePosition(QTextCursor::End);
        m_body->setTextCursor(cursor);
    }
    const qsizetype n = text.size();
    // The counter appears only from feedbackCounterFrom characters on; below that it is hidden and
    // its old text is left unchanged, which is why counterText checks visibility.
    m_counter->setVisible(n >= st::feedbackCounterFrom);
    if (n >= st::feedbackCounterFrom) {
        // At the limit the counter turns bold and red; below the limit it is amber.
        const bool full = n >= st::feedbackMaxLength;
        m_counter->setText(QStringLiteral("%1/%2").arg(n).arg(st::feedbackMaxLength));
        m_counter->setFont(
            theme::uiFont(theme::tileLabelFontSize + 1, full ? QFont::Bold : QFont::Normal));
        // On the field's own fill, so that text running under it does not show through.
        m_counter->setStyleSheet(
            QStringLiteral("color:%1;background:%2;padding:0 3px;")
                .arg((full ? theme::dangerRed : theme::amber).name(), st::fieldFill.name()));
        // Resized to its new text before placeCounter reads its width and height.
        m_counter->adjustSize();
    }
    placeCounter();
}

void FeedbackDialog::placeCounter() {
    // Anchored to the field's bottom-right corner, kCounterInset from the right and half of that
    // from the bottom.
    m_counter->move(m_body->width() - m_counter->width() - kCounterInset,
                    m_body->height() - m_counter->height() - kCounterInset / 2);
    m_counter->raise();
    // While the counter shows, the lines end above it instead of running under it; the
    // last line stays in view.
    const int reserve = m_counter->isHidden() ? 0
                                              : m_counter->height() + kCounterInset / 2 -
                                                    kFieldPaddingY - kFieldBorder;
    static_cast<MessageField*>(m_body)->setBottomReserve(std::max(0, reserve));
    // Changing the margin can push the cursor's line out of view.
    m_body->ensureCursorVisible();
}

bool FeedbackDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_body && event->type() == QEvent::Resize)
        placeCounter();
    // Events are never consumed here, so the field still handles its resize.
    return QWidget::eventFilter(watched, event);
}

void FeedbackDialog::refresh() {
    m_submit->setText(m_busy ? tx("feedbackModal.submitting") : tx("feedbackModal.submit"));
    m_submit->setEnabled(!m_busy);
    m_submit->updateGeometry();
}

void FeedbackDialog::submit() {
    // A second click while a send is running is ignored.
    if (m_busy)
        return;
    const QString text = m_body->toPlainText().trimmed();
    // The previous error is cleared before the text is checked again.
    m_error->setMessage(std::nullopt);
    if (text.isEmpty()) {
        m_error->setMessage(tx("feedbackModal.bodyRequired"));
        // The error line makes the card taller, so the card is measured again.
        m_layer.relayout();
        return;
    }
    m_busy = true;
    refresh();
    // The kind is read now, so switching it later does not change what is sent.
    fireAndForget(runSubmit(text, kind()), "sending feedback");
}

QCoro::Task<void> FeedbackDialog::runSubmit(QString text, QString kind) {
    // The dialog may be closed and deleted while this awaits; self becomes null then, and app is
    // copied so it stays reachable without this.
    const QPointer<FeedbackDialog> self(this);
    AppState& app = m_app;
    // The thank-you toast must outlive the dialog.
    const QPointer<QWidget> host(window());
    std::optional<QString> error;
    try {
        // requireSession is awaited first; if it fails, the failure lands in the same handlers as
        // a failed send.
        const ServicesPtr services = co_await requireSession(app);
        co_await services->feedback.submit(text, kind);
    } catch (const FeedbackRateLimited& e) {
        error = I18n::t(QStringLiteral("feedbackModal.rateLimited"),
                        {{"time", retryDuration(e.retryAfterSeconds())}});
    } catch (const ApiException&) {
        error = tx("feedbackModal.error");
    } catch (...) {
        logFailure("sending feedback", std::current_exception());
        error = tx("feedbackModal.networkError");
    }
    // On success the layer closes if the dialog still exists, then the toast shows on the window
    // if that still exists.
    if (!error) {
        if (self)
            self->m_layer.close();
        if (host)
            AppToast::show(host, tx("feedbackModal.thanks"));
        co_return;
    }
    // On failure, only a dialog that still exists is unlocked and shows the message; the card is
    // measured again to fit it.
    if (self) {
        self->m_busy = false;
        self->m_error->setMessage(error);
        self->refresh();
        self->m_layer.relayout();
    }
}

FeedbackDialog* showFeedbackDialog(QWidget* anyWidget, AppState& app) {
    auto* dialog = new FeedbackDialog(app);
    DialogFrame frame;
    frame.title = tx("feedbackModal.title");
    frame.width = st::dialogWidth;
    // The footer row goes into the card's footer rather than into the body.
    frame.footer = dialog->footer();
    frame.initialFocus = dialog->bodyField();
    // The layer is set only after opening, so closing and relayout work from then on.
    dialog->setLayer(openAccountDialog(anyWidget, dialog, frame));
    return dialog;
}

} // namespace plodwise
