#pragma once

#include "kit/hover_button.h"

#include <QWidget>

class QScrollArea;

namespace plodwise {

// One value of a time panel: the current one filled blue, the others lit under the pointer.
class TimePanelItem : public HoverButton {
    Q_OBJECT

public:
    TimePanelItem(int value, bool current, bool hours, QWidget* parent = nullptr);
    int value() const { return m_value; }
    bool isCurrent() const { return m_current; }

protected:
    QRectF bodyRect() const override;
    qreal bodyRadius() const override;
    void paintEvent(QPaintEvent* event) override;

private:
    int m_value;
    bool m_current;
};

// The short scrolling list of hours or minutes a time field offers, opened centred on the
// current value. Up and Down move between values, Home and End to the ends, Enter picks.
class TimePanel : public QWidget {
    Q_OBJECT

public:
    // `hours` says which list it is (for names); `current` is the field's value of that part.
    TimePanel(bool hours, const QList<int>& values, int current, QWidget* parent = nullptr);

    QList<TimePanelItem*> items() const { return m_items; }
    // The current value's item, or the first one.
    TimePanelItem* startItem() const;
    int scrollOffset() const;
    bool isHours() const { return m_hours; }

signals:
    void picked(int value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void focusItem(int index);
    // Moves the highlight for an arrow, page, Home or End key; false for any other key.
    bool moveByKey(int key);

    bool m_hours;
    int m_initialOffset = -1; // applied when first shown
    QScrollArea* m_scroll = nullptr;
    QList<TimePanelItem*> m_items;
};

} // namespace plodwise
