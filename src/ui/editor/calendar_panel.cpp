/*
 * Builds the month panel of a date picker as one fixed-size widget: 42 day buttons covering six
 * weeks, two month arrows and two footer text buttons. showMonth is the one place that changes the
 * shown month. It refreshes each cell's date and its selected, today and disabled state from the
 * picker rules, and hides cells outside the month. paintEvent draws the title, the weekday names
 * and the grey neighbouring days around those cells. Arrow keys go through the panel's
 * keyPressEvent to moveFocusTo, which may switch month before focusing a cell. A language change
 * resets the texts, re-places the footer buttons and refreshes the month.
 */
#include "editor/calendar_panel.h"

#include "editor/editor_style.h"
#include "i18n/date_format.h"
#include "i18n/i18n.h"
#include "kit/panel.h"
#include "logic/month_grid.h"
#include "logic/picker_rules.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/stroke_icon.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace plodwise {
namespace es = editorstyle;
namespace {

constexpr int kPad = es::datePanelPadding;
// Integer division leaves any remainder over, and kGridLeft splits it evenly on both sides. With a
// 290-pixel panel and padding 8, cells are (290 - 16) / 7 = 39 wide and the grid starts at (290 -
// 273) / 2 = 8.
constexpr int kCellWidth = (picker::datePanelWidth - 2 * kPad) / 7;
constexpr int kGridLeft = (picker::datePanelWidth - 7 * kCellWidth) / 2;
constexpr int kWeekdayTop = kPad + es::datePanelHeaderHeight;
constexpr int kGridTop = kWeekdayTop + es::datePanelWeekdayHeight;
// Always six rows: 42 cells hold a 31-day month even when its 1st falls in the last column.
constexpr int kGridBottom = kGridTop + 6 * es::dayCellSize;
// A 4-pixel gap above the divider line and another below it before the footer.
constexpr int kDividerY = kGridBottom + 4;
constexpr int kFooterTop = kDividerY + 4;

QString dayName(QDate date) {
    // The full date with its weekday, used as a day cell's accessible name.
    return dateformat::bySkeleton(date, QStringLiteral("yMMMMEEEEd"), I18n::intlLocale());
}

} // namespace

// --- DayCell ------------------------------------------------------------------------------

DayCell::DayCell(QWidget* parent)
    : HoverButton(parent) {}

void DayCell::setDay(QDate date, bool selected, bool today, bool disabled) {
    m_date = date;
    m_selected = selected;
    m_today = today;
    // A disabled cell takes no clicks and shows the plain arrow instead of the pointing hand.
    setEnabled(!disabled);
    setCursor(disabled ? Qt::ArrowCursor : Qt::PointingHandCursor);
    setText(QString::number(date.day()));
    setAccessibleName(dayName(date));
    update();
}

QRectF DayCell::bodyRect() const {
    return QRectF(rect()).adjusted(3, 2, -3, -2);
}

qreal DayCell::bodyRadius() const {
    return theme::highlightRadius;
}

void DayCell::keyPressEvent(QKeyEvent* event) {
    // Ignoring the event passes it to the parent panel. All other keys keep HoverButton's
    // handling.
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        event->ignore(); // the panel moves between days
        return;
    }
    HoverButton::keyPressEvent(event);
}

void DayCell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body = bodyRect();
    QPainterPath path;
    path.addRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), bodyRadius(), bodyRadius());
    QColor ink = theme::textPrimary;
    if (m_selected) {
        p.fillPath(path, es::daySelectedFill);
        ink = es::daySelectedText;
    } else if (isEnabled() && hoverProgress() > 0) {
        QColor fill = es::dayHoverFill;
        fill.setAlphaF(fill.alphaF() * float(hoverProgress()));
        p.fillPath(path, fill);
    }
    // The today outline is left off the selected day, whose fill already marks it.
    if (m_today && !m_selected) {
        p.setPen(QPen(es::dayTodayOutline, 1));
        p.drawPath(path);
    }
    // Dimming applies only to the text and is reset before the focus ring is drawn.
    if (!isEnabled())
        p.setOpacity(theme::dimmedOpacity);
    p.setPen(ink);
    p.setFont(theme::uiFont(theme::smallFontSize, m_selected ? QFont::Bold : QFont::Normal));
    p.drawText(body, Qt::AlignCenter, text());
    p.setOpacity(1);
    paintFocusRing(p);
}

// --- PanelTextButton ----------------------------------------------------------------------

PanelTextButton::PanelTextButton(const QString& text, QWidget* parent)
    : HoverButton(parent) {
    setText(text);
}

QSize PanelTextButton::sizeHint() const {
    const QFontMetrics fm(theme::uiFont(theme::smallFontSize, QFont::DemiBold));
    // A fixed 30-pixel height, which retranslate relies on when centring these buttons in the
    // footer.
    return {fm.horizontalAdvance(text()) + 24, 30};
}

QRectF PanelTextButton::bodyRect() const {
    return QRectF(rect()).adjusted(2, 2, -2, -2);
}

qreal PanelTextButton::bodyRadius() const {
    return theme::highlightRadius;
}

void PanelTextButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = hoverProgress();
    if (t > 0) {
        QPainterPath path;
        path.addRoundedRect(bodyRect(), bodyRadius(), bodyRadius());
        QColor fill = theme::selectedFill;
        // The fill alpha equals the hover progress, from invisible at 0 to full at 1.
        fill.setAlphaF(float(t));
        p.fillPath(path, fill);
    }
    p.setPen(mixColour(theme::accentBlueLight, theme::accentBluePale, t));
    p.setFont(theme::uiFont(theme::smallFontSize, QFont::DemiBold));
    p.drawText(bodyRect(), Qt::AlignCenter, text());
    paintFocusRing(p);
}

// --- CalendarPanel ------------------------------------------------------------------------

CalendarPanel::CalendarPanel(std::optional<QDate> selected, QDate min, QDate today, QWidget* parent)
    : QWidget(parent)
    , m_selected(selected)
    , m_min(min)
    , m_today(today) {
    setFixedSize(picker::datePanelWidth, picker::datePanelHeight);
    m_previous = new ChevronButton(icons::chevronUp, es::monthArrowSize, 16, this);
    m_next = new ChevronButton(icons::chevronDown, es::monthArrowSize, 16, this);
    // Centres the arrows in the header row and lifts them 2 pixels. Next sits at the right
    // padding, and previous sits 6 pixels to its left.
    const int arrowTop = kPad + (es::datePanelHeaderHeight - es::monthArrowSize) / 2 - 2;
    m_next->move(width() - kPad - es::monthArrowSize, arrowTop);
    m_previous->move(m_next->x() - es::monthArrowSize - 6, arrowTop);
    // Each arrow steps one month from m_view through firstOfMonth; showMonth then normalises
    // whatever it gets to the 1st.
    connect(m_previous, &QAbstractButton::clicked, this,
            [this] { showMonth(firstOfMonth(m_view, -1)); });
    connect(m_next, &QAbstractButton::clicked, this,
            [this] { showMonth(firstOfMonth(m_view, 1)); });

    // The 42 cells are created once and reused; showMonth only changes their dates, states and
    // visibility.
    for (int i = 0; i < 42; ++i) {
        auto* cell = new DayCell(this);
        cell->setGeometry(cellRect(i));
        // The lambda reads the cell's date at click time, so a reused cell reports the day it
        // shows now.
        connect(cell, &QAbstractButton::clicked, this, [this, cell] { emit picked(cell->date()); });
        m_cells.append(cell);
    }

    m_clear = new PanelTextButton(QString(), this);
    m_todayButton = new PanelTextButton(QString(), this);
    connect(m_clear, &QAbstractButton::clicked, this, &CalendarPanel::cleared);
    // Today only moves the view to today's month; it does not pick the day.
    connect(m_todayButton, &QAbstractButton::clicked, this, [this] { showMonth(m_today); });
    // m_view is still invalid here, so retranslate sets the texts and footer geometry without
    // touching the cells. The showMonth call that follows fills them.
    retranslate();
    showMonth(picker::initialDateView(selected, min));
}

QSize CalendarPanel::sizeHint() const {
    return {picker::datePanelWidth, picker::datePanelHeight};
}

QRect CalendarPanel::cellRect(int index) const {
    // Cells are laid out row by row: index 9 lands in column 9 % 7 = 2 of row 9 / 7 = 1.
    return {kGridLeft + (index % 7) * kCellWidth, kGridTop + (index / 7) * es::dayCellSize,
            kCellWidth, es::dayCellSize};
}

void CalendarPanel::showMonth(QDate month) {
    m_view = firstOfMonth(month);
    // Named by the month it shows, as its title reads.
    setAccessibleName(dateformat::bySkeleton(m_view, QStringLiteral("yMMMM"), I18n::intlLocale()));
    const MonthGrid grid = monthGrid(m_view);
    for (int i = 0; i < 42; ++i) {
        const MonthCell& c = grid.cells[i];
        DayCell* cell = m_cells[i];
        // Cells outside the month are only hidden and keep their old date. days() and cellFor skip
        // them through the hidden check.
        if (c.inMonth) {
            const picker::DayState s = picker::dayState(c.date, m_min, m_selected, m_today);
            cell->setDay(c.date, s.selected, s.today, s.disabled);
        }
        cell->setVisible(c.inMonth);
    }
    // Only the previous arrow is limited, by m_min; the next arrow stays enabled.
    m_previous->setEnabled(picker::canShowPreviousMonth(m_view, m_min));
    update();
}

QList<DayCell*> CalendarPanel::days() const {
    QList<DayCell*> out;
    for (DayCell* cell : m_cells) {
        // Uses isHidden rather than isVisible, so the list is right even before the panel itself
        // is shown.
        if (!cell->isHidden())
            out.append(cell);
    }
    return out;
}

DayCell* CalendarPanel::cellFor(QDate date) const {
    // Searches only the shown days, so a date in another month gives null.
    for (DayCell* cell : days()) {
        if (cell->date() == date)
            return cell;
    }
    return nullptr;
}

DayCell* CalendarPanel::startCell() const {
    // The selected day counts only when it falls in the shown month. Otherwise the first enabled
    // day is used, or null when every day is disabled.
    if (m_selected) {
        if (DayCell* cell = cellFor(*m_selected))
            return cell;
    }
    for (DayCell* cell : days()) {
        if (cell->isEnabled())
            return cell;
    }
    return nullptr;
}

void CalendarPanel::moveFocusTo(QDate date) {
    // Clamping to m_min stops the keyboard at the first selectable day: pressing Left on that day
    // stays on it.
    if (date < m_min)
        date = m_min;
    // Crossing a month border switches the panel first, so cellFor then finds the target among the
    // refreshed cells.
    if (firstOfMonth(date) != m_view)
        showMonth(date);
    if (DayCell* cell = cellFor(date))
        cell->setFocus(Qt::TabFocusReason);
}

void CalendarPanel::keyPressEvent(QKeyEvent* event) {
    auto* cell = qobject_cast<DayCell*>(focusWidget());
    // Keys are handled only while one of this panel's own day cells has focus; anything else gets
    // the default handling.
    if (!cell || cell->parentWidget() != this) {
        QWidget::keyPressEvent(event);
        return;
    }
    const QDate from = cell->date();
    switch (event->key()) {
    case Qt::Key_Left:
        moveFocusTo(from.addDays(-1));
        break;
    case Qt::Key_Right:
        moveFocusTo(from.addDays(1));
        break;
    case Qt::Key_Up:
        moveFocusTo(from.addDays(-7));
        break;
    case Qt::Key_Down:
        moveFocusTo(from.addDays(7));
        break;
    case Qt::Key_PageUp:
        // QDate::addMonths clamps to the month's last day, so 31 March 2024 goes back to 29
        // February.
        moveFocusTo(from.addMonths(-1));
        break;
    case Qt::Key_PageDown:
        moveFocusTo(from.addMonths(1));
        break;
    case Qt::Key_Home:
        moveFocusTo(m_view);
        break;
    case Qt::Key_End:
        // The last day of the shown month: for February 2024, 1 February plus 28 days gives 29
        // February.
        moveFocusTo(m_view.addDays(m_view.daysInMonth() - 1));
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // Handled keys are accepted so they travel no further up the parent chain.
    event->accept();
}

void CalendarPanel::retranslate() {
    m_previous->setAccessibleName(I18n::t(QStringLiteral("picker.previousMonth")));
    m_next->setAccessibleName(I18n::t(QStringLiteral("picker.nextMonth")));
    m_clear->setText(I18n::t(QStringLiteral("task.reminderClear")));
    m_todayButton->setText(I18n::t(QStringLiteral("topbar.todayBadge")));
    // Centres the 30-pixel footer buttons vertically in the footer band.
    const int footerY = kFooterTop + (es::datePanelFooterHeight - 30) / 2;
    // Clear hangs from the left padding and Today from the right, each pushed 4 pixels outward.
    // Both are placed here because translated text changes their width.
    m_clear->setGeometry(QRect(QPoint(kPad - 4, footerY), m_clear->sizeHint()));
    const QSize todaySize = m_todayButton->sizeHint();
    m_todayButton->setGeometry(
        QRect(QPoint(width() - kPad + 4 - todaySize.width(), footerY), todaySize));
    // The constructor calls this before any month is set, hence the validity check.
    if (!m_cells.isEmpty() && m_view.isValid())
        showMonth(m_view); // day names follow the language
}

void CalendarPanel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void CalendarPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintPanel(p, rect(), theme::tileRadius);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QString intl = I18n::intlLocale();

    p.setPen(theme::textPrimary);
    p.setFont(theme::uiFont(theme::bodyFontSize, QFont::DemiBold));
    // The title ends 8 pixels short of the previous arrow, so long month names do not run under
    // it.
    p.drawText(QRect(kPad + 4, kPad - 2, m_previous->x() - kPad - 8, es::datePanelHeaderHeight),
               Qt::AlignLeft | Qt::AlignVCenter,
               dateformat::bySkeleton(m_view, QStringLiteral("yMMMM"), intl));

    p.setPen(theme::textMuted);
    p.setFont(theme::uiFont(theme::tileLabelFontSize + 1, QFont::DemiBold));
    for (int w = 0; w < 7; ++w) {
        // The short weekday name is cut to two characters to fit a cell.
        const QString name =
            dateformat::bySkeleton(weekdaySample(w), QStringLiteral("E"), intl).left(2);
        p.drawText(
            QRect(kGridLeft + w * kCellWidth, kWeekdayTop, kCellWidth, es::datePanelWeekdayHeight),
            Qt::AlignCenter, name);
    }

    // The grey days of the months around this one are drawn, not offered.
    const MonthGrid grid = monthGrid(m_view);
    p.setPen(es::dayOtherMonth);
    p.setFont(theme::uiFont(theme::smallFontSize));
    // Hidden cells leave these spots empty, so the neighbouring months' day numbers are painted
    // directly in grey.
    for (int i = 0; i < 42; ++i) {
        if (!grid.cells[i].inMonth)
            p.drawText(cellRect(i), Qt::AlignCenter, QString::number(grid.cells[i].date.day()));
    }

    p.setPen(QPen(theme::cardOutline, 1));
    // The half-pixel offset keeps the 1-pixel divider on a single pixel row.
    p.drawLine(QPointF(kPad, kDividerY + 0.5), QPointF(width() - kPad, kDividerY + 0.5));
}

} // namespace plodwise
