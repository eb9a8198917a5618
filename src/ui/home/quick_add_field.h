#pragma once

#include "logic/quick_add.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace plodwise {

class AppState;
class BusyArc;
class QuickAddEdit;

// A task typed as one line. While typing, the words that say when, how often, the reminder
// and the count are tinted in the line and a preview under it says what will be made; Enter
// checks it as the editor does and creates it, Escape clears the line and leaves it. Needs
// nothing but the state, so any window can host it.
class QuickAddField : public QWidget {
    Q_OBJECT

public:
    explicit QuickAddField(AppState& app, QWidget* parent = nullptr);

    // Gives the line the keyboard focus.
    void focusField();

    QLineEdit* lineEdit() const;
    // What the line reads as now.
    const QuickAdd& parsed() const { return m_parsed; }
    // The preview and error lines' texts, empty while hidden.
    QString preview() const;
    QString error() const;
    bool isSending() const { return m_sending; }

    // Checks the line and, when it passes, sends it. Does nothing while a send runs.
    void submit();

signals:
    // The task was created (the line is empty again).
    void added();
    // Escape: the line was cleared and wants the focus to go elsewhere.
    void left();

protected:
    void changeEvent(QEvent* event) override;

private:
    // Sends the request; the field may be gone by the time the answer comes.
    static QCoro::Task<void> create(AppState& app, QPointer<QuickAddField> field, QJsonObject body);
    void reparse();
    void describe();
    void retranslate();
    void setError(const QString& key);
    void setSending(bool sending);
    void finishSend(bool failed);
    void leave();

    AppState& m_app;
    QuickAdd m_parsed;
    QString m_errorKey;
    bool m_sending = false;
    QuickAddEdit* m_edit = nullptr;
    QLabel* m_preview = nullptr;
    QLabel* m_error = nullptr;
    BusyArc* m_busy = nullptr;
};

} // namespace plodwise
