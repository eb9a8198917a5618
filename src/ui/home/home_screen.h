#pragma once

#include "logic/day_summary.h"
#include "models/task.h"

#include <QCoro/QCoroTask>

#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace plodwise {

class AddButton;
class AppState;
class HeaderBar;
class HeroCard;
class QuickAddField;
class SectionList;

// The program's one screen: header, the day's summary, the add button and the day's tasks,
// over a dark background with two soft glows. While it is up the state's periodic jobs run (it
// shows their reminder card); it also opens the sign-in prompt and celebrates a completed day.
class HomeScreen : public QWidget {
    Q_OBJECT

public:
    explicit HomeScreen(AppState& app, QWidget* parent = nullptr);
    ~HomeScreen() override;

    // What is on show: "spinner", "error" or "content".
    QString shownView() const;
    bool confettiShown() const { return m_showConfetti; }
    HeaderBar* header() const { return m_header; }
    HeroCard* hero() const { return m_hero; }
    AddButton* addButton() const { return m_add; }
    SectionList* sections() const { return m_sections; }
    QuickAddField* quickAdd() const { return m_quickAdd; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // The column of hero, add button and sections.
    QWidget* column() const { return m_column; }
    // Scrolls the list so that the section's header is at the top (nothing when not shown).
    void showSection(SectionKind kind);

signals:
    // The gate asks for sign-in (the dialog comes with the account screens).
    void signInRequested();
    void addTaskRequested();
    void reminderCardRequested(const QString& title, const QString& body);
    void confettiStarted();
    // The bell of a task that is not ringing was tapped (the reminder popover opens here).
    void reminderPopoverRequested(qint64 taskId, const QRect& bellRectInWindow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent*) override;

private:
    void redraw();
    void showReminderCard(const QString& title, const QString& body);
    void onTasksChanged();
    void onGateChanged();
    void fireConfetti();
    void retranslate();
    QCoro::Task<void> pullToRefresh();

    AppState& m_app;
    HeaderBar* m_header = nullptr;
    QWidget* m_body = nullptr;
    QWidget* m_column = nullptr;
    AddButton* m_add = nullptr;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_spinner = nullptr;
    QWidget* m_error = nullptr;
    QLabel* m_errorText = nullptr;
    QScrollArea* m_errorScroll = nullptr;
    QScrollArea* m_scroll = nullptr;
    HeroCard* m_hero = nullptr;
    SectionList* m_sections = nullptr;
    QuickAddField* m_quickAdd = nullptr;
    // Where the focus was when Ctrl+N took it to the quick-add line; Escape brings it back.
    QPointer<QWidget> m_beforeQuickAdd;
    bool m_authPrompted = false;
    bool m_showConfetti = false;
    bool m_started = false;
    // Pulling the list down past its top: how far, and whether a refresh runs.
    int m_pull = 0;
    bool m_refreshing = false;
    QWidget* m_pullIndicator = nullptr;
    std::optional<bool> m_wasDayComplete;
};

} // namespace plodwise
