#pragma once

#include "kit/hover_button.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <functional>
#include <optional>

namespace plodwise {

class ApiException;
class IconButton;

// What an account form's error box shows: a message and, when both are given, a link under it.
struct AuthErr {
    QString message;
    QString actionLabel;
    std::function<void()> action;
};

// A refusal as an account form shows it: the network message when no answer came, else the
// server's own.
AuthErr refusalOf(const ApiException& error);

// A one-line filled text field; its hint is also its accessible name.
class AuthField : public QLineEdit {
    Q_OBJECT

public:
    enum class Kind { text, email };

    AuthField(const QString& hint, Kind kind = Kind::text, QWidget* parent = nullptr);
};

// A password field with an eye button that shows or hides the text of this field alone.
// Hidden by default; the text cannot be copied or dragged out while hidden, and the input
// method is told it is secret (no prediction, no learning).
class PasswordField : public QWidget {
    Q_OBJECT

public:
    explicit PasswordField(const QString& hint, QWidget* parent = nullptr);
    ~PasswordField() override;

    QString text() const;
    void clear();
    bool isRevealed() const;
    void setRevealed(bool revealed);
    QLineEdit* edit() const { return m_edit; }
    IconButton* eyeButton() const { return m_eye; }

signals:
    void returnPressed();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void retranslate();

    QLineEdit* m_edit;
    IconButton* m_eye;
};

// The six-digit code field: digits only, at most six, centred, monospaced and spaced out.
class CodeField : public QLineEdit {
    Q_OBJECT

public:
    explicit CodeField(QWidget* parent = nullptr);
};

// The small button beside the code field; disabled it is faded and ignores taps.
class VerifySendButton : public HoverButton {
    Q_OBJECT

public:
    explicit VerifySendButton(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    QRectF bodyRect() const override;
    qreal bodyRadius() const override;
    void paintEvent(QPaintEvent* event) override;
};

// The code field and its send button, whose label and state follow the cooldown.
class VerifyRow : public QWidget {
    Q_OBJECT

public:
    explicit VerifyRow(QWidget* parent = nullptr);

    CodeField* field() const { return m_field; }
    VerifySendButton* sendButton() const { return m_send; }
    void setState(qint64 cooldownSeconds, bool sending, bool codeSent);

signals:
    void sendRequested();

private:
    CodeField* m_field;
    VerifySendButton* m_send;
};

// A small link-styled pill under an error message.
class DeepLink : public HoverButton {
    Q_OBJECT

public:
    explicit DeepLink(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    QRectF bodyRect() const override;
    qreal bodyRadius() const override;
    void paintEvent(QPaintEvent* event) override;
};

// A red-tinted box with an error message and, when the error has one, its link. Hidden while
// there is no error. The message is shown as plain text: it may be the server's.
class AuthErrorBox : public QFrame {
    Q_OBJECT

public:
    explicit AuthErrorBox(QWidget* parent = nullptr);

    void setError(std::optional<AuthErr> error);
    QString message() const;
    DeepLink* link() const { return m_link; }

private:
    QLabel* m_message;
    DeepLink* m_link;
    std::function<void()> m_action;
};

// One line of red text with room above it; hidden while there is no message.
class ErrorLine : public QLabel {
    Q_OBJECT

public:
    explicit ErrorLine(QWidget* parent = nullptr);
    void setMessage(const std::optional<QString>& message);
};

// A small grey text in the dialogs' hint style.
QLabel* hintLabel(const QString& text, QWidget* parent);

} // namespace plodwise
