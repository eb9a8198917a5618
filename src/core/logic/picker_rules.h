#pragma once

#include <QDate>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>

// The rules of the date and time fields that need no widget: reading a time value, which
// values a panel offers, where a panel opens and how far its list starts scrolled.
namespace plodwise::picker {

// --- Time field ----------------------------------------------------------------------------

struct HourMinute {
    int hour = 9;
    int minute = 0;
    bool operator==(const HourMinute&) const = default;
};

// The hour before the first ":" (9 when it is no number) and the minute after it (0 when
// missing or no number), clamped to 0 … 23 and 0 … 59: "7:5" reads 07 and 05.
HourMinute readTime(const QString& value);
// "HH:MM".
QString timeText(int hour, int minute);

using TimeValidator = std::function<bool(int hour, int minute)>;

// The hours (with the minute kept) or the minutes (with the hour kept) the validator accepts;
// all of them when it accepts none.
QList<int> offeredHours(const TimeValidator& isValid, int minute);
QList<int> offeredMinutes(const TimeValidator& isValid, int hour);

// Time panel measures: width, tallest height, inner padding, one item's height.
inline constexpr int timePanelWidth = 72;
inline constexpr int timePanelMaxHeight = 240;
inline constexpr int timePanelPadding = 4;
inline constexpr int timePanelItemHeight = 36;

// Scroll offset that centres the value at `index` of `count` offered ones (0 when it is not
// among them: index < 0).
int initialTimeScroll(int index, int count);

// The time panel's rectangle for a chip at `chip`, in window coordinates.
QRect timePanelRect(const QRect& chip, const QSize& window);

// --- Date field ----------------------------------------------------------------------------

// Date panel measures: width and the height assumed when placing it.
inline constexpr int datePanelWidth = 300;
inline constexpr int datePanelHeight = 344;
// Room kept between a panel and the window edge, and between a panel and its field.
inline constexpr int panelEdgeGap = 8;
inline constexpr int panelFieldGap = 4;

// The date panel's rectangle for a field at `field`, in window coordinates: under the
// field, or above it when there is no room below; shifted left to stay inside the window.
QRect datePanelRect(const QRect& field, const QSize& window);

struct DayState {
    bool disabled = false; // before the first selectable day
    bool selected = false; // the field's value
    bool today = false;
    bool operator==(const DayState&) const = default;
};

DayState dayState(QDate day, QDate min, std::optional<QDate> value, QDate today);

// The month the panel opens on: the value's, else min's (its first day).
QDate initialDateView(std::optional<QDate> value, QDate min);
// The previous-month arrow works only after min's month; the next one always.
bool canShowPreviousMonth(QDate view, QDate min);

} // namespace plodwise::picker
