#pragma once

#include "kit/overlay_host.h"
#include "models/task.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class QLabel;

namespace plodwise {

class AppState;
class HoverButton;
class TimeField;

// Where the popover goes for a bell at `anchor` (window coordinates) in a window of `window`
// size: under the bell, or above it when there is no room below; always 8 px inside.
QRect reminderPopoverRect(const QRect& anchor, const QSize& window);

// The small panel under a task's bell: the time of the task's reminder, Set, and Clear when
// it has one. Set stores the next instant at that time; a time already past is refused with
// a message and the panel stays. It closes once the server has taken the change.
class ReminderPopover : public QWidget {
    Q_OBJECT

public:
    ReminderPopover(AppState& app, Task task, QWidget* parent = nullptr);

    TimeField* timeField() const { return m_time; }
    HoverButton* setButton() const { return m_set; }
    // nullptr when the task has no reminder to clear.
    HoverButton* clearButton() const { return m_clear; }
    bool isBusy() const { return m_busy; }

    QSize sizeHint() const override;

signals:
    // The change is stored: close.
    void finished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void onSet();
    void setBusy(bool busy);
    void retranslate();
    QCoro::Task<void> apply(std::optional<qint64> at);

    AppState& m_app;
    Task m_task;
    bool m_busy = false;
    QLabel* m_caption = nullptr;
    TimeField* m_time = nullptr;
    HoverButton* m_set = nullptr;
    HoverButton* m_clear = nullptr;
};

// Opens the popover for `task` under the bell at `anchor` (window coordinates); a click
// anywhere outside it, or Escape, closes it without saving.
LayerHandle showReminderPopover(QWidget* anyWidgetInWindow, AppState& app, const Task& task,
                                const QRect& anchor);

} // namespace plodwise
