#pragma once

#include "kit/hover_button.h"

#include <QList>
#include <QVariantAnimation>
#include <QWidget>

namespace plodwise {

// One segment of a segment bar: filled blue with white text when selected, grey and brightening
// under the pointer otherwise; the fill fades between the two.
class SegmentButton : public HoverButton {
    Q_OBJECT

public:
    explicit SegmentButton(const QString& text, QWidget* parent = nullptr);

    void setSelected(bool selected, bool animated);
    bool isSelected() const { return isChecked(); }
    QSize sizeHint() const override;

protected:
    qreal bodyRadius() const override;
    void paintEvent(QPaintEvent* event) override;

private:
    QVariantAnimation m_fill;
    qreal m_fillValue = 0;
};

// A row of equal segments of which one is selected: the sign-in dialog's tabs and the
// feedback dialog's kind.
class SegmentBar : public QWidget {
    Q_OBJECT

public:
    // The segments are pages of one form (tabs) or the options of one choice (radio buttons).
    enum class Kind { tabs, options };

    SegmentBar(const QStringList& labels, int height, Kind kind, QWidget* parent = nullptr);

    int current() const { return m_current; }
    void setCurrent(int index, bool animated = true);
    SegmentButton* segment(int index) const { return m_segments.at(index); }
    void setLabels(const QStringList& labels);

signals:
    // The user picked a segment (also the one already selected).
    void picked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<SegmentButton*> m_segments;
    int m_current = 0;
};

} // namespace plodwise
