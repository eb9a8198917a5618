#pragma once

#include "kit/hover_button.h"

#include <QLineEdit>
#include <QList>
#include <QPair>
#include <QVariantAnimation>
#include <QWidget>

class QLabel;
class QPlainTextEdit;

namespace plodwise {

// One option of a segmented control: filled blue when selected, grey text otherwise.
class SegmentItem : public HoverButton {
    Q_OBJECT

public:
    SegmentItem(const QString& key, const QString& label, QWidget* parent = nullptr);
    QString key() const { return m_key; }

protected:
    QRectF bodyRect() const override;
    qreal bodyRadius() const override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_key;
};

// A rounded frame of options side by side, one of them selected. A tap reports the option's
// key (also for the one already selected); the owner selects it.
class SegmentedControl : public QWidget {
    Q_OBJECT

public:
    // Options as (key, translation key of the label), in order.
    explicit SegmentedControl(const QList<QPair<QString, QString>>& options,
                              QWidget* parent = nullptr);

    void setSelected(const QString& key);
    QString selected() const { return m_selected; }
    QList<SegmentItem*> items() const { return m_items; }
    SegmentItem* item(const QString& key) const;

signals:
    void chosen(const QString& key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    QList<QPair<QString, QString>> m_options;
    QList<SegmentItem*> m_items;
    QString m_selected;
};

// A weekday of the weekly rule: its narrowest name, blue when selected.
class WeekdayChip : public HoverButton {
    Q_OBJECT

public:
    explicit WeekdayChip(int weekday, QWidget* parent = nullptr);
    int weekday() const { return m_weekday; }
    QSize sizeHint() const override;

protected:
    QRectF bodyRect() const override;
    qreal bodyRadius() const override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    int m_weekday;
};

// A small number field (two digits). While typing, a number reports itself limited to
// 1 … max and the text stays as typed; Enter settles the text on that number (1 for none)
// and lets go of the focus.
class NumberField : public QLineEdit {
    Q_OBJECT

public:
    NumberField(int max, QWidget* parent = nullptr);

signals:
    void valueChanged(int value);

private:
    int m_max;
};

// A text input that holds at most `max` characters as people count them, with a counter in
// its bottom-right corner once 20 or fewer remain (amber, then red and bolder at the limit).
// One line runs submitted() on Enter; several lines take Enter as a new line.
class CountedTextField : public QWidget {
    Q_OBJECT

public:
    CountedTextField(int max, int lines, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void setPlaceholder(const QString& text);
    QWidget* input() const;
    QLineEdit* lineEdit() const { return m_line; }
    QPlainTextEdit* textEdit() const { return m_multi; }
    // The counter's text, empty while it is hidden.
    QString counterText() const;
    bool counterAtLimit() const;

signals:
    void textChanged(const QString& text);
    void submitted();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void enforce();
    void placeCounter();

    int m_max;
    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_multi = nullptr;
    QLabel* m_counter = nullptr;
    bool m_enforcing = false;
};

// The reminder switch: a small square box and a bell. On: a blue box with a white tick and
// an amber ringing bell; off: an empty box and a grey bell struck through.
class ReminderToggle : public HoverButton {
    Q_OBJECT

public:
    explicit ReminderToggle(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    QRectF bodyRect() const override;
    qreal bodyRadius() const override;
    void paintEvent(QPaintEvent* event) override;
};

// A small white arc that turns while shown (the busy add button).
class BusyArc : public QWidget {
    Q_OBJECT

public:
    explicit BusyArc(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QVariantAnimation m_turn;
};

// A field label: small, grey, upper case.
QLabel* fieldLabel(const QString& key, QWidget* parent);
// A hint beside a control.
QLabel* editorHint(const QString& key, QWidget* parent);

} // namespace plodwise
