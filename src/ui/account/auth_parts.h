#pragma once

#include "kit/hover_button.h"

#include <QLabel>
#include <QWidget>

namespace plodwise {

// The smaller pieces of the sign-in dialog.

// A rule with a word ("or") at its middle.
class OrDivider : public QWidget {
    Q_OBJECT

public:
    explicit OrDivider(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A wide button of the sign-in dialog: the white browser sign-in button with its mark, or the
// outlined guest button. Disabled, it is faded and ignores taps.
class WideButton : public HoverButton {
    Q_OBJECT

public:
    enum class Look { light, outlined };

    WideButton(Look look, const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    QRectF bodyRect() const override;
    qreal bodyRadius() const override;
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
};

// A small grey text link, blue and underlined under the pointer.
class TextLink : public HoverButton {
    Q_OBJECT

public:
    explicit TextLink(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Rich text of plain and bold runs, each escaped; marks other than <strong> show as typed.
QString strongRunsHtml(const QString& text, const QColor& plain, const QColor& bold);

} // namespace plodwise
