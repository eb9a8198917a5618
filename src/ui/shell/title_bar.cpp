/*
 * Draws the frameless window's own title bar. It has a menu button at the left, a stretch that
 * serves as the move area, and minimise, maximise-or-restore and close buttons at the right. Each
 * button only emits a signal for the shell to act on. The bar keeps one piece of state, whether
 * the window is shown maximised, which picks the third button's icon and accessible name.
 */
#include "shell/title_bar.h"

#include "i18n/i18n.h"
#include "kit/hover_button.h"
#include "theme/icons.h"
#include "theme/metrics.h"
#include "theme/palette.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace plodwise {
namespace {

// The buttons share one icon size and one resting colour; only the hover icon colour and hover
// fill differ between them.
IconButtonStyle flatStyle(const char* icon, const QColor& iconHot, const QColor& fillHot) {
    IconButtonStyle s;
    s.icon = icon;
    s.iconSize = theme::windowIconSize;
    s.iconColour = theme::textTertiary;
    s.iconHot = iconHot;
    s.fillHot = fillHot;
    return s;
}

} // namespace

TitleBar::TitleBar(QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(theme::titleBarHeight);
    const QSize windowButton(theme::windowButtonWidth, theme::titleBarHeight);
    m_menu = new IconButton(flatStyle(icons::menu, Qt::white, theme::faintLightFill),
                            QSize(theme::shellMenuButtonWidth, theme::titleBarHeight), this);
    m_minimize = new IconButton(
        flatStyle(icons::windowMinimize, theme::textTertiary, theme::windowButtonHover),
        windowButton, this);
    m_maximize = new IconButton(
        flatStyle(icons::windowMaximize, theme::textTertiary, theme::windowButtonHover),
        windowButton, this);
    m_close = new IconButton(flatStyle(icons::cross, Qt::white, theme::closeButtonHover),
                             windowButton, this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_menu);
    layout->addStretch();
    layout->addWidget(m_minimize);
    layout->addWidget(m_maximize);
    layout->addWidget(m_close);

    // The menu button reports its rectangle in global coordinates, its top-left mapped to the
    // screen plus its size, so the menu can be placed under it.
    connect(m_menu, &QAbstractButton::clicked, this, [this] {
        emit menuRequested(QRect(m_menu->mapToGlobal(QPoint(0, 0)), m_menu->size()));
    });
    connect(m_minimize, &QAbstractButton::clicked, this, &TitleBar::minimizeRequested);
    connect(m_maximize, &QAbstractButton::clicked, this, &TitleBar::maximizeToggled);
    connect(m_close, &QAbstractButton::clicked, this, &TitleBar::closeRequested);
    retranslate();
}

// Returns early when nothing changes; otherwise it swaps the icon and reruns retranslate, because
// the button's accessible name depends on the state.
void TitleBar::setMaximized(bool maximized) {
    if (m_maximized == maximized)
        return;
    m_maximized = maximized;
    m_maximize->setIcon(maximized ? icons::windowRestore : icons::windowMaximize);
    retranslate();
}

void TitleBar::setMenuOpen(bool open) {
    m_menu->setActive(open);
}

void TitleBar::retranslate() {
    m_menu->setAccessibleName(I18n::t(QStringLiteral("titlebar.menu")));
    m_minimize->setAccessibleName(I18n::t(QStringLiteral("titlebar.minimize")));
    m_maximize->setAccessibleName(I18n::t(m_maximized ? QStringLiteral("titlebar.restore")
                                                      : QStringLiteral("titlebar.maximize")));
    m_close->setAccessibleName(I18n::t(QStringLiteral("titlebar.close")));
}

// A language change renames all four buttons for accessibility.
void TitleBar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void TitleBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), theme::pageBackground);
    // A one-pixel line along the bottom edge separates the bar from the content below it.
    p.fillRect(QRect(0, height() - 1, width(), 1), theme::raisedSurface);
}

// What is left between the buttons is the move area.
void TitleBar::mousePressEvent(QMouseEvent* event) {
    // Presses on the buttons are taken by the buttons, so only the free area reaches here. The
    // move is handed to the window system, which needs the top-level widget's native window
    // handle.
    if (event->button() == Qt::LeftButton && window()->windowHandle())
        window()->windowHandle()->startSystemMove();
}

// A double-click on the free area toggles maximise, the same as the maximise button.
void TitleBar::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit maximizeToggled();
}

} // namespace plodwise
