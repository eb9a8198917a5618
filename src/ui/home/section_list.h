#pragma once

#include "home/row_geometry.h"
#include "logic/day_summary.h"

#include <QCoro/QCoroTask>

#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <unordered_map>
#include <vector>

class QKeyEvent;
class QScrollArea;

namespace plodwise {

class AppState;
class Clock;
class TaskRow;

// The day's sections: a header per shown section, the to-do section's placeholder when it is
// empty, and one TaskRow per task with the controls its section allows. Every action becomes
// one call of TasksNotifier.
//
// Built for thousands of tasks: every row's height comes from font metrics (cached per task
// record, width and view state), and only the rows in or near the visible part of the
// enclosing scroll area are widgets, taken from a pool of recycled rows. Rows far below the
// visible part first stand at one line's height; they are measured a few milliseconds at a
// time once the list is on screen, and at once when something needs their place. View state (open
// description, edit in progress, hover) is kept per task id and survives new lists; a new list
// rebinds only the rows whose task or place changed.
class SectionList : public QWidget {
    Q_OBJECT

public:
    explicit SectionList(AppState& app, QWidget* parent = nullptr);
    ~SectionList() override;

    void setSections(const QList<ShownSection>& sections, QDate today);

    // The header of a shown section, or nullptr when the section is not shown.
    QWidget* sectionHeader(SectionKind kind) const;
    // The to-do section's placeholder, or nullptr when it is not shown.
    QWidget* emptyPlaceholder() const;

    // The row widget showing the task, when it has one now.
    TaskRow* rowFor(qint64 id) const { return m_bound.value(id); }
    QList<TaskRow*> rows() const { return m_bound.values(); }
    // Row widgets made so far (in use and in the pool).
    int rowWidgetCount() const { return int(m_allRows.size()); }
    // Where the task's row lies in this widget, even without a widget; empty when absent.
    QRect rowRect(qint64 id);
    // Measures the rows that still have an estimated height, so every place is exact.
    void measureAll();
    bool allMeasured() const { return m_firstEstimated >= m_entries.size(); }
    // The view state kept for the task; nullptr when it has none.
    const RowViewState* viewState(qint64 id) const;
    // Scrolls the task's row into view and gives it the keyboard focus.
    TaskRow* focusTask(qint64 id);
    // The task with the keyboard's attention (0: none).
    qint64 currentTask() const { return m_current; }

    const Clock& clock() const;
    // The section the task is shown in.
    const ShownSection& sectionOf(qint64 id) const;

signals:
    // The bell of a task that is not ringing was tapped.
    void reminderPopoverRequested(qint64 taskId, const QRect& bellRectInWindow);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TaskRow;

    struct Entry {
        RowInputs inputs;
        int section = 0;
        int y = 0;
        int height = 0;
    };
    struct CachedHeight {
        RowInputs inputs;
        int width = 0;
        bool expanded = false;
        bool editing = false;
        int height = 0;
    };

    // Row actions.
    void rowCheck(qint64 id, qint64 count);
    void rowEdit(qint64 id, const QJsonObject& changes, const RowViewState& typed);
    void rowDelete(qint64 id);
    void rowPostpone(qint64 id);
    void rowPickup(qint64 id);
    void rowReorder(qint64 id, const QString& direction);
    void rowBell(qint64 id, const QRect& rect);
    void rowResized(TaskRow* row);
    void rowFocused(TaskRow* row);
    // A row made new widgets: the rows' places in the focus chain are looked up again.
    void rowControlsChanged();
    bool rowKey(TaskRow* row, QKeyEvent* event);

    QCoro::Task<void> sendEdit(qint64 id, QJsonObject changes, RowViewState typed);
    QCoro::Task<void> sendChange(qint64 id, int kind);
    void changeFailed();

    RowViewState& stateOf(qint64 id);
    // The row's measured height, from the cache when it holds one; with `measure` false an
    // uncached row gives 0.
    int heightOf(const Entry& entry, bool measure = true);
    // Places every header and row again: rows above `exactTo` (in this widget's
    // coordinates) measured, those below it from the cache or estimated.
    void relayout();
    void relayout(int exactTo);
    // Measures estimated rows for a few milliseconds, then comes back on the next turn.
    void measureSome();
    // Makes widgets for the rows near the visible area and releases the others.
    void updateWindow();
    // `order`: indexes of the entries that have a row now.
    void followListOrderWithTab(std::vector<int> order);
    QRect visibleArea() const;
    void findScrollArea();
    void scrollToEntry(int index);
    void retranslate();
    int entryIndex(qint64 id) const { return m_index.value(id, -1); }

    AppState& m_app;
    QList<ShownSection> m_sections;
    QDate m_today;
    std::vector<Entry> m_entries;
    QHash<qint64, int> m_index;
    QHash<qint64, CachedHeight> m_heights;
    std::unordered_map<qint64, RowViewState> m_view;
    QHash<qint64, TaskRow*> m_bound;
    QList<TaskRow*> m_pool;
    QList<TaskRow*> m_allRows;
    QList<TaskRow*> m_tabOrder; // the bound rows in list order, as the focus chain has them
    QHash<TaskRow*, QList<QWidget*>> m_rowControls; // each row's focus chain, in order
    QList<QWidget*> m_headers;                      // one per shown section
    QWidget* m_empty = nullptr;
    QPointer<QScrollArea> m_scroll;
    qint64 m_current = 0;
    bool m_rebindAll = false;
    bool m_updating = false;
    size_t m_firstEstimated = 0; // entries from here on may have an estimated height
    bool m_measuring = false;    // measureSome() is due
};

} // namespace plodwise
