#pragma once

#include <QPointer>
#include <QScrollBar>
#include <QTimer>

class QAbstractScrollArea;

namespace plodwise {

// A vertical scroll bar that floats over the right edge of a scroll area instead of taking
// room from it, so the content keeps its width whether or not it overflows. It shows while
// the list scrolls and while the pointer is on it, and goes once the list has been still for
// theme::scrollBarLingerDuration.
class OverlayScrollBar : public QScrollBar {
    Q_OBJECT

public:
    explicit OverlayScrollBar(QAbstractScrollArea* area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void place();
    void reveal();
    void lingerOver();

    QPointer<QAbstractScrollArea> m_area;
    QTimer m_linger;
};

} // namespace plodwise
