#pragma once

#include "kit/overlay_host.h"
#include "logic/task_draft.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

class QLabel;

namespace plodwise {

class AppState;
class BusyArc;
class CountedTextField;
class DateField;
class DialogButton;
class NumberField;
class ReminderToggle;
class SegmentedControl;
class TimeField;
class WeekdayChip;

// The form of the task editor: title, notes, kind, count, date or repeat rule, reminder and
// the error line, with the footer's cancel and add buttons. Saving checks the draft, sends
// the creation request and asks to close only once the task exists; a failure keeps the form
// as it is and says so.
class TaskEditor : public QWidget {
    Q_OBJECT

public:
    explicit TaskEditor(AppState& app, QWidget* parent = nullptr);

    const TaskDraft& draft() const { return m_draft; }
    bool isSaving() const { return m_saving; }
    // The error line's text; empty while there is none.
    QString error() const;

    // Runs the checks and, when they pass, the creation request. Does nothing while saving.
    void save();

    CountedTextField* titleField() const { return m_title; }
    CountedTextField* descriptionField() const { return m_description; }
    SegmentedControl* typeControl() const { return m_type; }
    NumberField* timesField() const { return m_times; }
    DateField* dateField() const { return m_date; }
    SegmentedControl* frequencyControl() const { return m_frequency; }
    QList<WeekdayChip*> weekdayChips() const { return m_weekdays; }
    NumberField* monthDayField() const { return m_monthDay; }
    ReminderToggle* reminderToggle() const { return m_reminder; }
    TimeField* timeField() const { return m_time; }
    DialogButton* cancelButton() const { return m_cancel; }
    DialogButton* addButton() const { return m_add; }
    QWidget* dateRow() const { return m_dateRow; }
    QWidget* repeatRows() const { return m_repeatRows; }
    QWidget* weekdayRow() const { return m_weekdayRow; }
    QWidget* monthDayRow() const { return m_monthDayRow; }

signals:
    // Cancelled, or the task was created.
    void closeRequested();
    // Rows appeared or went: the card should take its new height.
    void rowsChanged();

protected:
    void changeEvent(QEvent* event) override;

private:
    // Sends the request; the editor may have closed by the time the answer comes.
    static QCoro::Task<void> create(AppState& app, QPointer<TaskEditor> editor, QJsonObject body);
    QWidget* row(const char* labelKey, QList<QWidget*> controls, bool stretch = true);
    void sync();
    void setError(const QString& key);
    void setSaving(bool saving);
    void finishSave(bool failed);

    AppState& m_app;
    TaskDraft m_draft;
    bool m_saving = false;
    QString m_errorKey;

    CountedTextField* m_title = nullptr;
    CountedTextField* m_description = nullptr;
    SegmentedControl* m_type = nullptr;
    NumberField* m_times = nullptr;
    QWidget* m_dateRow = nullptr;
    DateField* m_date = nullptr;
    QWidget* m_repeatRows = nullptr;
    SegmentedControl* m_frequency = nullptr;
    QWidget* m_weekdayRow = nullptr;
    QList<WeekdayChip*> m_weekdays;
    QWidget* m_monthDayRow = nullptr;
    NumberField* m_monthDay = nullptr;
    ReminderToggle* m_reminder = nullptr;
    TimeField* m_time = nullptr;
    QLabel* m_error = nullptr;
    DialogButton* m_cancel = nullptr;
    DialogButton* m_add = nullptr;
    BusyArc* m_busy = nullptr;
};

// Opens the task editor over the window (520 px wide, over the deep barrier). A click beside
// it, Escape, the cross and Cancel close it without saving.
LayerHandle showTaskEditor(QWidget* window, AppState& app);

} // namespace plodwise
