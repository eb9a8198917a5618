#pragma once

#include "models/task.h"

#include <QCoro/QCoroTask>

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace plodwise {

class AppState;
class HeroCard;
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
    HeroCard* hero() const { return m_hero; }

signals:
    // The gate asks for sign-in (the dialog comes with the account screens).
    void signInRequested();
    void addTaskRequested();
    void reminderCardRequested(const QString& title, const QString& body);
    void confettiStarted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void redraw();
    void showReminderCard(const QString& title, const QString& body);
    void onTasksChanged();
    void onGateChanged();
    void fireConfetti();
    void renderBackground();
    QCoro::Task<void> pullToRefresh();

    AppState& m_app;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_spinner = nullptr;
    QWidget* m_error = nullptr;
    QLabel* m_errorText = nullptr;
    QScrollArea* m_errorScroll = nullptr;
    QScrollArea* m_scroll = nullptr;
    HeroCard* m_hero = nullptr;
    SectionList* m_sections = nullptr;
    QPixmap m_background;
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
