/*
 * One task's card in SectionList: a recycled widget that bind() points at a task's RowInputs and
 * at the list's RowViewState for that task, and that unbind() detaches before the widget goes back
 * to the pool. Every control is made once in the constructor and is only shown, hidden and moved
 * per binding, following the geometry layoutRow gives. Every user action goes back to SectionList
 * through its row* methods, which TaskRow may call as its friend. Editing builds its form lazily,
 * keeps typed text in the view state so it survives rebinding, and watches the whole application
 * for presses outside the row. The card is painted into a cached image that is rebuilt when the
 * layout or the look (size, pixel ratio, opacity, hover, editing) changes.
 */
#include "home/task_row.h"

#include "home/reorder_menu.h"
#include "home/row_controls.h"
#include "home/row_style.h"
#include "home/section_list.h"
#include "i18n/i18n.h"
#include "kit/accessibility.h"
#include "kit/focus_ring.h"
#include "logic/reminder_logic.h"
#include "reminders/bell.h"
#include "theme/app_theme.h"
#include "theme/icons.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTextLayout>
#include <QVBoxLayout>

namespace plodwise {

namespace rs = rowstyle;

namespace {

// Tick boxes are made up front to this count; bind shows the first checkBoxCount(targetCount) of
// them, and its loop stops here, so no more than this many are ever shown.
constexpr int kMaxBoxes = 9;

// The edit form's style sheet, built from theme colours: inputs on the page background, with a
// lighter accent border while focused.
QString inputStyle() {
    return QStringLiteral("QLineEdit,QPlainTextEdit{background:%1;color:%2;border:1px solid %3;"
                          "border-radius:8px;padding:4px 8px;selection-background-color:%4;}"
                          "QLineEdit:focus,QPlainTextEdit:focus{border-color:%5;}")
        .arg(theme::pageBackground.name(), theme::textPrimary.name(), theme::cardOutline.name(),
             theme::accentBlue.name(), theme::accentBlueLight.name());
}

// Strokes the rounded rectangle with dashes measured along it.
void drawDashed(QPainter& p, const QRectF& r, qreal radius, const QColor& colour) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    QPen pen(colour, 1);
    // The dash pattern is in pen-width units, so with a 1-pixel pen the dash and gap are pixels
    // along the path; the flat cap keeps each dash from growing past its length.
    pen.setDashPattern({rs::dash, rs::dashGap});
    pen.setCapStyle(Qt::FlatCap);
    p.strokePath(path, pen);
}

} // namespace

TaskRow::TaskRow(SectionList* list, QWidget* parent)
    : QWidget(parent)
    , m_list(list) {
    setAttribute(Qt::WA_Hover);
    // StrongFocus lets both Tab and clicks focus the row; focusInEvent uses the reason to decide
    // whether the ring shows.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleRole(this, QAccessible::ListItem);
    // The dynamic property mirrors m_opacity, starting fully opaque; every fade step and fadeTo
    // keep it current.
    setProperty("rowOpacity", 1.0);

    m_handle = new RowIconButton({icons::Id::reorderHandle, rs::handleIconSize, rs::handleIcon,
                                  rs::handleIconHot, rs::buttonHotFill, rs::buttonRadius},
                                 this);
    connect(m_handle, &QAbstractButton::clicked, this, &TaskRow::openReorderMenu);
    // All boxes are made once and hidden; each click lambda captures its own index, so onBoxTapped
    // knows which box was pressed.
    for (int i = 0; i < kMaxBoxes; ++i) {
        auto* box = new CheckBox(this);
        box->hide();
        connect(box, &QAbstractButton::clicked, this, [this, i] { onBoxTapped(i); });
        m_boxes.append(box);
    }
    m_chevron =
        new RowIconButton({icons::Id::toggleDescription, rs::chevronIconSize, rs::chevronIcon,
                           rs::chevronIconHot, rs::buttonHotFill, rs::chevronRadius},
                          this);
    connect(m_chevron, &QAbstractButton::clicked, this, &TaskRow::toggleExpanded);
    m_postpone = new ActionPill(false, this);
    // The actions capture this and call taskId() only on click, so a recycled row reports
    // whichever task it is bound to at that moment.
    connect(m_postpone, &QAbstractButton::clicked, this, [this] { m_list->rowPostpone(taskId()); });
    m_pickup = new ActionPill(true, this);
    connect(m_pickup, &QAbstractButton::clicked, this, [this] { m_list->rowPickup(taskId()); });
    m_edit = new RowIconButton({icons::Id::edit, rs::editIconSize, rs::editIcon, rs::editIconHot,
                                rs::buttonHotFill, rs::buttonRadius},
                               this);
    // One button toggles: it starts an edit, or saves the one in progress.
    connect(m_edit, &QAbstractButton::clicked, this, [this] {
        if (isEditing())
            commitEdit();
        else
            startEdit();
    });
    m_bell = new Bell(this);
    connect(m_bell, &Bell::tapped, this,
            [this](const QRect& rect) { m_list->rowBell(taskId(), rect); });
    m_delete = new RowIconButton({icons::Id::trash, rs::deleteIconSize, rs::deleteIcon,
                                  rs::deleteIconHot, rs::deleteHotFill, rs::buttonRadius},
                                 this);
    connect(m_delete, &QAbstractButton::clicked, this, [this] { m_list->rowDelete(taskId()); });

    // The fade and the hover animation share one duration; each step stores its value and
    // repaints, and paintEvent rebuilds the cached card because the value is part of its look.
    m_fade.setDuration(rs::fadeDuration);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_opacity = v.toReal();
        setProperty("rowOpacity", m_opacity);
        update();
    });
    m_hotAnimation.setDuration(rs::fadeDuration);
    connect(&m_hotAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_hot = v.toReal();
        update();
    });
}

// The application-wide filter is installed only while editing, so it is removed here only when it
// is in place.
TaskRow::~TaskRow() {
    if (m_watchingClicks)
        qApp->removeEventFilter(this);
}

// Only the shown boxes, in order; placeControls lays them out left to right from this list.
QList<CheckBox*> TaskRow::checkBoxes() const {
    QList<CheckBox*> out;
    for (CheckBox* box : m_boxes) {
        if (!box->isHidden())
            out.append(box);
    }
    return out;
}

void TaskRow::bind(const RowInputs& inputs, RowViewState* state) {
    // sameTask means the widget was already bound to this task, so this call is a refresh; box
    // ticks and the final fade are told so.
    const bool sameTask = m_state && m_boundId == inputs.task->id;
    m_inputs = inputs;
    m_state = state;
    m_boundId = inputs.task->id;
    if (!sameTask) {
        // Another task in this widget: what the pointer does now decides the hover.
        state->hovered = underMouse();
        m_hotAnimation.stop();
        // The highlight is snapped, not animated, so a recycled row does not fade in from the
        // previous task's look.
        m_hot = state->hovered ? 1 : 0;
    }
    const RowControls& c = inputs.controls;
    // The handle shows only where reordering is allowed, and never in the done section.
    m_handle->setVisible(c.reorder && !inputs.isDoneSection);
    const int boxes = c.checkBoxes ? checkBoxCount(inputs.task->targetCount) : 0;
    // Boxes past the count are hidden and keep their old tick; the shown ones take their tick from
    // checkedCount and targetCount.
    for (int i = 0; i < kMaxBoxes; ++i) {
        CheckBox* box = m_boxes[i];
        box->setVisible(i < boxes);
        if (i < boxes)
            box->setTicked(isBoxTicked(inputs.task->checkedCount, inputs.task->targetCount, i),
                           sameTask);
    }
    m_postpone->setVisible(c.postpone);
    m_pickup->setVisible(c.pickup);
    m_edit->setVisible(c.edit);
    m_bell->setVisible(c.bell);
    m_delete->setVisible(c.remove);
    // The bell counts as active when a reminder is set or it is ringing; its label is the
    // reminder's time only when one is set, else empty.
    const bool active = inputs.task->reminderAt.has_value() || inputs.ringing;
    const QString label = inputs.task->reminderAt
                              ? formatReminderHHMM(inputs.task->reminderAt, m_list->clock())
                              : QString();
    m_bell->setState(active, inputs.ringing, label);
    // The chevron follows the stored expansion here with false; toggleExpanded is where true is
    // passed.
    m_chevron->setTurned(state->expanded, false);
    // While editing, the inputs are filled from the text kept in the view state; the comparisons
    // skip setText when the text already matches, so a refresh does not reset the cursor, the
    // selection or the undo history.
    if (state->editing) {
        ensureEditForm();
        if (m_titleInput->text() != state->titleEdit)
            m_titleInput->setText(state->titleEdit);
        if (m_countInput->text() != state->countEdit)
            m_countInput->setText(state->countEdit);
        if (m_descInput->toPlainText() != state->descEdit)
            m_descInput->setPlainText(state->descEdit);
    }
    if (m_form)
        m_form->setVisible(state->editing);
    // The app-wide filter follows the editing flag; m_watchingClicks keeps it from being installed
    // twice or removed when absent.
    if (state->editing && !m_watchingClicks) {
        qApp->installEventFilter(this);
        m_watchingClicks = true;
    } else if (!state->editing && m_watchingClicks) {
        qApp->removeEventFilter(this);
        m_watchingClicks = false;
    }
    // Order matters: retranslate reads the new inputs, relayout measures with the new state, and
    // the fade target depends on the hover and editing just set.
    retranslate();
    relayout();
    fadeTo(targetOpacity(), sameTask);
}

// Typed text goes into the view state before detaching, so a row scrolled away mid-edit shows the
// same text when it is bound again.
void TaskRow::unbind() {
    if (m_state && m_state->editing && m_titleInput) {
        m_state->titleEdit = m_titleInput->text();
        m_state->countEdit = m_countInput->text();
        m_state->descEdit = m_descInput->toPlainText();
    }
    if (m_watchingClicks) {
        qApp->removeEventFilter(this);
        m_watchingClicks = false;
    }
    m_state = nullptr;
    m_boundId = 0;
    m_card = QImage(); // a pooled row holds no picture
    m_fade.stop();
    m_hotAnimation.stop();
    // The bell is cleared so the pooled widget carries no reminder from its last task.
    m_bell->setState(false, false, QString());
}

// Rebuilds every accessible name from the bound task; box names give the position out of the
// total, e.g. the second of three boxes gets n=2, total=3.
void TaskRow::retranslate() {
    const Task& task = m_inputs.task;
    setAccessibleName(rowAccessibleName(task, m_list->sectionOf(task->id), m_inputs.today,
                                        m_inputs.ringing, m_list->clock()));
    m_handle->setAccessibleName(I18n::t(QStringLiteral("task.a11y.reorder")));
    const int boxes = checkBoxCount(task->targetCount);
    for (int i = 0; i < boxes && i < kMaxBoxes; ++i)
        m_boxes[i]->setAccessibleName(
            boxes == 1 ? I18n::t(QStringLiteral("task.a11y.checkOne"))
                       : I18n::t(QStringLiteral("task.a11y.checkBox"),
                                 {{QStringLiteral("n"), i + 1}, {QStringLiteral("total"), boxes}}));
    m_chevron->setAccessibleName(I18n::t(isExpanded()
                                             ? QStringLiteral("task.a11y.hideDescription")
                                             : QStringLiteral("task.a11y.showDescription")));
    m_postpone->setLabel(I18n::t(QStringLiteral("task.postpone")));
    m_pickup->setLabel(I18n::t(QStringLiteral("task.pickUp")));
    m_edit->setAccessibleName(I18n::t(isEditing() ? QStringLiteral("task.a11y.saveEdit")
                                                  : QStringLiteral("task.a11y.edit")));
    if (m_inputs.ringing)
        m_bell->setAccessibleName(I18n::t(QStringLiteral("task.a11y.bellRinging")));
    else if (task->reminderAt)
        m_bell->setAccessibleName(I18n::t(QStringLiteral("task.a11y.bellAt"),
                                          {{QStringLiteral("time"), m_bell->label()}}));
    else
        m_bell->setAccessibleName(I18n::t(QStringLiteral("task.a11y.bellOff")));
    m_delete->setAccessibleName(I18n::t(QStringLiteral("task.a11y.delete")));
    if (m_form) {
        m_titleInput->setAccessibleName(I18n::t(QStringLiteral("task.a11y.titleInput")));
        m_countInput->setAccessibleName(I18n::t(QStringLiteral("addModal.fieldTimes")));
        m_descInput->setAccessibleName(I18n::t(QStringLiteral("addModal.descriptionPlaceholder")));
        m_descInput->setPlaceholderText(I18n::t(QStringLiteral("addModal.descriptionPlaceholder")));
    }
}

void TaskRow::changeEvent(QEvent* event) {
    // Only a bound row retranslates; a pooled row has no task to name.
    if (event->type() == QEvent::LanguageChange && m_state)
        retranslate();
    QWidget::changeEvent(event);
}

// Rows without a task keep their old geometry; the view state goes to layoutRow, so expansion and
// editing change the layout.
void TaskRow::relayout() {
    if (!m_state)
        return;
    m_geometry = layoutRow(m_inputs, *m_state, width(), true);
    m_card = QImage(); // what it shows may have changed with the layout
    placeControls();
    update();
}

void TaskRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

// Moves each control to the rect layoutRow gave it; an empty rect leaves that control in place
// with the visibility bind set, except the chevron, which shows only when it has a rect.
void TaskRow::placeControls() {
    const RowGeometry& g = m_geometry;
    m_handle->move(g.handle.topLeft());
    if (!g.boxes.isEmpty()) {
        int x = g.boxes.left();
        for (CheckBox* box : checkBoxes()) {
            box->move(x, g.boxes.top());
            // Boxes are evenly spaced: box i lands at boxes.left() + i * (boxSize + boxGap).
            x += rs::boxSize + rs::boxGap;
        }
    }
    m_chevron->setVisible(!g.chevron.isEmpty());
    if (!g.chevron.isEmpty())
        m_chevron->move(g.chevron.topLeft());
    if (!g.postpone.isEmpty())
        m_postpone->setGeometry(g.postpone);
    if (!g.pickup.isEmpty())
        m_pickup->setGeometry(g.pickup);
    if (!g.edit.isEmpty())
        m_edit->move(g.edit.topLeft());
    if (!g.bell.isEmpty())
        m_bell->move(g.bell.topLeft());
    if (!g.remove.isEmpty())
        m_delete->move(g.remove.topLeft());
    m_edit->setActive(isEditing());
    if (m_form && isEditing())
        m_form->setGeometry(g.body);
}

// Done tasks always take the done opacity; upcoming tasks are dimmed only at rest, and hovering or
// editing brings them to full opacity.
qreal TaskRow::targetOpacity() const {
    if (m_inputs.isDone())
        return rs::doneOpacity;
    if (m_inputs.isUpcoming && !isHovered() && !isEditing())
        return rs::upcomingOpacity;
    return 1.0;
}

// Without animation the value is set at once. Animated, nothing happens when the row is already at
// the target and idle, or already heading there; otherwise the fade starts again from the current
// value, so a reversal mid-fade has no jump.
void TaskRow::fadeTo(qreal opacity, bool animated) {
    if (!animated) {
        m_fade.stop();
        m_opacity = opacity;
        setProperty("rowOpacity", m_opacity);
        update();
        return;
    }
    if (qFuzzyCompare(opacity, m_opacity) && m_fade.state() != QAbstractAnimation::Running)
        return;
    if (m_fade.state() == QAbstractAnimation::Running && m_fade.endValue().toReal() == opacity)
        return;
    m_fade.stop();
    m_fade.setStartValue(m_opacity);
    m_fade.setEndValue(opacity);
    m_fade.start();
}

// Always starts from the current m_hot, so leaving soon after entering turns back from wherever
// the highlight is.
void TaskRow::hotTo(qreal hot, bool animated) {
    m_hotAnimation.stop();
    if (!animated) {
        m_hot = hot;
        update();
        return;
    }
    m_hotAnimation.setStartValue(m_hot);
    m_hotAnimation.setEndValue(hot);
    m_hotAnimation.start();
}

// Hover lives in the view state, not the widget, so it survives recycling; a repeat of the same
// value does nothing.
void TaskRow::setHovered(bool hovered) {
    if (!m_state || m_state->hovered == hovered)
        return;
    m_state->hovered = hovered;
    hotTo(hovered ? 1 : 0, true);
    fadeTo(targetOpacity(), true);
}

void TaskRow::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHovered(true);
}

void TaskRow::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovered(false);
}

// A press on the card itself focuses it with the mouse reason, which hides the focus ring.
void TaskRow::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

// The ring is forced on first, because focusInEvent leaves m_ringVisible unchanged for
// OtherFocusReason.
void TaskRow::focusFromKeyboard() {
    m_ringVisible = true;
    setFocus(Qt::OtherFocusReason);
    update();
}

// Tab and Backtab show the ring, a mouse press hides it, and other reasons keep the previous
// choice; the list then hears of the focus through rowFocused.
void TaskRow::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        m_ringVisible = true;
    else if (event->reason() == Qt::MouseFocusReason)
        m_ringVisible = false;
    m_list->rowFocused(this);
    update();
}

void TaskRow::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

// The list gets the first pick of keys for a bound row; keys it does not take, and all keys of a
// pooled row, go to QWidget as usual.
void TaskRow::keyPressEvent(QKeyEvent* event) {
    if (!m_state || !m_list->rowKey(this, event))
        QWidget::keyPressEvent(event);
}

void TaskRow::onBoxTapped(int box) {
    // checkBoxTap turns the tapped box index, with the current counts, into the count the list
    // sends.
    m_list->rowCheck(taskId(),
                     checkBoxTap(m_inputs.task->checkedCount, m_inputs.task->targetCount, box));
}

// Flips expansion in the view state, then has the list handle the row's new height.
void TaskRow::toggleExpanded() {
    if (!m_state)
        return;
    m_state->expanded = !m_state->expanded;
    m_chevron->setTurned(m_state->expanded, true);
    retranslate();
    m_list->rowResized(this);
}

// The choices depend on whether the task is first or last, and none means no menu. The callback
// holds the id and a guarded list pointer, so it still names the right task if this row is rebound
// and does nothing if the list is gone.
void TaskRow::openReorderMenu() {
    if (!m_state || !m_inputs.controls.reorder)
        return;
    const QStringList choices = reorderChoices(m_inputs.isFirst, m_inputs.isLast);
    if (choices.isEmpty())
        return;
    const qint64 id = taskId();
    const QPointer<SectionList> list(m_list);
    openReorderMenuAt(m_handle, choices, [list, id](const QString& direction) {
        if (list)
            list->rowReorder(id, direction);
    });
}

// --- Editing ----------------------------------------------------------------------------

void TaskRow::ensureEditForm() {
    // Built on the first edit and then kept, hidden between edits; rowControlsChanged lets the
    // list take the new inputs into the focus chain.
    if (m_form)
        return;
    m_form = new QWidget(this);
    m_form->setStyleSheet(inputStyle());
    auto* column = new QVBoxLayout(m_form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(rs::formGap);
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    m_titleInput = new QLineEdit(m_form);
    m_titleInput->setMaxLength(rs::titleMaxLength);
    m_titleInput->setFixedHeight(rs::inputHeight);
    m_titleInput->setFont(theme::uiFont(rs::titleFontSize));
    line->addWidget(m_titleInput, 1);
    auto* times = new QLabel(QStringLiteral("\u00D7"), m_form);
    times->setStyleSheet(QStringLiteral("color:%1;font-weight:700;").arg(rs::countColour.name()));
    line->addWidget(times);
    m_countInput = new QLineEdit(m_form);
    // One digit at most; the validator also accepts the empty string, so the field can be cleared
    // while typing.
    m_countInput->setMaxLength(1);
    m_countInput->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]?")), m_countInput));
    m_countInput->setAlignment(Qt::AlignCenter);
    m_countInput->setFixedSize(rs::countInputWidth, rs::inputHeight);
    m_countInput->setInputMethodHints(Qt::ImhDigitsOnly);
    line->addWidget(m_countInput);
    column->addLayout(line);
    m_descInput = new QPlainTextEdit(m_form);
    m_descInput->setFixedHeight(rs::descriptionInputHeight);
    // Tab leaves the description instead of inserting a tab character.
    m_descInput->setTabChangesFocus(true);
    theme::styleScrollBars(m_descInput);
    m_descInput->setFont(theme::uiFont(rs::descriptionFontSize));
    column->addWidget(m_descInput);
    for (QWidget* input : {static_cast<QWidget*>(m_titleInput), static_cast<QWidget*>(m_countInput),
                           static_cast<QWidget*>(m_descInput)})
        input->installEventFilter(this);
    // Each keystroke is mirrored into the view state, but only while editing, so unbind and
    // rebinding always have the latest text.
    connect(m_titleInput, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_state && m_state->editing)
            m_state->titleEdit = text;
    });
    connect(m_countInput, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_state && m_state->editing)
            m_state->countEdit = text;
    });
    connect(m_descInput, &QPlainTextEdit::textChanged, this, [this] {
        QString text = m_descInput->toPlainText();
        // The plain text edit has no length limit, so overflow is cut here: a paste past
        // descriptionMaxLength keeps the first descriptionMaxLength characters with the cursor at
        // the end. setPlainText runs this slot again, which then finds the text within the limit.
        if (text.size() > rs::descriptionMaxLength) {
            text.truncate(rs::descriptionMaxLength);
            m_descInput->setPlainText(text);
            m_descInput->moveCursor(QTextCursor::End);
        }
        if (m_state && m_state->editing)
            m_state->descEdit = text;
    });
    retranslate();
    m_form->hide();
    m_list->rowControlsChanged();
}

void TaskRow::startEdit() {
    if (!m_state || !m_inputs.controls.edit || isEditing())
        return;
    // Seeds the view state from the task, e.g. targetCount 3 gives countEdit "3", then rebinds so
    // the form appears and lets the list place the taller row before the title takes focus.
    m_state->titleEdit = m_inputs.task->text;
    m_state->countEdit = QString::number(m_inputs.task->targetCount);
    m_state->descEdit = m_inputs.task->description.value_or(QString());
    m_state->editing = true;
    bind(m_inputs, m_state);
    m_list->rowResized(this);
    m_titleInput->setFocus(Qt::OtherFocusReason);
    m_titleInput->selectAll();
}

void TaskRow::endEdit() {
    // Read before the rebind hides the form; if focus was inside it, focus returns to the row with
    // the ring, so keyboard users stay on the task.
    const bool hadFocus = m_form && m_form->isAncestorOf(QApplication::focusWidget());
    m_state->editing = false;
    bind(m_inputs, m_state);
    m_list->rowResized(this);
    if (hadFocus)
        focusFromKeyboard();
}

void TaskRow::commitEdit() {
    if (!isEditing())
        return;
    // The id and the typed values are taken before endEdit clears editing, so rowEdit still gets
    // what was typed; the outcome of commitEdit decides whether anything is sent.
    const qint64 id = taskId();
    const EditCommit commit = plodwise::commitEdit(m_inputs.task, m_state->titleEdit,
                                                   m_state->countEdit, m_state->descEdit);
    const RowViewState typed = *m_state;
    endEdit();
    if (commit.outcome == EditCommit::Outcome::send)
        m_list->rowEdit(id, commit.changes, typed);
}

void TaskRow::cancelEdit() {
    if (isEditing())
        endEdit();
}

bool TaskRow::eventFilter(QObject* watched, QEvent* event) {
    // Installed on qApp while editing, so it sees presses on every widget; returning false lets
    // each press carry on to its target, and presses in other windows do not commit.
    if (event->type() == QEvent::MouseButtonPress && isEditing() && watched->isWidgetType()) {
        // A press anywhere outside the row commits the edit.
        auto* target = static_cast<QWidget*>(watched);
        if (target != this && !isAncestorOf(target) && target->window() == window())
            commitEdit();
        return false;
    }
    // Key presses reach the QWindow before any widget: only widgets can be in the form.
    if (event->type() == QEvent::KeyPress && m_form && watched->isWidgetType() &&
        m_form->isAncestorOf(static_cast<QWidget*>(watched))) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            cancelEdit();
            return true;
        }
        // Enter commits from the title and count fields; in the description it is left to insert a
        // newline.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            watched != m_descInput) {
            commitEdit();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- Painting ---------------------------------------------------------------------------

void TaskRow::paintEvent(QPaintEvent*) {
    // A pooled row paints nothing.
    if (!m_state)
        return;
    // The look holds what the cached picture depends on besides the layout; any change, including
    // a new device pixel ratio, rebuilds it.
    const CardLook look{size(), devicePixelRatioF(), m_opacity, m_hot, isEditing()};
    if (m_card.isNull() || !(look == m_cardLook)) {
        m_cardLook = look;
        renderCard();
    }
    QPainter p(this);
    p.drawImage(QPointF(0, 0), m_card);
    // The ring is drawn over the cached card on each paint, so a focus change needs no rebuild.
    if (showsFocusRing()) {
        p.setRenderHint(QPainter::Antialiasing);
        paintFocusRing(p, QRectF(rect()).adjusted(1, 1, -1, -1), rs::cardRadius, rect());
    }
}

void TaskRow::renderCard() {
    // Source-over is associative: the card drawn at its opacity onto a clear picture and
    // that picture laid over the page give the pixels of drawing it on the page directly.
    const qreal dpr = m_cardLook.dpr;
    // Sized in device pixels, e.g. a 300x60 row at ratio 2 gets a 600x120 image, so it stays
    // sharp.
    m_card = QImage((QSizeF(size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    m_card.setDevicePixelRatio(dpr);
    m_card.fill(Qt::transparent);
    QPainter p(&m_card);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_opacity);
    const RowGeometry& g = m_geometry;
    // Inset by half a pixel so the 1-pixel stroke falls on whole pixels.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(card, rs::cardRadius, rs::cardRadius);
    p.fillPath(path, m_inputs.isOverdue ? rs::overdueBackground : rs::background);
    const QColor outline = m_inputs.isOverdue
                               ? mixColour(rs::overdueOutline, rs::overdueOutlineHot, m_hot)
                               : mixColour(rs::outline, rs::outlineHot, m_hot);
    if (m_inputs.isUpcoming) {
        // Dashed at rest, solid under the pointer: the two cross-fade.
        if (m_hot < 1)
            drawDashed(p, card, rs::cardRadius, mixColour(Qt::transparent, outline, 1 - m_hot));
        if (m_hot > 0)
            p.strokePath(path, QPen(mixColour(Qt::transparent, outline, m_hot), 1));
    } else {
        p.strokePath(path, QPen(outline, 1));
    }

    // While editing, the form widget covers the body, so the title, badges and description are not
    // drawn.
    if (!isEditing()) {
        const QColor titleColour = m_inputs.isDone() ? rs::titleDoneColour : rs::titleColour;
        p.setPen(titleColour);
        if (g.titleLayout)
            g.titleLayout->draw(&p, QPointF(g.body.left(), g.titleTop));
        const RowFonts& fonts = RowFonts::current();
        for (const RowBadge& badge : g.badges) {
            const bool due = badge.kind == RowBadge::Kind::due;
            QPainterPath b;
            b.addRoundedRect(badge.rect, rs::badgeRadius, rs::badgeRadius);
            p.fillPath(b, due ? rs::dueFill : rs::scheduleFill);
            p.setFont(fonts.badge);
            p.setPen(due ? rs::dueText : rs::scheduleText);
            p.drawText(badge.rect, Qt::AlignCenter, badge.text);
        }
        // The description panel is drawn only when the layout gave it both a rect and a text
        // layout.
        if (!g.description.isEmpty() && g.descriptionLayout) {
            QPainterPath panel;
            panel.addRoundedRect(QRectF(g.description).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
            p.fillPath(panel, rs::descriptionFill);
            p.strokePath(panel, QPen(rs::descriptionOutline, 1));
            p.setPen(rs::descriptionText);
            g.descriptionLayout->draw(&p,
                                      QPointF(g.description.left() + rs::descriptionPadding,
                                              g.description.top() + rs::descriptionPadding - 2));
        }
    }
}

} // namespace plodwise
