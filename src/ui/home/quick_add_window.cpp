#include "home/quick_add_window.h"

#include "home/ambient_background.h"
#include "home/quick_add_field.h"
#include "i18n/i18n.h"
#include "kit/accessibility.h"
#include "kit/window_front.h"
#include "theme/app_theme.h"
#include "theme/metrics.h"
#include "theme/palette.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace plodwise {
namespace {

constexpr int kWidth = 560;
// The glow is drawn as it would be behind the main window, then shrunk to the card: at the
// card's own size its two orbs would flood it.
constexpr QSize kGlowCanvas(1120, 820);
constexpr QMargins kPadding(22, 16, 22, 18);
constexpr int kGap = 10;
// The top of the window sits this far down the screen, where the eye looks for a prompt.
constexpr qreal kFromTop = 0.22;

QPainterPath cardPath(const QRectF& rect) {
    QPainterPath path;
    path.addRoundedRect(rect, theme::cardRadius, theme::cardRadius);
    return path;
}

} // namespace

QuickAddWindow::QuickAddWindow(AppState& app)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("quickAddWindow"));
    setAccessibleRole(this, QAccessible::Window);

    m_title = new QLabel(this);
    m_title->setFont(theme::uiFont(theme::smallFontSize, QFont::DemiBold));
    m_title->setStyleSheet(QStringLiteral("color:%1;").arg(theme::textPrimary.name()));
    m_hint = new QLabel(this);
    m_hint->setFont(theme::uiFont(theme::pillFontSize));
    m_hint->setStyleSheet(QStringLiteral("color:%1;").arg(theme::textMuted.name()));
    m_field = new QuickAddField(app, this);
    m_field->setMinimumWidth(kWidth - kPadding.left() - kPadding.right());

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(m_title);
    top->addStretch();
    top->addWidget(m_hint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding);
    layout->setSpacing(kGap);
    layout->addLayout(top);
    layout->addWidget(m_field);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_field, &QuickAddField::added, this, &QWidget::close);
    connect(m_field, &QuickAddField::left, this, &QWidget::close);
    retranslate();
}

void QuickAddWindow::present() {
    adjustSize();
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        move(area.left() + (area.width() - width()) / 2,
             area.top() + qRound(area.height() * kFromTop));
    }
    winId(); // the native window exists from here on
    windowHandle()->removeEventFilter(this);
    windowHandle()->installEventFilter(this);
    m_focusPending = !windowHandle()->isExposed();
    bringWindowToFront(this);
    m_field->focusField();
    if (!m_focusPending && m_takeFocus)
        m_takeFocus(winId()); // already on the screen: opened again
}

bool QuickAddWindow::eventFilter(QObject* watched, QEvent* event) {
    // Focus can go only to a window on the screen: at its first exposure after present().
    if (watched == windowHandle() && event->type() == QEvent::Expose && m_focusPending &&
        windowHandle()->isExposed()) {
        m_focusPending = false;
        if (m_takeFocus)
            m_takeFocus(winId());
    }
    return QWidget::eventFilter(watched, event);
}

void QuickAddWindow::retranslate() {
    setWindowTitle(I18n::t(QStringLiteral("quickAdd.shortcut.window")));
    setAccessibleName(windowTitle());
    m_title->setText(windowTitle());
    m_hint->setText(I18n::t(QStringLiteral("quickAdd.shortcut.hint")));
}

void QuickAddWindow::resizeEvent(QResizeEvent* event) {
    // Square corners would show around the card: the window is cut to it (no compositor
    // needed, unlike a translucent window).
    setMask(QRegion(cardPath(rect()).toFillPolygon().toPolygon()));
    AmbientBackground glow;
    glow.resize(kGlowCanvas);
    m_ambient = glow.grab().scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QWidget::resizeEvent(event);
}

void QuickAddWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath card = cardPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    p.fillRect(rect(), theme::pageBackground);
    p.setClipPath(card);
    p.drawPixmap(0, 0, m_ambient);
    p.setClipping(false);
    p.setPen(QPen(theme::cardOutline, 1));
    p.drawPath(card);
}

void QuickAddWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    } else if (event->type() == QEvent::ActivationChange) {
        // Like a menu: going to another window means the user has moved on.
        if (isActiveWindow())
            m_wasActive = true;
        else if (m_wasActive && !m_field->isSending())
            close();
    }
    QWidget::changeEvent(event);
}

} // namespace plodwise
