#pragma once

#include "kit/overlay_host.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QLabel;
class QPlainTextEdit;

namespace plodwise {

class AppState;
class DialogButton;
class ErrorLine;
class SegmentBar;

// A short message to the makers, marked as a problem or a suggestion. The server limits how
// often; the dialog says when to try again.
class FeedbackDialog : public QWidget {
    Q_OBJECT

public:
    explicit FeedbackDialog(AppState& app, QWidget* parent = nullptr);

    void setLayer(LayerHandle layer) { m_layer = layer; }
    QWidget* footer() const { return m_footer; }

    QString kind() const;
    SegmentBar* kindBar() const { return m_kind; }
    QPlainTextEdit* bodyField() const { return m_body; }
    // The counter's text; empty while it is hidden.
    QString counterText() const;
    QLabel* counterLabel() const { return m_counter; }
    bool counterAtLimit() const;
    ErrorLine* errorLine() const { return m_error; }
    DialogButton* submitButton() const { return m_submit; }

    void submit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<void> runSubmit(QString text, QString kind);
    void bodyChanged();
    void placeCounter();
    void refresh();

    AppState& m_app;
    LayerHandle m_layer;
    bool m_busy = false;
    SegmentBar* m_kind;
    QPlainTextEdit* m_body;
    QLabel* m_counter;
    ErrorLine* m_error;
    QWidget* m_footer;
    DialogButton* m_submit;
};

FeedbackDialog* showFeedbackDialog(QWidget* anyWidget, AppState& app);

} // namespace plodwise
