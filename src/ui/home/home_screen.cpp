/*
 * Builds the home screen: a header above a body whose stacked layout switches between a spinner, a
 * scrollable error view and the scrollable task column, all drawn over the AmbientBackground
 * glows. redraw reads the task holder and picks the view; when there is data, it summarizes the
 * day and feeds the hero card and the section list. Signals from the holders, gate, locale and
 * periodic jobs drive redraw, the streak reconcile, confetti, the sign-in request and reminder
 * cards. An event filter on both scroll viewports turns upward wheel pulls at the top into a
 * refresh. The periodic jobs start on the first show and stop in the destructor.
 */
#include "home/home_screen.h"

#include "home/add_button.h"
#include "home/ambient_background.h"
#include "home/header_bar.h"
#include "home/hero_card.h"
#include "home/quick_add_field.h"
#include "home/section_list.h"
#include "i18n/date_format.h"
#include "i18n/i18n.h"
#include "kit/confetti_overlay.h"
#include "kit/overlay_host.h"
#include "kit/overlay_scroll_bar.h"
#include "kit/spinner.h"
#include "logic/day_summary.h"
#include "reminders/reminder_card.h"
#include "state/app_state.h"
#include "state/fire_and_forget.h"
#include "theme/app_theme.h"
#include "theme/metrics.h"
#include "theme/palette.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace plodwise {
namespace {

// A scroll area over the body's glows: neither it nor its page paints a background.
QScrollArea* scrollOverGlows(QWidget* body, QWidget* page) {
    auto* area = new QScrollArea(body);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->viewport()->setAutoFillBackground(false);
    theme::styleScrollBars(area);
    // The rows take the focus; PageUp/PageDown reach the area from them.
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidget(page);
    // setWidget makes the page paint its background; the glows must show through it.
    page->setAutoFillBackground(false);
    return area;
}

} // namespace

HomeScreen::HomeScreen(AppState& app, QWidget* parent)
    : QWidget(parent)
    , m_app(app) {
    // Zero margins and spacing, so the header and the body meet edge to edge.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_header = new HeaderBar(app, this);
    outer->addWidget(m_header);

    // The body: the glows at the back, the spinner, error view or content over them.
    auto* body = new AmbientBackground(this);
    m_body = body;
    // The stack fills the body and shows one of its three views at a time; redraw decides which
    // one.
    m_stack = new QStackedLayout(body);
    outer->addWidget(body, 1);

    m_spinner = new Spinner(body);
    m_stack->addWidget(m_spinner);

    // Scrollable, so that pulling down reloads here too.
    m_error = new QWidget;
    auto* errorLayout = new QVBoxLayout(m_error);
    errorLayout->addSpacing(120);
    auto* errorIcon = new QLabel(QStringLiteral("!"), m_error);
    errorIcon->setAlignment(Qt::AlignCenter);
    errorIcon->setFixedSize(44, 44);
    errorIcon->setStyleSheet(QStringLiteral("color:%1;border:2.5px solid %1;border-radius:22px;"
                                            "font-size:22px;font-weight:700;")
                                 .arg(theme::dangerRed.name()));
    errorLayout->addWidget(errorIcon, 0, Qt::AlignHCenter);
    auto* errorTitle = new QLabel(QString::fromUtf8("Couldn\u2019t load tasks"), m_error);
    errorTitle->setStyleSheet(
        QStringLiteral("color:%1;font-size:17px;font-weight:600;").arg(theme::textPrimary.name()));
    errorLayout->addWidget(errorTitle, 0, Qt::AlignHCenter);
    m_errorText = new QLabel(m_error);
    m_errorText->setWordWrap(true);
    m_errorText->setAlignment(Qt::AlignCenter);
    // Selectable, so the error message can be copied.
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_errorText->setStyleSheet(
        QStringLiteral("color:%1;font-size:13px;").arg(theme::textTertiary.name()));
    errorLayout->addWidget(m_errorText);
    auto* retry = new QPushButton(QStringLiteral("Retry"), m_error);
    retry->setCursor(Qt::PointingHandCursor);
    retry->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:none;"
                                        "border-radius:10px;padding:9px 22px;font-weight:600;}")
                             .arg(theme::accentBlue.name()));
    // The retry runs detached; this screen learns of its outcome only through the holder's changed
    // signal, connected further down.
    connect(retry, &QPushButton::clicked, this,
            [this] { fireAndForget(m_app.tasks().retry(), "loading the task list again"); });
    errorLayout->addWidget(retry, 0, Qt::AlignHCenter);
    errorLayout->addStretch();
    m_errorScroll = scrollOverGlows(body, m_error);
    m_stack->addWidget(m_errorScroll);
    // Wheel events reach the viewport before the area scrolls, and that is where eventFilter
    // measures the pull.
    m_errorScroll->viewport()->installEventFilter(this);

    auto* page = new QWidget;
    auto* centring = new QHBoxLayout(page);
    // The column keeps room at its sides for the focus rings of what lines up with its edge.
    const int reach = theme::focusRingReach;
    // The side margins shrink by reach and the column's own margins add it back, so the cards
    // still start pageMargin from the edge.
    centring->setContentsMargins(theme::pageMargin - reach, theme::pageMargin,
                                 theme::pageMargin - reach, theme::pageBottomMargin);
    m_column = new QWidget(page);
    // The maximum adds both reaches, so the cards themselves are never wider than contentMaxWidth.
    m_column->setMaximumWidth(theme::contentMaxWidth + 2 * reach);
    auto* columnLayout = new QVBoxLayout(m_column);
    columnLayout->setContentsMargins(reach, 0, reach, 0);
    columnLayout->setSpacing(theme::columnSpacing);
    m_hero = new HeroCard(m_column);
    connect(m_hero, &HeroCard::sectionRequested, this, &HomeScreen::showSection);
    columnLayout->addWidget(m_hero);
    m_quickAdd = new QuickAddField(app, m_column);
    columnLayout->addWidget(m_quickAdd);
    // Escape in the line: back to where Ctrl+N came from, else the list's first row, else the
    // add button.
    connect(m_quickAdd, &QuickAddField::left, this, [this] {
        // The remembered widget is used once and then cleared, so a later Escape falls back to
        // searching the focus chain.
        QWidget* target = m_beforeQuickAdd;
        m_beforeQuickAdd = nullptr;
        // Walks the focus chain from just after the add button, stopping if it wraps back round to
        // it, and takes the first visible, tab-focusable widget inside the section list.
        for (QWidget* w = m_add->nextInFocusChain(); !target && w && w != m_add;
             w = w->nextInFocusChain()) {
            if (m_sections->isAncestorOf(w) && w->isVisible() && w->focusPolicy() & Qt::TabFocus)
                target = w;
        }
        // The remembered widget may have been hidden, or may now belong to another window, and the
        // search may find nothing; in any of these cases focus goes to the add button.
        if (!target || !target->isVisible() || target->window() != window())
            target = m_add;
        target->setFocus(Qt::OtherFocusReason);
    });
    // Ctrl+N takes the keyboard to the quick-add line from anywhere in the window (a dialog
    // open over it holds its shortcuts back).
    auto* quickAddKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this);
    connect(quickAddKey, &QShortcut::activated, this, [this] {
        QWidget* focused = QApplication::focusWidget();
        // Records where focus was, unless it is already inside the quick-add field, so pressing
        // Ctrl+N again keeps the earlier origin.
        if (focused && !m_quickAdd->isAncestorOf(focused))
            m_beforeQuickAdd = focused;
        // Scrolls first, so the field is on screen when it takes focus.
        m_scroll->ensureWidgetVisible(m_quickAdd);
        m_quickAdd->focusField();
    });
    m_add = new AddButton(m_column);
    connect(m_add, &QAbstractButton::clicked, this, &HomeScreen::addTaskRequested);
    columnLayout->addWidget(m_add, 0, Qt::AlignLeft);
    m_sections = new SectionList(app, m_column);
    connect(m_sections, &SectionList::reminderPopoverRequested, this,
            &HomeScreen::reminderPopoverRequested);
    columnLayout->addWidget(m_sections);
    columnLayout->addStretch();
    centring->addWidget(m_column);
    // Uses the same helper as the error view, so the content page is also transparent over the
    // glows.
    m_scroll = scrollOverGlows(body, page);
    // Floats over the list, so the column keeps its place whether or not the list overflows.
    new OverlayScrollBar(m_scroll);
    m_stack->addWidget(m_scroll);
    m_scroll->viewport()->installEventFilter(this);
    // A second spinner, parented to the body rather than added to the stack, so it can float over
    // whichever view is showing; pullToRefresh positions and shows it.
    m_pullIndicator = new Spinner(body);
    m_pullIndicator->setFixedSize(theme::pullIndicatorSize, theme::pullIndicatorSize);
    m_pullIndicator->hide();
    retranslate();

    connect(&m_app.tasks().holder(), &HolderSignals::changed, this, &HomeScreen::onTasksChanged);
    connect(&m_app.gate(), &HolderSignals::changed, this, &HomeScreen::onGateChanged);
    connect(&m_app.streak().holder(), &HolderSignals::changed, this, &HomeScreen::redraw);
    connect(&m_app.locale(), &LocaleController::changed, this, &HomeScreen::redraw);

    connect(&m_app.jobs(), &PeriodicJobs::remindersDue, this, &HomeScreen::showReminderCard);
    // At midnight the sections and the hero's date move to the new day.
    connect(&m_app.jobs(), &PeriodicJobs::dayChanged, this, &HomeScreen::redraw);

    // Picks the starting view and checks the gate once, because the connections above fire only on
    // later changes.
    redraw();
    onGateChanged();
}

HomeScreen::~HomeScreen() {
    // Stops the jobs only if showEvent started them; a screen that was never shown never started
    // them.
    if (m_started)
        m_app.jobs().stop();
}

QString HomeScreen::shownView() const {
    QWidget* current = m_stack->currentWidget();
    return current == m_spinner       ? QStringLiteral("spinner")
           : current == m_errorScroll ? QStringLiteral("error")
                                      : QStringLiteral("content");
}

void HomeScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_started) {
        // On the first show, so the first replay of the queue comes after the first frame.
        m_started = true;
        m_app.jobs().start();
    }
}

void HomeScreen::redraw() {
    const AsyncValue<QList<Task>>& tasks = m_app.tasks().holder().value();
    const QList<Task>* list = tasks.valueOrNull();
    // An error takes precedence over any data the holder still has.
    if (tasks.hasError()) {
        m_errorText->setText(errorText(tasks.error()));
        m_stack->setCurrentWidget(m_errorScroll);
        return;
    }
    // Another account's list is no list to show while this one loads.
    if (!list || tasks.isLoadingForNewInputs()) {
        m_stack->setCurrentWidget(m_spinner);
        return;
    }
    const QDateTime now = m_app.clock().now();
    // The streak may not have loaded yet, in which case a null pointer is passed on.
    const DaySummary summary =
        summarizeDay(*list, m_app.streak().holder().value().valueOrNull(), now);
    m_sections->setSections(summary.shown, now.date());
    // The skeleton asks for a weekday, a day, a full month name and a year, ordered and spelled by
    // the current locale.
    m_hero->setSummary(summary, dateformat::bySkeleton(now.date(), QStringLiteral("yMMMMEEEEd"),
                                                       I18n::intlLocale()));
    m_stack->setCurrentWidget(m_scroll);
}

void HomeScreen::onTasksChanged() {
    redraw();
    const AsyncValue<QList<Task>>& value = m_app.tasks().holder().peek();
    // Without data there is no completion state to reconcile or celebrate, so a loading or failed
    // list stops here.
    if (!value.hasData())
        return;
    // redraw() has just summed up this very list for the hero.
    const bool complete = m_hero->summary().dayComplete;
    // The streak is reconciled on every change that has data, not only when completion flips.
    fireAndForget(m_app.streak().reconcile(complete), "updating the streak");
    // celebratesDayComplete compares the previous state with the new one; m_wasDayComplete is
    // updated only afterwards, so the next change compares against this one.
    if (celebratesDayComplete(m_wasDayComplete, complete))
        fireConfetti();
    m_wasDayComplete = complete;
}

void HomeScreen::onGateChanged() {
    const AsyncValue<AuthGate>& gate = m_app.gate().value();
    if (!gate.hasData())
        return;
    // Reaching ready clears the flag, so a later loss of sign-in prompts again.
    if (*gate.valueOrNull() == AuthGate::ready) {
        m_authPrompted = false;
        return;
    }
    // Prompts once per stretch of not-ready states, however often the gate changes in the
    // meantime.
    if (m_authPrompted)
        return;
    m_authPrompted = true;
    // Deferred to the event loop, and dropped if the screen is not visible by then.
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            emit signInRequested();
    });
}

void HomeScreen::fireConfetti() {
    // Also deferred; m_showConfetti stays true from the launch until the overlay's callback runs.
    QTimer::singleShot(0, this, [this] {
        m_showConfetti = true;
        emit confettiStarted();
        // The QPointer becomes null if the screen is destroyed before the overlay finishes, so the
        // callback then does nothing.
        const QPointer<HomeScreen> self(this);
        ConfettiOverlay::launch(OverlayHost::of(this), [self] {
            if (self)
                self->m_showConfetti = false;
        });
    });
}

void HomeScreen::showReminderCard(const QString& title, const QString& body) {
    // A hidden screen drops due reminders: it neither emits the signal nor shows a toast.
    if (!isVisible())
        return;
    emit reminderCardRequested(title, body);
    showReminderToast(this, title, body);
}

bool HomeScreen::eventFilter(QObject* watched, QEvent* event) {
    // Scrolling up while already at the top pulls the list down; far enough, it reloads.
    constexpr int kPullToRefresh = 360; // a few wheel notches
    // Only the two scroll viewports are handled; any other watched object passes straight through.
    QScrollArea* area = watched == m_scroll->viewport()        ? m_scroll
                        : watched == m_errorScroll->viewport() ? m_errorScroll
                                                               : nullptr;
    if (area && event->type() == QEvent::Wheel) {
        const int dy = static_cast<QWheelEvent*>(event)->angleDelta().y();
        const bool atTop =
            area->verticalScrollBar()->value() == area->verticalScrollBar()->minimum();
        // Upward deltas (positive y) at the top accumulate; any other wheel event resets the pull.
        // For example, three 120-unit notches reach 360 and trigger a refresh.
        m_pull = atTop && dy > 0 ? m_pull + dy : 0;
        // No new refresh starts while one is running; the pull is not reset meanwhile, so it keeps
        // accumulating.
        if (m_pull >= kPullToRefresh && !m_refreshing) {
            m_pull = 0;
            fireAndForget(pullToRefresh(), "refreshing the list");
        }
    }
    // The event is never consumed, so the area still scrolls as usual.
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<void> HomeScreen::pullToRefresh() {
    // Taken before the await, because the screen may be destroyed while the refresh is pending.
    const QPointer<HomeScreen> self(this);
    m_refreshing = true;
    constexpr int kPullIndicatorTop = 8; // just below the header
    // Centred horizontally in the body, just below the header.
    m_pullIndicator->move((m_body->width() - m_pullIndicator->width()) / 2, kPullIndicatorTop);
    m_pullIndicator->show();
    // Raised above whichever view the stack is currently showing.
    m_pullIndicator->raise();
    // The failure is held rather than rethrown at once, so the indicator can be hidden and the
    // flag cleared first.
    std::exception_ptr failure;
    try {
        co_await m_app.tasks().refresh();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) // the screen went away meanwhile
        co_return;
    m_refreshing = false;
    m_pullIndicator->hide();
    // Rethrown after that cleanup, so the coroutine still ends with the original error.
    if (failure)
        std::rethrow_exception(failure);
}

void HomeScreen::showSection(SectionKind kind) {
    // Measures every section first, so the header positions are current before they are mapped.
    m_sections->measureAll();
    QWidget* header = m_sections->sectionHeader(kind);
    // A kind with no header leaves the scroll position unchanged.
    if (!header)
        return;
    // The header's offset within the scrolled page becomes the scroll value, bringing the header
    // to the top as far as the scroll bar's range allows.
    const int top = header->mapTo(m_scroll->widget(), QPoint(0, 0)).y();
    m_scroll->verticalScrollBar()->setValue(top);
}

void HomeScreen::retranslate() {
    const QString loading = I18n::t(QStringLiteral("home.loading"));
    // Both spinners share the translated loading name.
    m_spinner->setAccessibleName(loading);
    m_pullIndicator->setAccessibleName(loading);
}

void HomeScreen::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void HomeScreen::paintEvent(QPaintEvent*) {
    // Only the header shows this: the body draws its own background.
    QPainter(this).fillRect(rect(), theme::pageBackground);
}

} // namespace plodwise
