/*
 * Builds the list a time field opens and the items in it. The constructor lays out one
 * TimePanelItem per offered value in a column, inside a frameless scroll area with no scroll bars.
 * It marks the item equal to current and stores the offset picker::initialTimeScroll gives for it;
 * showEvent applies that offset once. Clicking an item emits picked with its value. Arrow, page,
 * Home and End keys move focus between items, whether they reach the panel or an item, through an
 * event filter on each item. Each move scrolls the focused item into view.
 */
#include "editor/time_panel.h"

#include "editor/editor_style.h"
#include "i18n/i18n.h"
#include "kit/panel.h"
#include "logic/dates.h"
#include "logic/picker_rules.h"
#include "theme/app_theme.h"
#include "theme/metrics.h"
#include "theme/palette.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace plodwise {
namespace es = editorstyle;

// --- TimePanelItem ------------------------------------------------------------------------

TimePanelItem::TimePanelItem(int value, bool current, bool hours, QWidget* parent)
    : HoverButton(parent)
    , m_value(value)
    , m_current(current) {
    setText(two(value));
    // Items span the panel less its padding on both sides. The fixed item height is the unit the
    // panel's height is computed from.
    setFixedSize(picker::timePanelWidth - 2 * picker::timePanelPadding,
                 picker::timePanelItemHeight);
    setAccessibleName(
        I18n::t(hours ? QStringLiteral("picker.hourValue") : QStringLiteral("picker.minuteValue"),
                {{QStringLiteral("value"), two(value)}}));
}

QRectF TimePanelItem::bodyRect() const {
    // The small inset keeps neighbouring highlights from touching.
    return QRectF(rect()).adjusted(3, 2, -3, -2);
}

qreal TimePanelItem::bodyRadius() const {
    return theme::highlightRadius;
}

void TimePanelItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(bodyRect(), bodyRadius(), bodyRadius());
    // The current item is always filled solid; the others fade their fill in with the hover value.
    if (m_current) {
        p.fillPath(path, es::timeItemSelected);
    } else if (hoverProgress() > 0) {
        QColor fill = es::timeItemHover;
        fill.setAlphaF(float(hoverProgress()));
        p.fillPath(path, fill);
    }
    QFont font = theme::uiFont(theme::bodyFontSize, m_current ? QFont::Bold : QFont::Normal);
    p.setFont(font);
    p.setPen(m_current ? QColor(Qt::white) : theme::textSecondary);
    p.drawText(bodyRect(), Qt::AlignCenter, text());
    paintFocusRing(p);
}

// --- TimePanel ----------------------------------------------------------------------------

TimePanel::TimePanel(bool hours, const QList<int>& values, int current, QWidget* parent)
    : QWidget(parent)
    , m_hours(hours) {
    const int pad = picker::timePanelPadding;
    // Five values give 5 item heights plus the top and bottom padding. A full hour list is capped
    // at the maximum height and scrolls.
    const int h = std::min<int>(picker::timePanelMaxHeight,
                                int(values.size()) * picker::timePanelItemHeight + 2 * pad);
    setFixedSize(picker::timePanelWidth, h);
    setAccessibleName(
        I18n::t(hours ? QStringLiteral("picker.hours") : QStringLiteral("picker.minutes")));

    m_scroll = new QScrollArea(this);
    m_scroll->setGeometry(0, pad, width(), h - 2 * pad);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes no focus, so keyboard focus stays on the items.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* column = new QWidget;
    column->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(pad, 0, pad, 0);
    layout->setSpacing(0);
    // Stays -1 when current is not among the values; startItem then falls back to the first item.
    int currentIndex = -1;
    for (int v : values) {
        auto* item = new TimePanelItem(v, v == current, hours, column);
        if (v == current)
            currentIndex = int(m_items.size());
        connect(item, &QAbstractButton::clicked, this, [this, v] { emit picked(v); });
        // The keys that move along the list reach the panel, not the scroll area around it.
        item->installEventFilter(this);
        layout->addWidget(item);
        m_items.append(item);
    }
    // The column is exactly as tall as its items, which sets the scroll range.
    column->setFixedSize(width(), int(values.size()) * picker::timePanelItemHeight);
    m_scroll->setWidget(column);
    m_initialOffset = picker::initialTimeScroll(currentIndex, int(values.size()));
}

void TimePanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The scroll range is known once the list has its size, which a hidden widget gets late.
    if (m_initialOffset >= 0) {
        m_scroll->verticalScrollBar()->setValue(m_initialOffset);
        // Cleared so the offset is applied on the first show only; later shows keep where the list
        // was scrolled.
        m_initialOffset = -1;
    }
}

TimePanelItem* TimePanel::startItem() const {
    for (TimePanelItem* item : m_items) {
        if (item->isCurrent())
            return item;
    }
    // An empty list yields nullptr, which openPanel passes on as the initial focus.
    return m_items.isEmpty() ? nullptr : m_items.first();
}

int TimePanel::scrollOffset() const {
    return m_scroll->verticalScrollBar()->value();
}

void TimePanel::focusItem(int index) {
    if (m_items.isEmpty())
        return;
    // Clamped to the ends: PageUp from index 2 lands on 0, and Down on the last item stays there.
    TimePanelItem* item = m_items[std::clamp<int>(index, 0, int(m_items.size()) - 1)];
    item->setFocus(Qt::TabFocusReason);
    // With zero margins, it scrolls only as far as needed to show the item.
    m_scroll->ensureWidgetVisible(item, 0, 0);
}

bool TimePanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A handled key returns true, so neither the item nor the scroll area also acts on it.
        if (moveByKey(key->key()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TimePanel::keyPressEvent(QKeyEvent* event) {
    if (moveByKey(event->key()))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

bool TimePanel::moveByKey(int key) {
    // -1 when focus is not on an item; Up and Down then go to the first item.
    const int at = int(m_items.indexOf(qobject_cast<TimePanelItem*>(focusWidget())));
    switch (key) {
    case Qt::Key_Up:
        focusItem(at < 0 ? 0 : at - 1);
        break;
    case Qt::Key_Down:
        focusItem(at < 0 ? 0 : at + 1);
        break;
    case Qt::Key_PageUp:
        focusItem(at - 5);
        break;
    case Qt::Key_PageDown:
        focusItem(at + 5);
        break;
    case Qt::Key_Home:
        focusItem(0);
        break;
    case Qt::Key_End:
        focusItem(int(m_items.size()) - 1);
        break;
    default:
        // Every other key, Enter included, is left to the normal handling.
        return false;
    }
    return true;
}

void TimePanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintPanel(p, rect(), theme::tileRadius);
}

} // namespace plodwise
