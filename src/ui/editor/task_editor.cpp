/*
 * Builds the add-task form, keeps its controls in step with a TaskDraft and sends the finished
 * draft to the task store. Each control writes its edit into m_draft and, where other controls
 * depend on it, calls sync(), which pushes the whole draft back into every control and shows or
 * hides rows by task type and frequency. save() checks the draft through buildCreateRequest and
 * starts create() as a detached coroutine that reaches the editor only through a QPointer. The
 * rowsChanged and closeRequested signals let showTaskEditor's modal layer resize or close around
 * the editor.
 */
#include "editor/task_editor.h"

#include "editor/date_field.h"
#include "editor/editor_controls.h"
#include "editor/editor_style.h"
#include "editor/time_field.h"
#include "i18n/i18n.h"
#include "kit/modal_card.h"
#include "kit/panel.h"
#include "logic/reminder_logic.h"
#include "state/app_state.h"
#include "state/fire_and_forget.h"
#include "theme/app_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace plodwise {
namespace es = editorstyle;
namespace {

// Limits handed to the fields: the title and description caps are counted by CountedTextField, and
// the times and month-day maxima are the upper bound NumberField clamps a typed number to, e.g. 1
// … 31 for the day of the month.
constexpr int kTitleMax = 120;
constexpr int kDescriptionMax = 500;
constexpr int kDescriptionLines = 4;
constexpr int kTimesMax = 9;
constexpr int kMonthDayMax = 31;

// With no parent the layout is meant to be nested through addLayout, as the weekday chips and
// month-day line do.
QHBoxLayout* bareRow(QWidget* parent = nullptr) {
    auto* layout = new QHBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(es::rowGap);
    return layout;
}

QVBoxLayout* bareColumn(QWidget* parent, int spacing) {
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

TaskEditor::TaskEditor(AppState& app, QWidget* parent)
    : QWidget(parent)
    , m_app(app) {
    const Clock& clock = app.clock();
    // Set before any control exists, so the final sync() shows this default in the time field.
    m_draft.reminderTime = defaultReminderHHMM(clock);
    auto* column = bareColumn(this, es::formSpacing);

    m_title = new CountedTextField(kTitleMax, 1, this);
    m_title->setPlaceholder(I18n::t(QStringLiteral("addModal.taskPlaceholder")));
    connect(m_title, &CountedTextField::textChanged, this,
            [this](const QString& text) { m_draft.title = text; });
    // Only the one-line title emits submitted on Enter; the four-line description takes Enter as a
    // new line.
    connect(m_title, &CountedTextField::submitted, this, &TaskEditor::save);
    column->addWidget(m_title);

    m_description = new CountedTextField(kDescriptionMax, kDescriptionLines, this);
    m_description->setPlaceholder(I18n::t(QStringLiteral("addModal.descriptionPlaceholder")));
    connect(m_description, &CountedTextField::textChanged, this,
            [this](const QString& text) { m_draft.description = text; });
    column->addWidget(m_description);

    m_type = new SegmentedControl(
        {{QStringLiteral("once"), QStringLiteral("addModal.typeOnce")},
         {QStringLiteral("tomorrow"), QStringLiteral("addModal.typeTomorrow")},
         {QStringLiteral("scheduled"), QStringLiteral("addModal.typeScheduled")},
         {QStringLiteral("repeat"), QStringLiteral("addModal.typeRepeat")}},
        this);
    // chooseType may change other draft fields through the clock, so sync() redraws everything,
    // not just the segment.
    connect(m_type, &SegmentedControl::chosen, this, [this](const QString& kind) {
        m_draft.chooseType(kind, m_app.clock());
        sync();
    });
    column->addWidget(row("addModal.fieldType", {m_type}, false));

    m_times = new NumberField(kTimesMax, this);
    m_times->setText(QStringLiteral("1"));
    m_times->setAccessibleName(I18n::t(QStringLiteral("addModal.fieldTimes")));
    // No sync() here: no other control depends on the count.
    connect(m_times, &NumberField::valueChanged, this, [this](int n) { m_draft.times = n; });
    column->addWidget(
        row("addModal.fieldTimes", {m_times, editorHint("addModal.timesHint", this)}));

    m_date = new DateField(clock, this);
    connect(m_date, &DateField::changed, this, [this](std::optional<QDate> day) {
        m_draft.date = day;
        sync();
    });
    // Kept as a member so sync() can show it only for the scheduled type.
    m_dateRow = row("addModal.fieldDate", {m_date});
    column->addWidget(m_dateRow);

    // Repeat rows: the frequency, then the weekdays or the day of the month.
    m_repeatRows = new QWidget(this);
    auto* repeat = bareColumn(m_repeatRows, es::formSpacing);
    m_frequency =
        new SegmentedControl({{QStringLiteral("daily"), QStringLiteral("addModal.freqDaily")},
                              {QStringLiteral("weekly"), QStringLiteral("addModal.freqWeekly")},
                              {QStringLiteral("monthly"), QStringLiteral("addModal.freqMonthly")}},
                             m_repeatRows);
    connect(m_frequency, &SegmentedControl::chosen, this, [this](const QString& kind) {
        m_draft.setRepeatKind(kind, m_app.clock());
        sync();
    });
    repeat->addWidget(row("addModal.fieldFrequency", {m_frequency}, false));

    m_weekdayRow = new QWidget(m_repeatRows);
    auto* weekdays = bareColumn(m_weekdayRow, 8);
    weekdays->addWidget(fieldLabel(QStringLiteral("addModal.fieldWeekdays"), m_weekdayRow));
    auto* chips = bareRow();
    chips->setSpacing(6);
    for (int d = 0; d < 7; ++d) {
        auto* chip = new WeekdayChip(d, m_weekdayRow);
        // d is captured by value, so each chip toggles its own weekday index 0 … 6.
        connect(chip, &QAbstractButton::clicked, this, [this, d] {
            m_draft.toggleWeekday(d);
            sync();
        });
        chips->addWidget(chip);
        m_weekdays.append(chip);
    }
    // The stretch keeps the chips packed to the left instead of spread across the row.
    chips->addStretch();
    weekdays->addLayout(chips);
    repeat->addWidget(m_weekdayRow);

    m_monthDayRow = new QWidget(m_repeatRows);
    auto* monthDay = bareColumn(m_monthDayRow, 8);
    monthDay->addWidget(fieldLabel(QStringLiteral("addModal.fieldMonthDay"), m_monthDayRow));
    auto* dayLine = bareRow();
    m_monthDay = new NumberField(kMonthDayMax, m_monthDayRow);
    m_monthDay->setText(QStringLiteral("1"));
    m_monthDay->setAccessibleName(I18n::t(QStringLiteral("addModal.fieldMonthDay")));
    connect(m_monthDay, &NumberField::valueChanged, this, [this](int n) { m_draft.monthDay = n; });
    dayLine->addWidget(m_monthDay);
    dayLine->addWidget(editorHint(QStringLiteral("addModal.monthDayHint"), m_monthDayRow), 1);
    monthDay->addLayout(dayLine);
    repeat->addWidget(m_monthDayRow);
    column->addWidget(m_repeatRows);

    m_reminder = new ReminderToggle(this);
    m_reminder->setAccessibleName(I18n::t(QStringLiteral("addModal.fieldReminder")));
    connect(m_reminder, &QAbstractButton::clicked, this, [this] {
        m_draft.reminderOn = !m_draft.reminderOn;
        sync();
    });
    m_time = new TimeField(this);
    // The time panel asks this for each hour and minute; it reads the live draft, so the answer
    // follows the chosen type and date.
    m_time->setValidator([this](int hour, int minute) {
        return isValidReminderTime(m_draft, hour, minute, m_app.clock());
    });
    connect(m_time, &TimeField::changed, this, [this](const QString& time) {
        m_draft.reminderTime = time;
        sync();
    });
    column->addWidget(
        row("addModal.fieldReminder",
            {m_reminder, m_time, editorHint(QStringLiteral("addModal.reminderHint"), this)}));

    m_error = new QLabel(this);
    m_error->setWordWrap(true);
    m_error->setFont(theme::uiFont(theme::smallFontSize, QFont::Medium));
    m_error->setStyleSheet(QStringLiteral("color:%1;").arg(es::errorText.name()));
    // Hidden until setError gets a non-empty key; error() relies on this to report nothing.
    m_error->hide();
    column->addWidget(m_error);

    m_cancel = outlinedButton(I18n::t(QStringLiteral("addModal.cancel")), this);
    m_add = primaryButton(I18n::t(QStringLiteral("addModal.submitAdd")), this);
    m_add->setAccessibleName(m_add->text());
    // Pinning the width to the label's size keeps the button from shrinking when setSaving clears
    // its text.
    m_add->setMinimumWidth(m_add->sizeHint().width());
    // As a child of the button the arc is drawn over it; setSaving centres it.
    m_busy = new BusyArc(m_add);
    m_busy->hide();
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        // While a save is in flight Cancel does nothing, so the dialog stays until finishSave
        // closes it or shows the failure.
        if (!m_saving)
            emit closeRequested();
    });
    connect(m_add, &QAbstractButton::clicked, this, &TaskEditor::save);

    // Brings the controls in line with the starting draft and hides the rows the default type does
    // not use.
    sync();
}

// Builds a labelled row: the label has the fixed label width, each control is moved into the row,
// a QLabel control gets stretch factor 1, and a trailing stretch is added only when asked and the
// last control is not such a hint.
QWidget* TaskEditor::row(const char* labelKey, QList<QWidget*> controls, bool stretch) {
    auto* line = new QWidget(this);
    auto* layout = bareRow(line);
    QLabel* label = fieldLabel(QString::fromLatin1(labelKey), line);
    label->setFixedWidth(es::labelWidth);
    layout->addWidget(label);
    for (QWidget* control : controls) {
        control->setParent(line);
        // A hint takes what room is left and wraps in it.
        layout->addWidget(control, qobject_cast<QLabel*>(control) ? 1 : 0);
    }
    if (stretch && !qobject_cast<QLabel*>(controls.last()))
        layout->addStretch();
    return line;
}

// Brings every control in line with the draft; rows come and go with the kind.
void TaskEditor::sync() {
    const TaskDraft& d = m_draft;
    m_type->setSelected(d.type);
    const bool scheduled = d.type == QLatin1String("scheduled");
    const bool repeat = d.type == QLatin1String("repeat");
    // Visibility is read relative to this and m_repeatRows, so the comparison works even before
    // the editor itself is shown.
    const bool rowsBefore[] = {m_dateRow->isVisibleTo(this), m_repeatRows->isVisibleTo(this),
                               m_weekdayRow->isVisibleTo(m_repeatRows),
                               m_monthDayRow->isVisibleTo(m_repeatRows)};
    // The earliest day is recomputed from the clock on every sync.
    m_date->setMin(firstScheduledDay(m_app.clock()));
    m_date->setValue(d.date);
    m_dateRow->setVisible(scheduled);
    m_repeatRows->setVisible(repeat);
    m_frequency->setSelected(d.frequency);
    m_weekdayRow->setVisible(d.frequency == QLatin1String("weekly"));
    m_monthDayRow->setVisible(d.frequency == QLatin1String("monthly"));
    for (WeekdayChip* chip : m_weekdays)
        chip->setChecked(d.weekdays.contains(chip->weekday()));
    m_reminder->setChecked(d.reminderOn);
    m_time->setValue(d.reminderTime);
    m_time->setEnabled(d.reminderOn);
    const bool rowsAfter[] = {scheduled, repeat, d.frequency == QLatin1String("weekly"),
                              d.frequency == QLatin1String("monthly")};
    // Signals only when one of the four row states flipped; e.g. once → scheduled turns the first
    // entry from false to true and the host card relays out.
    if (!std::equal(std::begin(rowsBefore), std::end(rowsBefore), std::begin(rowsAfter)))
        emit rowsChanged();
}

QString TaskEditor::error() const {
    // Stays empty while the label is hidden, whatever text it still holds.
    return m_error->isHidden() ? QString() : m_error->text();
}

void TaskEditor::setError(const QString& key) {
    m_errorKey = key;
    m_error->setText(key.isEmpty() ? QString() : I18n::t(key));
    // True only when visibility flips: hidden with a new key, or visible with an empty one;
    // replacing one error with another only changes the text.
    const bool changed = m_error->isHidden() != key.isEmpty();
    m_error->setVisible(!key.isEmpty());
    if (changed)
        emit rowsChanged();
}

void TaskEditor::setSaving(bool saving) {
    m_saving = saving;
    // The label is blanked so the arc alone shows; the minimum width set in the constructor keeps
    // the button size.
    m_add->setText(saving ? QString() : I18n::t(QStringLiteral("addModal.submitAdd")));
    const int side = 18;
    // Centres an 18-pixel square: on a 120 × 40 button it lands at (51, 11).
    m_busy->setGeometry((m_add->width() - side) / 2, (m_add->height() - side) / 2, side, side);
    m_busy->setVisible(saving);
}

void TaskEditor::save() {
    // Enter in the title and a click on Add both lead here; this stops a second request while one
    // is running.
    if (m_saving)
        return;
    const DraftRequest request = buildCreateRequest(m_draft, m_app.clock());
    if (!request.ok()) {
        setError(request.errorKey);
        return;
    }
    setSaving(true);
    setError(QString());
    // The QPointer becomes null if the editor is deleted, which create() checks after its await.
    fireAndForget(create(m_app, QPointer<TaskEditor>(this), request.body), "adding a task");
}

// The body is a by-value parameter, so it lives in the coroutine frame for the whole request.
QCoro::Task<void> TaskEditor::create(AppState& app, QPointer<TaskEditor> editor, QJsonObject body) {
    bool failed = false;
    try {
        co_await app.tasks().create(body);
    } catch (...) {
        logFailure("adding a task", std::current_exception());
        failed = true;
    }
    if (!editor) // the dialog has closed meanwhile
        co_return;
    editor->finishSave(failed);
}

// A failure keeps the dialog open with the error line; success asks the host to close it.
void TaskEditor::finishSave(bool failed) {
    setSaving(false);
    if (failed) {
        setError(QStringLiteral("toast.couldNotAddTask"));
        return;
    }
    emit closeRequested();
}

void TaskEditor::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        // Only labels carrying an i18nKey property are retranslated; i18nUpper asks for the
        // translation in upper case.
        for (QLabel* label : findChildren<QLabel*>()) {
            const QString key = label->property("i18nKey").toString();
            if (key.isEmpty())
                continue;
            const QString text = I18n::t(key);
            label->setText(label->property("i18nUpper").toBool() ? text.toUpper() : text);
        }
        m_title->setPlaceholder(I18n::t(QStringLiteral("addModal.taskPlaceholder")));
        m_description->setPlaceholder(I18n::t(QStringLiteral("addModal.descriptionPlaceholder")));
        m_times->setAccessibleName(I18n::t(QStringLiteral("addModal.fieldTimes")));
        m_monthDay->setAccessibleName(I18n::t(QStringLiteral("addModal.fieldMonthDay")));
        m_reminder->setAccessibleName(I18n::t(QStringLiteral("addModal.fieldReminder")));
        m_cancel->setText(I18n::t(QStringLiteral("addModal.cancel")));
        m_add->setAccessibleName(I18n::t(QStringLiteral("addModal.submitAdd")));
        // Resets the Add text unless saving is under way and recentres the busy arc.
        setSaving(m_saving);
        // The stored key lets the error line follow the language without being hidden or shown
        // anew.
        if (!m_errorKey.isEmpty())
            m_error->setText(I18n::t(m_errorKey));
    }
    QWidget::changeEvent(event);
}

LayerHandle showTaskEditor(QWidget* window, AppState& app) {
    auto* card = new ModalCard(I18n::t(QStringLiteral("addModal.title")), es::dialogWidth);
    // Created without a parent; setBody hands it to the card, and its Cancel and Add buttons move
    // into the card's footer.
    auto* editor = new TaskEditor(app);
    card->setBody(editor);
    card->footer()->addStretch();
    card->footer()->addWidget(editor->cancelButton());
    card->footer()->addWidget(editor->addButton());
    ModalOptions options;
    options.dim = DialogDim::deep;
    // Focus opens on the title's input widget, whichever kind of field it wraps.
    options.initialFocus = editor->titleField()->input();
    const LayerHandle layer = openModal(window, card, options);
    QObject::connect(editor, &TaskEditor::closeRequested, card, [layer] { layer.close(); });
    QObject::connect(editor, &TaskEditor::rowsChanged, card, [layer, editor] {
        // Activating the layout first lets the editor take its new size hint before the layer
        // measures the card again.
        editor->layout()->activate();
        layer.relayout();
    });
    return layer;
}

} // namespace plodwise
