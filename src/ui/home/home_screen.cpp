#include "home/home_screen.h"

#include "home/header_bar.h"
#include "home/hero_card.h"
#include "home/section_list.h"
#include "i18n/date_format.h"
#include "i18n/i18n.h"
#include "kit/app_toast.h"
#include "kit/confetti_overlay.h"
#include "kit/overlay_host.h"
#include "logic/dates.h"
#include "logic/streak_stats.h"
#include "state/app_state.h"
#include "state/fire_and_forget.h"
#include "theme/palette.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

namespace plodwise {
namespace {

constexpr int kColumnWidth = 920;

// A green arc that turns while it is shown; no timer runs while it is hidden.
class Spinner : public QWidget {
public:
    explicit Spinner(QWidget* parent)
        : QWidget(parent) {
        m_turn.setStartValue(0.0);
        m_turn.setEndValue(360.0);
        m_turn.setDuration(900);
        m_turn.setLoopCount(-1);
        connect(&m_turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
        setAccessibleName(QStringLiteral("Loading"));
    }

protected:
    void showEvent(QShowEvent*) override { m_turn.start(); }
    void hideEvent(QHideEvent*) override { m_turn.stop(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(width() / 2.0 - 16, height() / 2.0 - 16, 32, 32);
        p.setPen(QPen(theme::accentGreen, 3.5, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(r, int(-m_turn.currentValue().toDouble() * 16), 270 * 16);
    }

private:
    QVariantAnimation m_turn;
};

// The add button: blue-to-indigo, with a plus.
class AddButton : public QPushButton {
public:
    explicit AddButton(QWidget* parent)
        : QPushButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setText(QStringLiteral("+  ") + I18n::t(QStringLiteral("hero.addNewTask")));
        setAccessibleName(I18n::t(QStringLiteral("hero.addNewTask")));
        setStyleSheet(
            QStringLiteral(
                "QPushButton{color:white;font-size:14px;font-weight:600;border:none;"
                "border-radius:12px;padding:12px 20px;background:qlineargradient(x1:0,y1:0,x2:1,"
                "y2:1,stop:0 %1,stop:1 %2);}"
                "QPushButton:hover{background:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 %3,"
                "stop:1 %2);}")
                .arg(theme::accentBlue.name(), theme::accentIndigo.name(),
                     theme::accentBlueLight.name()));
    }
};

} // namespace

HomeScreen::HomeScreen(AppState& app, QWidget* parent)
    : QWidget(parent)
    , m_app(app) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new HeaderBar(app, this));

    auto* body = new QWidget(this);
    m_stack = new QStackedLayout(body);
    outer->addWidget(body, 1);

    m_spinner = new Spinner(body);
    m_stack->addWidget(m_spinner);

    // Scrollable, so that pulling down reloads here too.
    m_errorScroll = new QScrollArea(body);
    m_errorScroll->setWidgetResizable(true);
    m_errorScroll->setFrameShape(QFrame::NoFrame);
    m_errorScroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    m_errorScroll->viewport()->setAutoFillBackground(false);
    m_error = new QWidget;
    m_error->setAutoFillBackground(false);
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
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_errorText->setStyleSheet(
        QStringLiteral("color:%1;font-size:13px;").arg(theme::textTertiary.name()));
    errorLayout->addWidget(m_errorText);
    auto* retry = new QPushButton(QStringLiteral("Retry"), m_error);
    retry->setCursor(Qt::PointingHandCursor);
    retry->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:none;"
                                        "border-radius:10px;padding:9px 22px;font-weight:600;}")
                             .arg(theme::accentBlue.name()));
    connect(retry, &QPushButton::clicked, this,
            [this] { fireAndForget(m_app.tasks().retry(), "loading the task list again"); });
    errorLayout->addWidget(retry, 0, Qt::AlignHCenter);
    errorLayout->addStretch();
    m_errorScroll->setWidget(m_error);
    m_stack->addWidget(m_errorScroll);
    m_errorScroll->viewport()->installEventFilter(this);

    m_scroll = new QScrollArea(body);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    auto* centring = new QHBoxLayout(page);
    centring->setContentsMargins(24, 24, 24, 40);
    auto* column = new QWidget(page);
    column->setMaximumWidth(kColumnWidth);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(16);
    m_hero = new HeroCard(column);
    columnLayout->addWidget(m_hero);
    auto* add = new AddButton(column);
    connect(add, &QPushButton::clicked, this, &HomeScreen::addTaskRequested);
    columnLayout->addWidget(add, 0, Qt::AlignLeft);
    m_sections = new SectionList(column);
    columnLayout->addWidget(m_sections);
    columnLayout->addStretch();
    centring->addWidget(column);
    m_scroll->setWidget(page);
    m_stack->addWidget(m_scroll);
    m_scroll->viewport()->installEventFilter(this);
    m_pullIndicator = new Spinner(this);
    m_pullIndicator->setFixedSize(40, 40);
    m_pullIndicator->hide();

    connect(&m_app.tasks().holder(), &HolderSignals::changed, this, &HomeScreen::onTasksChanged);
    connect(&m_app.gate(), &HolderSignals::changed, this, &HomeScreen::onGateChanged);
    connect(&m_app.streak().holder(), &HolderSignals::changed, this, &HomeScreen::redraw);
    connect(&m_app.locale(), &LocaleController::changed, this, &HomeScreen::redraw);

    connect(&m_app.jobs(), &PeriodicJobs::remindersDue, this, &HomeScreen::showReminderCard);

    redraw();
    onGateChanged();
}

HomeScreen::~HomeScreen() {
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
    HeroCard::Figures figures;
    figures.sections = categorize(*list, now);
    const DaySections& s = figures.sections;
    const StreakData* streak = m_app.streak().holder().value().valueOrNull();
    if (streak && !streak->startDate.isEmpty()) {
        figures.streakDays = streak::totalDays(*streak);
        figures.streakSpan = streak::spanDays(*streak, now);
        figures.streakAlive = streak::isAlive(*streak, now);
    }
    figures.motivation =
        pickMotivation(int(s.overdue.size() + s.today.size() + s.done.size()), int(s.done.size()),
                       int(s.overdue.size()), figures.streakDays, figures.streakSpan);
    figures.dateText =
        dateformat::bySkeleton(now.date(), QStringLiteral("yMMMMEEEEd"), I18n::intlLocale());
    m_hero->setFigures(figures);
    m_sections->setSections(s);
    m_stack->setCurrentWidget(m_scroll);
}

void HomeScreen::onTasksChanged() {
    redraw();
    const AsyncValue<QList<Task>>& value = m_app.tasks().holder().peek();
    if (!value.hasData())
        return;
    // redraw() has just sorted this very list for the hero.
    const bool complete = m_hero->figures().sections.isDayComplete();
    fireAndForget(m_app.streak().reconcile(complete), "updating the streak");
    if (m_wasDayComplete == false && complete)
        fireConfetti();
    m_wasDayComplete = complete;
}

void HomeScreen::onGateChanged() {
    const AsyncValue<AuthGate>& gate = m_app.gate().value();
    if (!gate.hasData())
        return;
    if (*gate.valueOrNull() == AuthGate::ready) {
        m_authPrompted = false;
        return;
    }
    if (m_authPrompted)
        return;
    m_authPrompted = true;
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            emit signInRequested();
    });
}

void HomeScreen::fireConfetti() {
    QTimer::singleShot(0, this, [this] {
        m_showConfetti = true;
        emit confettiStarted();
        const QPointer<HomeScreen> self(this);
        ConfettiOverlay::launch(OverlayHost::of(this), [self] {
            if (self)
                self->m_showConfetti = false;
        });
    });
}

void HomeScreen::showReminderCard(const QString& title, const QString& body) {
    if (!isVisible())
        return;
    emit reminderCardRequested(title, body);
    // A simple card until the reminder card proper exists: the message as a toast.
    AppToast::show(this, title + QStringLiteral(" \u2014 ") + body);
}

bool HomeScreen::eventFilter(QObject* watched, QEvent* event) {
    // Scrolling up while already at the top pulls the list down; far enough, it reloads.
    constexpr int kPullToRefresh = 360; // a few wheel notches
    QScrollArea* area = watched == m_scroll->viewport()        ? m_scroll
                        : watched == m_errorScroll->viewport() ? m_errorScroll
                                                               : nullptr;
    if (area && event->type() == QEvent::Wheel) {
        const int dy = static_cast<QWheelEvent*>(event)->angleDelta().y();
        const bool atTop =
            area->verticalScrollBar()->value() == area->verticalScrollBar()->minimum();
        m_pull = atTop && dy > 0 ? m_pull + dy : 0;
        if (m_pull >= kPullToRefresh && !m_refreshing) {
            m_pull = 0;
            fireAndForget(pullToRefresh(), "refreshing the list");
        }
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<void> HomeScreen::pullToRefresh() {
    const QPointer<HomeScreen> self(this);
    m_refreshing = true;
    m_pullIndicator->move((width() - m_pullIndicator->width()) / 2, HeaderBar::kHeight + 8);
    m_pullIndicator->show();
    m_pullIndicator->raise();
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
    if (failure)
        std::rethrow_exception(failure);
}

void HomeScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    renderBackground();
}

void HomeScreen::renderBackground() {
    // Drawn once per size: two large soft glows that never change.
    const qreal dpr = devicePixelRatioF();
    m_background = QPixmap((QSizeF(size()) * dpr).toSize());
    m_background.setDevicePixelRatio(dpr);
    m_background.fill(theme::pageBackground);
    QPainter p(&m_background);
    p.setRenderHint(QPainter::Antialiasing);
    const auto glow = [&p](const QRectF& box, QColor colour) {
        // A radial fall-off stands in for a wide Gaussian blur of a flat disc.
        QRadialGradient g(box.center(), box.width() / 2 + 180);
        colour.setAlphaF(0.22);
        g.setColorAt(0.0, colour);
        colour.setAlphaF(0.14);
        g.setColorAt(0.45, colour);
        colour.setAlphaF(0.0);
        g.setColorAt(1.0, colour);
        p.fillRect(box.adjusted(-180, -180, 180, 180), g);
    };
    glow(QRectF(-120, -140, 460, 460), theme::accentBlue);
    glow(QRectF(width() + 200 - 540, height() + 200 - 540, 540, 540), theme::accentViolet);
}

void HomeScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (m_background.isNull())
        renderBackground();
    p.drawPixmap(0, 0, m_background);
}

} // namespace plodwise
