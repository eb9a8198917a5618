/*
 * Lays out the day's sections as one tall widget: a header per section, an optional empty
 * placeholder, and a flat list of entries that each hold a task's row inputs, its y and its
 * height. Heights come from layoutRow and are cached per task id; rows near the visible part are
 * measured at once, and the rest are measured in short slices on later event loop turns. Only
 * entries within the visible area plus overscan get a TaskRow widget, taken from a pool of unbound
 * ones. Row actions go to the task notifier as fire-and-forget coroutines, and a failure shows a
 * toast.
 */
#include "home/section_list.h"

#include "api/errors.h"
#include "home/delete_dialog.h"
#include "home/row_style.h"
#include "home/task_row.h"
#include "i18n/i18n.h"
#include "kit/accessibility.h"
#include "kit/app_toast.h"
#include "state/app_state.h"
#include "state/fire_and_forget.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <climits>

namespace plodwise {

namespace rs = rowstyle;

namespace {

// Passed as an int to sendChange, where it picks both the notifier call and the text logged on
// failure.
enum ChangeKind { kPostpone, kPickup, kDelete };

// A section's title in upper case with the number of its tasks in a small badge.
class SectionHeader : public QWidget {
public:
    explicit SectionHeader(QWidget* parent)
        : QWidget(parent) {
        setFixedHeight(rs::headerHeight);
    }

    // The count is also given as the accessible description, so a screen reader hears the number
    // the badge draws.
    void set(const QString& title, int count, bool red) {
        m_title = title;
        m_count = count;
        m_red = red;
        setAccessibleName(title);
        setAccessibleDescription(QString::number(count));
        update();
    }

protected:
    // The baseline sits 12 px above the bottom: at headerHeight 34 that is y 22. The badge starts
    // 8 px after the spaced title's advance. Its width is the count's advance plus 12, at least
    // 20, and its height is ascent plus 6, with a radius of half that height, so it forms a pill.
    // The count font has no letter spacing, so it is measured with its own metrics.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QFont font = theme::uiFont(rs::headerFontSize, QFont::Bold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, rs::headerLetterSpacing);
        p.setFont(font);
        const QString text = m_title.toUpper();
        const QFontMetrics fm(font);
        const int baseline = height() - 12;
        p.setPen(m_red ? rs::overdueHeaderText : rs::headerText);
        p.drawText(QPoint(4, baseline), text);
        // The count badge after the title.
        QFont small = theme::uiFont(rs::headerFontSize, QFont::Bold);
        const QString count = QString::number(m_count);
        const QFontMetrics sm(small);
        const int w = std::max(20, sm.horizontalAdvance(count) + 12);
        const QRectF badge(4 + fm.horizontalAdvance(text) + 8, baseline - fm.ascent() - 2, w,
                           fm.ascent() + 6);
        QPainterPath path;
        path.addRoundedRect(badge, badge.height() / 2, badge.height() / 2);
        p.fillPath(path, m_red ? rs::overdueBadgeFill : rs::headerBadgeFill);
        p.setFont(small);
        p.setPen(m_red ? rs::overdueBadgeText : rs::headerBadgeText);
        p.drawText(badge, Qt::AlignCenter, count);
    }

private:
    QString m_title;
    int m_count = 0;
    bool m_red = false;
};

// The to-do section's placeholder: a party popper over "nothing left", in a dashed outline.
class EmptyPlaceholder : public QWidget {
public:
    explicit EmptyPlaceholder(QWidget* parent)
        : QWidget(parent) {
        setFixedHeight(rs::emptyHeight);
    }

    void setText(const QString& text) {
        m_text = text;
        setAccessibleName(text);
        update();
    }

protected:
    // The outline is inset by half a pixel so the 1 px dashed pen lands on whole pixels. The
    // emoji, a 6 px gap and the text are centred as one block: with an emoji 40 px and text 16 px
    // tall, top = (120 − 40 − 6 − 16) / 2 = 29.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), rs::cardRadius,
                            rs::cardRadius);
        QPen pen(rs::emptyOutline, 1);
        pen.setDashPattern({rs::emptyDash, rs::emptyDashGap});
        pen.setCapStyle(Qt::FlatCap);
        p.strokePath(path, pen);
        const QFont emoji = theme::emojiFont(rs::emptyEmojiSize);
        const QFont text = theme::uiFont(theme::smallFontSize);
        const int emojiHeight = QFontMetrics(emoji).height();
        const int textHeight = QFontMetrics(text).height();
        const int top = (height() - emojiHeight - 6 - textHeight) / 2;
        p.setOpacity(0.5);
        p.setFont(emoji);
        p.drawText(QRect(0, top, width(), emojiHeight), Qt::AlignCenter,
                   QString::fromUtf8("\U0001F389"));
        p.setOpacity(1);
        p.setFont(text);
        p.setPen(rs::emptyText);
        p.drawText(QRect(0, top + emojiHeight + 6, width(), textHeight), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

} // namespace

// Five headers are made up front and reused by section index; retranslate shows as many as there
// are sections and hides the rest.
SectionList::SectionList(AppState& app, QWidget* parent)
    : QWidget(parent)
    , m_app(app) {
    setFocusPolicy(Qt::NoFocus);
    setAccessibleRole(this, QAccessible::List);
    for (int i = 0; i < 5; ++i) {
        auto* header = new SectionHeader(this);
        header->hide();
        m_headers.append(header);
    }
    m_empty = new EmptyPlaceholder(this);
    m_empty->hide();
    // Cached heights were measured with the old texts, so they are dropped. The bound rows are
    // rebound on the next updateWindow even though their inputs still compare equal.
    connect(&app.locale(), &LocaleController::changed, this, [this] {
        // Texts and fonts change, and with them every height.
        m_heights.clear();
        m_rebindAll = true;
    });
    // Rebuilding from the stored sections refreshes each entry's ringing flag, which is part of
    // the inputs rows compare on.
    connect(&app.reminders(), &ReminderController::ringingChanged, this,
            [this] { setSections(m_sections, m_today); });
}

SectionList::~SectionList() = default;

const Clock& SectionList::clock() const {
    return m_app.clock();
}

// An unknown id gets a shared default-constructed section instead of an out-of-range access.
const ShownSection& SectionList::sectionOf(qint64 id) const {
    static const ShownSection none{};
    const int i = entryIndex(id);
    return i < 0 ? none : m_sections.at(m_entries[i].section);
}

// Headers are indexed like m_sections, so the header at a section's position is that section's
// header.
QWidget* SectionList::sectionHeader(SectionKind kind) const {
    for (qsizetype i = 0; i < m_sections.size(); ++i) {
        if (m_sections[i].kind == kind)
            return m_headers.at(i);
    }
    return nullptr;
}

QWidget* SectionList::emptyPlaceholder() const {
    return m_empty->isHidden() ? nullptr : m_empty;
}

// Measures every row first, so the rect's y and height are exact rather than one-line estimates.
QRect SectionList::rowRect(qint64 id) {
    measureAll();
    const int i = entryIndex(id);
    if (i < 0)
        return {};
    return QRect(0, m_entries[i].y, width(), m_entries[i].height);
}

const RowViewState* SectionList::viewState(qint64 id) const {
    const auto it = m_view.find(id);
    return it == m_view.end() ? nullptr : &it->second;
}

// Creates a default, closed state the first time an id is asked for; bound rows keep a pointer to
// this entry.
RowViewState& SectionList::stateOf(qint64 id) {
    return m_view[id];
}

// Flattens the sections into m_entries in display order and maps each task id to its entry index.
// Each row's controls are decided here from its section and task.
void SectionList::setSections(const QList<ShownSection>& sections, QDate today) {
    m_sections = sections;
    m_today = today;
    const QSet<qint64>& ringing = m_app.reminders().ringing();
    m_entries.clear();
    m_index.clear();
    size_t total = 0;
    for (const ShownSection& s : sections)
        total += size_t(s.tasks.size());
    m_entries.reserve(total);
    for (qsizetype si = 0; si < sections.size(); ++si) {
        const ShownSection& s = sections[si];
        const qsizetype n = s.tasks.size();
        for (qsizetype i = 0; i < n; ++i) {
            Entry e;
            e.section = int(si);
            RowInputs& in = e.inputs;
            in.task = s.tasks[i];
            in.controls = rowControls(s, in.task);
            in.showDate = s.showDate;
            in.isOverdue = s.isOverdue;
            in.isUpcoming = s.isUpcoming;
            in.isDoneSection = s.isDoneSection;
            in.isFirst = i == 0;
            in.isLast = i == n - 1;
            in.ringing = ringing.contains(in.task->id);
            in.today = today;
            m_index.insert(in.task->id, int(m_entries.size()));
            m_entries.push_back(std::move(e));
        }
    }
    // View state of tasks that are gone goes with them.
    for (auto it = m_view.begin(); it != m_view.end();) {
        if (!m_index.contains(it->first) && !m_bound.contains(it->first))
            it = m_view.erase(it);
        else
            ++it;
    }
    // Heights of vanished tasks stay cached for a while in case they return, but the cache is
    // cleared once it holds more than twice as many as there are entries: with 50 entries, at 101.
    if (m_heights.size() > qsizetype(m_entries.size()) * 2)
        m_heights.clear();
    // Headers are shown or hidden before relayout places them.
    retranslate();
    relayout();
}

void SectionList::retranslate() {
    for (qsizetype i = 0; i < m_headers.size(); ++i) {
        auto* header = static_cast<SectionHeader*>(m_headers[i]);
        if (i < m_sections.size()) {
            const ShownSection& s = m_sections[i];
            header->set(I18n::t(s.titleKey), int(s.tasks.size()), s.redHeader);
            header->show();
        } else {
            header->hide();
        }
    }
    static_cast<EmptyPlaceholder*>(m_empty)->setText(
        I18n::t(QStringLiteral("sections.emptyToday")));
}

// A cached height is reused only when the width, the expanded and editing flags, and the inputs
// all match. Without measure, a miss returns 0, which relayout takes as not yet measured. Tasks
// with no view state are measured as closed, and the layout is made without keeping text layouts.
int SectionList::heightOf(const Entry& entry, bool measure) {
    const int w = width();
    const qint64 id = entry.inputs.task->id;
    const auto vs = m_view.find(id);
    const bool expanded = vs != m_view.end() && vs->second.expanded;
    const bool editing = vs != m_view.end() && vs->second.editing;
    auto it = m_heights.find(id);
    if (it != m_heights.end() && it->width == w && it->expanded == expanded &&
        it->editing == editing && it->inputs.sameAs(entry.inputs))
        return it->height;
    if (!measure)
        return 0;
    static const RowViewState closed;
    const RowViewState& state = vs != m_view.end() ? vs->second : closed;
    const int h = layoutRow(entry.inputs, state, w, false).height;
    m_heights.insert(id, {entry.inputs, w, expanded, editing, h});
    return h;
}

// With a viewport from y 0 to 799, rows starting at or above 799 + 320 + 800 = 1919 are measured
// now.
void SectionList::relayout() {
    // What shows, and a screen more below it, is measured now; the rest can wait.
    const QRect visible = visibleArea();
    relayout(visible.bottom() + rs::overscan + visible.height());
}

// Places headers, the placeholder and rows top to bottom, measuring rows that start at or above
// exactTo and giving the others minHeight. m_firstEstimated ends as the index of the first row
// still estimated, or the entry count when every row is exact. Below 200 px wide every row gets
// minHeight without being marked as estimated, so no background measuring starts.
void SectionList::relayout(int exactTo) {
    // Before the list has its width, rows are not measured: the first resize does it.
    const bool measured = width() >= 200;
    m_firstEstimated = m_entries.size();
    int y = 0;
    bool emptyShown = false;
    size_t e = 0;
    for (qsizetype si = 0; si < m_sections.size(); ++si) {
        const ShownSection& s = m_sections[si];
        m_headers[si]->setGeometry(0, y, width(), rs::headerHeight);
        y += rs::headerHeight;
        // Only a section with no tasks and showEmpty gets the placeholder; one placeholder widget
        // serves the list.
        if (s.tasks.isEmpty() && s.showEmpty) {
            m_empty->setGeometry(0, y, width(), rs::emptyHeight);
            emptyShown = true;
            y += rs::emptyHeight + rs::rowGap;
        }
        for (qsizetype i = 0; i < s.tasks.size(); ++i, ++e) {
            Entry& entry = m_entries[e];
            entry.y = y;
            entry.height = measured ? heightOf(entry, y <= exactTo) : rs::minHeight;
            if (entry.height == 0) {
                entry.height = rs::minHeight; // one line, until measured
                m_firstEstimated = std::min(m_firstEstimated, e);
            }
            y += entry.height + rs::rowGap;
        }
        // The last row already added rowGap; this swaps it for sectionGap before the next header.
        y += rs::sectionGap - rs::rowGap;
    }
    m_empty->setVisible(emptyShown);
    // The height is set only when it differs, so an unchanged layout does not resize the widget.
    if (height() != y)
        setFixedHeight(std::max(0, y));
    // m_measuring keeps at most one measuring pass queued at a time.
    if (m_firstEstimated < m_entries.size() && !m_measuring) {
        m_measuring = true;
        QTimer::singleShot(0, this, &SectionList::measureSome);
    }
    // Rows move with their entries, so bound widgets are placed again.
    updateWindow();
}

// Measures from the first estimated row for about 4 ms, then relays out with exactTo just above
// the first row left unmeasured, so the rows measured here are read from the cache. If rows
// remain, that relayout queues this pass again, so measuring continues across event loop turns
// without blocking; when all are done, INT_MAX makes every row exact.
void SectionList::measureSome() {
    m_measuring = false;
    if (width() < 200)
        return;
    QElapsedTimer spent;
    spent.start();
    size_t e = m_firstEstimated;
    for (; e < m_entries.size() && spent.elapsed() < 4; ++e)
        heightOf(m_entries[e]);
    // Everything above the first row still unmeasured is exact now.
    relayout(e < m_entries.size() ? m_entries[e].y - 1 : INT_MAX);
}

// Synchronous: callers that need exact positions pay for the whole list, but only when some row is
// still estimated.
void SectionList::measureAll() {
    if (m_firstEstimated < m_entries.size())
        relayout(INT_MAX);
}

// Looks for the nearest QScrollArea ancestor once. Its scroll bar and viewport resizes then drive
// updateWindow, since both change which rows are visible.
void SectionList::findScrollArea() {
    if (m_scroll)
        return;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            m_scroll = area;
            connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this,
                    &SectionList::updateWindow);
            area->viewport()->installEventFilter(this);
            return;
        }
    }
}

// Returns the viewport in this widget's coordinates: mapFrom gives where the viewport's top-left
// falls in the list, so scrolled 500 px down (with the list at the page's top) the area starts at
// y 500.
QRect SectionList::visibleArea() const {
    if (m_scroll) {
        QWidget* viewport = m_scroll->viewport();
        if (viewport->isAncestorOf(this))
            return QRect(mapFrom(viewport, QPoint(0, 0)), viewport->size());
    }
    // Outside a scroll area: what a window of usual height would show.
    return QRect(0, 0, width(), 1200);
}

// m_updating stops a nested call while rows are being bound and placed. Below 200 px wide rows
// have not been measured, so no widgets are bound.
void SectionList::updateWindow() {
    if (m_updating || width() < 200)
        return;
    findScrollArea();
    const QRect area = visibleArea().adjusted(0, -rs::overscan, 0, rs::overscan);
    // Scrolled (or grown) into rows not measured yet: measure them and place all again.
    if (m_firstEstimated < m_entries.size() && m_entries[m_firstEstimated].y <= area.bottom()) {
        relayout();
        return;
    }
    m_updating = true;
    // The first row that reaches into the area, then every row until one starts below it.
    const auto first =
        std::partition_point(m_entries.begin(), m_entries.end(),
                             [&area](const Entry& e) { return e.y + e.height < area.top(); });
    QSet<qint64> wanted;
    std::vector<int> order;
    for (auto it = first; it != m_entries.end() && it->y <= area.bottom(); ++it) {
        wanted.insert(it->inputs.task->id);
        order.push_back(int(it - m_entries.begin()));
    }
    // The row with the keyboard's attention (or an edit in progress) keeps its widget.
    for (auto it = m_bound.cbegin(); it != m_bound.cend(); ++it) {
        const int i = entryIndex(it.key());
        const bool keep = it.key() == m_current || it.value()->isEditing();
        if (keep && i >= 0 && !wanted.contains(it.key())) {
            wanted.insert(it.key());
            order.push_back(i);
        }
    }
    // Rows no longer wanted are unbound, hidden and pooled. If one holds the focus, the list takes
    // it first, so hiding the row does not pass the focus to another row.
    for (auto it = m_bound.begin(); it != m_bound.end();) {
        if (!wanted.contains(it.key())) {
            TaskRow* row = it.value();
            if (row->hasFocus() || row->isAncestorOf(QApplication::focusWidget()))
                setFocus(Qt::OtherFocusReason); // keeps the focus from jumping to another row
            row->unbind();
            row->hide();
            m_pool.append(row);
            it = m_bound.erase(it);
        } else {
            ++it;
        }
    }
    // Missing rows come from the pool, newest first, or are made new and recorded in m_allRows. A
    // row that is already bound is rebound only when its inputs changed or m_rebindAll is set.
    for (int i : order) {
        const Entry& e = m_entries[size_t(i)];
        const qint64 id = e.inputs.task->id;
        TaskRow* row = m_bound.value(id);
        const QRect place(0, e.y, width(), e.height);
        if (!row) {
            if (!m_pool.isEmpty()) {
                row = m_pool.takeLast();
            } else {
                row = new TaskRow(this, this);
                m_allRows.append(row);
            }
            m_bound.insert(id, row);
            row->setGeometry(place);
            row->bind(e.inputs, &stateOf(id));
        } else {
            if (m_rebindAll || !row->inputs().sameAs(e.inputs))
                row->bind(e.inputs, &stateOf(id));
            row->setGeometry(place);
        }
        if (row->isHidden())
            row->show();
    }
    // Cleared only after every wanted row has been rebound.
    m_rebindAll = false;
    followListOrderWithTab(order);
    m_updating = false;
}

// order is taken by value because it is sorted here; sorting puts kept rows from outside the area
// in list order. When the bound rows are the same as last time, the chain is left as it is.
void SectionList::followListOrderWithTab(std::vector<int> order) {
    // Recycled rows sit in the focus chain where they were made; Tab must go down the list.
    std::sort(order.begin(), order.end());
    QList<TaskRow*> rows;
    for (int i : order)
        rows.append(m_bound.value(m_entries[size_t(i)].inputs.task->id));
    if (rows == m_tabOrder)
        return;
    m_tabOrder = rows;
    // Each row's own controls keep their order among themselves, wherever in the chain they
    // are (an edit form made later sits at its end). Walking the whole chain for them costs
    // more than the rest of a scroll step, so it is done once per row widget.
    const bool known = std::all_of(rows.cbegin(), rows.cend(),
                                   [this](TaskRow* row) { return m_rowControls.contains(row); });
    // The cache is rebuilt when any row in the list has no entry in it. The focus chain is walked
    // once, and each widget is filed under the TaskRow that is this list's direct child and holds
    // it.
    if (!known) {
        m_rowControls.clear();
        for (QWidget* w = nextInFocusChain(); w != this; w = w->nextInFocusChain()) {
            QWidget* up = w;
            while (up && up->parentWidget() != this)
                up = up->parentWidget();
            if (auto* row = qobject_cast<TaskRow*>(up))
                m_rowControls[row].append(w);
        }
    }
    // The rows' controls are chained one after another starting right after the list itself.
    QWidget* previous = this;
    for (TaskRow* row : rows) {
        for (QWidget* w : m_rowControls.value(row)) {
            QWidget::setTabOrder(previous, w);
            previous = w;
        }
    }
}

// Only a width change alters row heights; height changes come from relayout's own setFixedHeight.
void SectionList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (event->oldSize().width() != width())
        relayout();
}

// Moving this widget inside the page shifts the visible area, so the bound window is worked out
// again.
void SectionList::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    updateWindow();
}

void SectionList::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateWindow();
}

// A taller or shorter viewport shows more or fewer rows.
bool SectionList::eventFilter(QObject* watched, QEvent* event) {
    if (m_scroll && watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        updateWindow();
    return QWidget::eventFilter(watched, event);
}

// Measures everything so the entry's y is exact, then asks for its centre, in page coordinates,
// with a vertical margin of half its height plus rowGap, so the whole row and a gap around it come
// into view when they fit.
void SectionList::scrollToEntry(int index) {
    findScrollArea();
    if (!m_scroll || index < 0)
        return;
    measureAll();
    const Entry& e = m_entries[size_t(index)];
    QWidget* page = m_scroll->widget();
    const QPoint centre = mapTo(page, QPoint(width() / 2, e.y + e.height / 2));
    m_scroll->ensureVisible(centre.x(), centre.y(), 0, e.height / 2 + rs::rowGap);
    updateWindow();
}

// m_current is set before scrolling so updateWindow keeps this row bound. Returns null for an
// unknown id, or when the row has no widget.
TaskRow* SectionList::focusTask(qint64 id) {
    const int i = entryIndex(id);
    if (i < 0)
        return nullptr;
    m_current = id;
    scrollToEntry(i);
    updateWindow();
    TaskRow* row = m_bound.value(id);
    if (row)
        row->focusFromKeyboard();
    return row;
}

void SectionList::rowFocused(TaskRow* row) {
    m_current = row->taskId();
}

// Drops both caches, so the next updateWindow rebuilds the tab order and walks the focus chain
// again.
void SectionList::rowControlsChanged() {
    m_tabOrder.clear();
    m_rowControls.clear();
}

void SectionList::rowResized(TaskRow* row) {
    Q_UNUSED(row);
    rowControlsChanged(); // an edit form may have just been made: it joins its row's stretch
    relayout();
}

// --- Actions ----------------------------------------------------------------------------

void SectionList::rowCheck(qint64 id, qint64 count) {
    const int i = entryIndex(id);
    if (i < 0)
        return;
    fireAndForget(m_app.tasks().setChecked(m_entries[size_t(i)].inputs.task, count),
                  "checking off a task");
}

// The section's ids and the whole task list's ids (empty when the notifier holds no list yet) go
// to reorderedIds, which returns the full new order.
void SectionList::rowReorder(qint64 id, const QString& direction) {
    const int i = entryIndex(id);
    if (i < 0)
        return;
    const ShownSection& section = m_sections.at(m_entries[size_t(i)].section);
    QList<qint64> sectionIds;
    sectionIds.reserve(section.tasks.size());
    for (const Task& t : section.tasks)
        sectionIds.append(t->id);
    QList<qint64> whole;
    if (const QList<Task>* list = m_app.tasks().holder().peek().valueOrNull()) {
        whole.reserve(list->size());
        for (const Task& t : *list)
            whole.append(t->id);
    }
    fireAndForget(m_app.tasks().reorder(reorderedIds(whole, sectionIds, id, direction)),
                  "reordering tasks");
}

// While the task's reminder is ringing, the bell only stops it; otherwise the popover is requested
// at the bell's rect.
void SectionList::rowBell(qint64 id, const QRect& rect) {
    if (m_app.reminders().ringing().contains(id)) {
        m_app.reminders().stopRinging(id);
        return;
    }
    emit reminderPopoverRequested(id, rect);
}

void SectionList::rowEdit(qint64 id, const QJsonObject& changes, const RowViewState& typed) {
    fireAndForget(sendEdit(id, changes, typed), "saving an edit");
}

void SectionList::rowPostpone(qint64 id) {
    fireAndForget(sendChange(id, kPostpone), "postponing a task");
}

void SectionList::rowPickup(qint64 id) {
    fireAndForget(sendChange(id, kPickup), "picking up a task");
}

// The dialog answers later, so the callback holds a QPointer and sends nothing if the list is gone
// by then.
void SectionList::rowDelete(qint64 id) {
    const int i = entryIndex(id);
    if (i < 0)
        return;
    const QPointer<SectionList> self(this);
    openDeleteDialog(window(), m_entries[size_t(i)].inputs.task->text, [self, id](bool yes) {
        if (yes && self)
            fireAndForget(self->sendChange(id, kDelete), "deleting a task");
    });
}

void SectionList::changeFailed() {
    AppToast::show(this, I18n::t(QStringLiteral("toast.couldNotSave")));
}

// The QPointer is made before the first suspension, because the list can be destroyed while the
// call is awaited. The exception is kept and handled after the try, so success returns at once.
QCoro::Task<void> SectionList::sendChange(qint64 id, int kind) {
    const QPointer<SectionList> self(this);
    TasksNotifier& tasks = m_app.tasks();
    std::exception_ptr failure;
    try {
        if (kind == kPostpone)
            co_await tasks.postpone(id);
        else if (kind == kPickup)
            co_await tasks.pickup(id);
        else
            co_await tasks.remove(id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    logFailure(kind == kPostpone ? "postponing a task"
               : kind == kPickup ? "picking up a task"
                                 : "deleting a task",
               failure);
    if (self) // the list still shows the task as it was; the user is told
        self->changeFailed();
}

// changes and typed are taken by value so the coroutine frame owns copies while it is suspended.
QCoro::Task<void> SectionList::sendEdit(qint64 id, QJsonObject changes, RowViewState typed) {
    const QPointer<SectionList> self(this);
    TasksNotifier& tasks = m_app.tasks();
    std::exception_ptr failure;
    try {
        co_await tasks.updateTask(id, changes);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    logFailure("saving an edit", failure);
    // With the list gone or the task no longer listed, there is no form to reopen.
    if (!self || self->entryIndex(id) < 0)
        co_return;
    self->changeFailed();
    // The form opens again with what was typed, so nothing typed is lost.
    RowViewState& state = self->stateOf(id);
    state.editing = true;
    state.titleEdit = typed.titleEdit;
    state.countEdit = typed.countEdit;
    state.descEdit = typed.descEdit;
    // m_rebindAll makes the bound row take the restored state even though its inputs are
    // unchanged; relayout then measures the row as editing.
    self->m_rebindAll = true;
    self->relayout();
}

// --- Keyboard ---------------------------------------------------------------------------

bool SectionList::rowKey(TaskRow* row, QKeyEvent* event) {
    const qint64 id = row->taskId();
    const int i = entryIndex(id);
    if (i < 0)
        return false;
    const RowInputs& in = m_entries[size_t(i)].inputs;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const bool down = event->key() == Qt::Key_Down;
        // Alt+Up or Alt+Down is used even when the row cannot move, at its section's top or bottom
        // or without reorder, so the key does nothing else.
        if (mods == Qt::AltModifier) {
            if (in.controls.reorder && !(down ? in.isLast : in.isFirst)) {
                m_current = id;
                rowReorder(id, down ? QStringLiteral("down") : QStringLiteral("up"));
                // The row moves with the new list; keep it in sight.
                const int j = entryIndex(id);
                scrollToEntry(j);
                if (TaskRow* moved = m_bound.value(id))
                    moved->focusFromKeyboard();
            }
            return true;
        }
        if (mods != Qt::NoModifier)
            return false;
        // Plain arrows move across sections through the flat list; at either end nothing moves,
        // but the key is still used.
        const int next = i + (down ? 1 : -1);
        if (next >= 0 && next < int(m_entries.size()))
            focusTask(m_entries[size_t(next)].inputs.task->id);
        return true;
    }
    case Qt::Key_Space: {
        // Space adds one check and Shift+Space removes one, kept within 0 to targetCount: at 2 of
        // 3, Space sends 3 and Shift+Space sends 1; at 3 of 3, Space sends nothing.
        if (!in.controls.checkBoxes || (mods & ~Qt::ShiftModifier))
            return false;
        const qint64 checked = in.task->checkedCount;
        const qint64 want = mods & Qt::ShiftModifier ? checked - 1 : checked + 1;
        if (want >= 0 && want <= in.task->targetCount)
            rowCheck(id, want);
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F2:
        if (mods != Qt::NoModifier || !in.controls.edit)
            return false;
        row->startEdit();
        return true;
    case Qt::Key_Delete:
        if (mods != Qt::NoModifier || !in.controls.remove)
            return false;
        rowDelete(id);
        return true;
    // Escape is used only while the row is editing; otherwise it passes on.
    case Qt::Key_Escape:
        if (!row->isEditing())
            return false;
        row->cancelEdit();
        return true;
    default:
        return false;
    }
}

} // namespace plodwise
