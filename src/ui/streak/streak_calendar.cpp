/*
 * Shows the streak modal: three figure boxes (total days, current streak and best streak), a month
 * title between previous and next arrows, and a grid of the month's days, each painted according
 * to its look. StreakCalendarView steps through months with its StreakMonth, and showMonth
 * refreshes the title, the arrows and the grid. StreakMonthGrid computes the day looks against the
 * clock each time it paints. showStreakCalendar puts the view in a modal card and relayouts the
 * layer on every month change, because months differ in their number of rows.
 */
#include "streak/streak_calendar.h"

#include "i18n/date_format.h"
#include "i18n/i18n.h"
#include "kit/chevron_button.h"
#include "kit/modal_card.h"
#include "platform/clock.h"
#include "streak/streak_style.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "theme/metrics.h"
#include "theme/stroke_icon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace plodwise {
namespace ss = streakstyle;
namespace {

// Height of the weekday header above the grid, and size of the check mark on a completed day.
constexpr int kWeekdayHeight = 22;
constexpr int kCheckSize = 14;

// Translation keys of the three figures, in the same order as the boxes and the values computed in
// the view's constructor.
const char* const kFigureKeys[] = {"streakModal.totalDays", "streakModal.currentStreak",
                                   "streakModal.bestStreak"};

// A rounded rectangle stroked with dashes 4 px long and gaps of 3 px along the outline.
void paintDashedOutline(QPainter& p, const QRectF& cell, const QColor& colour, qreal width) {
    QPen pen(colour, width);
    pen.setCapStyle(Qt::FlatCap);
    // With a 2 px pen, for example, the pattern becomes {2, 1.5} pen widths, which is still 4 px
    // of dash and 3 px of gap.
    pen.setDashPattern({4 / width, 3 / width}); // in units of the pen's width
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Insetting by half the pen width keeps the whole stroke inside the cell.
    const qreal inset = width / 2;
    p.drawRoundedRect(cell.adjusted(inset, inset, -inset, -inset), ss::dayRadius, ss::dayRadius);
}

// Completed looks draw their own glow or shadow, gradient, check and number, then return. Every
// other look draws its background, picks the number's colour and weight, and falls through to the
// centred number at the end.
void paintDay(QPainter& p, const QRectF& cell, int day, StreakDayLook look) {
    QPainterPath path;
    path.addRoundedRect(cell.adjusted(0.5, 0.5, -0.5, -0.5), ss::dayRadius, ss::dayRadius);
    QColor number = ss::plainNumber;
    QFont font = theme::uiFont(theme::smallFontSize, QFont::DemiBold);
    switch (look) {
    case StreakDayLook::completed:
    case StreakDayLook::completedToday: {
        if (look == StreakDayLook::completedToday) {
            // Three halos are drawn, widest first. The outermost is 4.5 px out at a third of the
            // glow's alpha, and the innermost is 1.5 px out at full alpha; the corner radius grows
            // by i, and the stronger, nearer halos are drawn over the fainter ones.
            for (int i = 3; i >= 1; --i) { // a soft gold glow, fading outwards
                QColor glow = ss::goldGlow;
                glow.setAlphaF(glow.alphaF() / float(i));
                QPainterPath halo;
                halo.addRoundedRect(cell.adjusted(-i * 1.5, -i * 1.5, i * 1.5, i * 1.5),
                                    ss::dayRadius + i, ss::dayRadius + i);
                p.fillPath(halo, glow);
            }
        } else {
            // A completed day that is not today gets a shadow instead of a glow: the same shape
            // moved 2 px down, under the gradient fill.
            QPainterPath shadow;
            shadow.addRoundedRect(cell.translated(0, 2), ss::dayRadius, ss::dayRadius);
            p.fillPath(shadow, ss::completedShadow);
        }
        QLinearGradient g(cell.topLeft(), cell.bottomLeft());
        g.setColorAt(0, ss::completedTop);
        g.setColorAt(1, ss::completedBottom);
        p.fillPath(path, g);
        if (look == StreakDayLook::completedToday) {
            p.setPen(QPen(ss::goldRing, 2));
            p.drawPath(path);
        }
        // The check sits 6 px below the cell's top, centred horizontally; the number goes in the
        // band from 18 px down to 2 px above the bottom.
        StrokeIcon(icons::check, kCheckSize, Qt::white)
            .paint(p, QPointF(std::round(cell.center().x() - kCheckSize / 2.0), cell.top() + 6));
        p.setPen(Qt::white);
        p.setFont(theme::uiFont(theme::tileLabelFontSize + 1, QFont::Bold));
        p.drawText(cell.adjusted(0, 18, 0, -2), Qt::AlignCenter, QString::number(day));
        return;
    }
    // Today is only a dashed outline with a bold number, with no fill.
    case StreakDayLook::today:
        paintDashedOutline(p, cell, ss::todayOutline, ss::todayStroke);
        number = ss::todayNumber;
        font.setWeight(QFont::Bold);
        break;
    // Muted days get a one-pixel border, no fill, and a normal-weight number.
    case StreakDayLook::muted:
        p.setPen(QPen(ss::mutedBorder, 1));
        p.drawPath(path);
        number = ss::mutedNumber;
        font.setWeight(QFont::Normal);
        break;
    // A break day gets its own fill and border colours and keeps the demibold number.
    case StreakDayLook::breakDay:
        p.fillPath(path, ss::breakFill);
        p.setPen(QPen(ss::breakBorder, 1));
        p.drawPath(path);
        number = ss::breakNumber;
        break;
    case StreakDayLook::plain:
        p.fillPath(path, ss::plainFill);
        p.setPen(QPen(ss::plainBorder, 1));
        p.drawPath(path);
        break;
    }
    p.setPen(number);
    p.setFont(font);
    p.drawText(cell, Qt::AlignCenter, QString::number(day));
}

} // namespace

// --- StreakMonthGrid ----------------------------------------------------------------------

StreakMonthGrid::StreakMonthGrid(const StreakMonth& month, const Clock& clock, QWidget* parent)
    : QWidget(parent)
    , m_month(month)
    , m_clock(clock) {
    // The grid keeps exactly its size hint, which changes with the month's number of rows.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Leading blank cells plus days, rounded up to whole weeks. For example, 5 blanks and 31 days give
// (5+31+6)/7 = 6 rows, and 0 blanks and 28 days give 4.
int StreakMonthGrid::rows() const {
    const MonthGrid g = m_month.grid();
    return (g.leading + g.days + 6) / 7;
}

// Seven cells with six gaps between them plus 4 px on each side; the height adds the weekday
// header, the rows and a 4 px margin.
QSize StreakMonthGrid::sizeHint() const {
    const int step = ss::dayCell + ss::dayGap;
    return {7 * step - ss::dayGap + 8, kWeekdayHeight + rows() * step + 4};
}

// Day d takes index leading+d-1 in a seven-column grid. With 3 leading blanks, for example, day 1
// is column 3 of row 0 and day 5 is column 0 of row 1.
QRect StreakMonthGrid::cellRect(int day) const {
    const int step = ss::dayCell + ss::dayGap;
    const int index = m_month.grid().leading + day - 1;
    return {4 + (index % 7) * step, kWeekdayHeight + 4 + (index / 7) * step, ss::dayCell,
            ss::dayCell};
}

void StreakMonthGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int step = ss::dayCell + ss::dayGap;
    p.setPen(theme::textMuted);
    p.setFont(theme::uiFont(theme::tileLabelFontSize, QFont::Bold));
    // Each column gets a short weekday name, formatted with the E skeleton in the app's locale and
    // upper-cased.
    for (int w = 0; w < 7; ++w) {
        const QString name =
            dateformat::bySkeleton(weekdaySample(w), QStringLiteral("E"), I18n::intlLocale());
        p.drawText(QRect(4 + w * step, 0, ss::dayCell, kWeekdayHeight), Qt::AlignCenter,
                   name.toUpper());
    }
    // One look per day of the month, in day order, computed against the clock's current time on
    // each paint.
    const QList<StreakDayLook> looks = m_month.looks(m_clock.now());
    for (int d = 1; d <= looks.size(); ++d)
        paintDay(p, cellRect(d), d, looks[d - 1]);
}

// --- StreakCalendarView -------------------------------------------------------------------

StreakCalendarView::StreakCalendarView(StreakData data, const Clock& clock, QWidget* parent)
    : QWidget(parent)
    , m_month(std::move(data), clock.now())
    , m_clock(clock) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* figures = new QHBoxLayout;
    figures->setSpacing(10);
    // Three bordered figure boxes share the width equally, each holding a number above a wrapped
    // label.
    for (int i = 0; i < 3; ++i) {
        auto* box = new QWidget(this);
        box->setObjectName(QStringLiteral("streakFigure"));
        box->setAttribute(Qt::WA_StyledBackground);
        box->setStyleSheet(QStringLiteral("#streakFigure{background:%1;border:1px solid %2;"
                                          "border-radius:%3px;}")
                               .arg(theme::pageBackground.name(), theme::cardOutline.name())
                               .arg(theme::tileRadius));
        auto* inner = new QVBoxLayout(box);
        inner->setContentsMargins(8, 10, 8, 10);
        inner->setSpacing(4);
        auto* number = new QLabel(box);
        number->setAlignment(Qt::AlignCenter);
        number->setFont(theme::uiFont(ss::statNumberSize, QFont::Bold));
        number->setStyleSheet(QStringLiteral("color:%1;").arg(ss::statNumber.name()));
        auto* label = new QLabel(box);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setWordWrap(true);
        QFont small = theme::uiFont(theme::tileLabelFontSize, QFont::Bold);
        small.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        label->setFont(small);
        label->setStyleSheet(QStringLiteral("color:%1;").arg(theme::textTertiary.name()));
        // At most two lines.
        label->setMaximumHeight(QFontMetrics(small).lineSpacing() * 2 + 2);
        inner->addWidget(number);
        inner->addWidget(label);
        figures->addWidget(box, 1);
        m_numbers.append(number);
        m_labels.append(label);
    }
    column->addLayout(figures);

    auto* nav = new QHBoxLayout;
    m_previous = new ChevronButton(icons::chevronLeft, ss::navSize, ss::navIconSize, this);
    m_next = new ChevronButton(icons::chevronRight, ss::navSize, ss::navIconSize, this);
    for (ChevronButton* b : {m_previous, m_next}) {
        // An absent arrow keeps its room so that the month stays centred.
        QSizePolicy keep = b->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        b->setSizePolicy(keep);
    }
    m_title = new QLabel(this);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setFont(theme::uiFont(theme::bodyFontSize + 1, QFont::DemiBold));
    m_title->setStyleSheet(QStringLiteral("color:%1;").arg(theme::textPrimary.name()));
    nav->addWidget(m_previous);
    nav->addWidget(m_title, 1);
    nav->addWidget(m_next);
    column->addLayout(nav);
    // previous() and next() report whether the month actually moved; only then is the view
    // refreshed.
    connect(m_previous, &QAbstractButton::clicked, this, [this] {
        if (m_month.previous())
            showMonth();
    });
    connect(m_next, &QAbstractButton::clicked, this, [this] {
        if (m_month.next())
            showMonth();
    });

    m_grid = new StreakMonthGrid(m_month, clock, this);
    column->addWidget(m_grid, 0, Qt::AlignHCenter);

    // The figures are computed once, against the time when the view is built; paging through
    // months does not change them.
    const QDateTime now = clock.now();
    const int values[] = {m_month.totalDays(), m_month.currentStreak(now), m_month.bestStreak(now)};
    for (int i = 0; i < 3; ++i)
        m_numbers[i]->setText(QString::number(values[i]));
    retranslate();
    showMonth();
}

QString StreakCalendarView::monthTitle() const {
    return dateformat::bySkeleton(m_month.view(), QStringLiteral("yMMMM"), I18n::intlLocale());
}

QStringList StreakCalendarView::figures() const {
    QStringList out;
    for (QLabel* n : m_numbers)
        out.append(n->text());
    return out;
}

// The arrows hide at the ends of the range StreakMonth allows, and their room is kept.
// updateGeometry is needed because the row count can change, and monthChanged lets the modal
// resize its layer.
void StreakCalendarView::showMonth() {
    m_title->setText(monthTitle());
    m_grid->setAccessibleName(monthTitle());
    m_previous->setVisible(m_month.hasPrevious());
    m_next->setVisible(m_month.hasNext());
    m_grid->updateGeometry();
    m_grid->update();
    emit monthChanged();
}

// Figure labels are upper-cased in the current language, and the grid repaints so its weekday
// names follow the locale.
void StreakCalendarView::retranslate() {
    for (int i = 0; i < 3; ++i)
        m_labels[i]->setText(I18n::t(QString::fromLatin1(kFigureKeys[i])).toUpper());
    m_previous->setAccessibleName(I18n::t(QStringLiteral("picker.previousMonth")));
    m_next->setAccessibleName(I18n::t(QStringLiteral("picker.nextMonth")));
    m_title->setText(monthTitle());
    m_grid->update();
}

void StreakCalendarView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

LayerHandle showStreakCalendar(QWidget* window, const StreakData& data, const Clock& clock) {
    auto* card = new ModalCard(I18n::t(QStringLiteral("streakModal.title")), ss::dialogWidth);
    auto* view = new StreakCalendarView(data, clock);
    card->setBody(view);
    ModalOptions options;
    options.dim = DialogDim::deep;
    const LayerHandle layer = openModal(window, card, options);
    // On each month change the view's layout is activated first, so its new size is settled before
    // the layer is asked to relayout.
    QObject::connect(view, &StreakCalendarView::monthChanged, card, [layer, view] {
        view->layout()->activate();
        layer.relayout();
    });
    return layer;
}

} // namespace plodwise
