/*
 * Holds the widget-free rules of the date and time pickers. It reads and writes HH:MM values,
 * lists the hours and minutes a validator allows, and works out the initial scroll offset and
 * where each panel opens in window coordinates. It also gives the state of each day in the month
 * view. The date rules work on month starts from firstOfMonth, so only whole months are compared.
 */
#include "logic/picker_rules.h"

#include "logic/dates.h"
#include "logic/month_grid.h"

#include <algorithm>

namespace plodwise::picker {
namespace {

std::optional<int> decimal(const QString& text) {
    bool ok = false;
    // Text that is empty or not a base-10 number gives nullopt, which readTime turns into its
    // defaults.
    const int n = text.toInt(&ok, 10);
    return ok ? std::optional<int>(n) : std::nullopt;
}

QList<int> offered(int count, const std::function<bool(int)>& accepts) {
    QList<int> out;
    for (int v = 0; v < count; ++v) {
        if (accepts(v))
            out.append(v);
    }
    // When the validator accepts no value, every value is offered so the panel never opens empty.
    if (out.isEmpty()) {
        for (int v = 0; v < count; ++v)
            out.append(v);
    }
    return out;
}

} // namespace

HourMinute readTime(const QString& value) {
    const qsizetype colon = value.indexOf(QLatin1Char(':'));
    // Without a colon the whole value is the hour and the minute text is empty, so "14" reads
    // 14:00.
    const QString hourText = colon < 0 ? value : value.left(colon);
    const QString minuteText = colon < 0 ? QString() : value.mid(colon + 1);
    return {std::clamp(decimal(hourText).value_or(9), 0, 23),
            std::clamp(decimal(minuteText).value_or(0), 0, 59)};
}

QString timeText(int hour, int minute) {
    return two(hour) + QLatin1Char(':') + two(minute);
}

QList<int> offeredHours(const TimeValidator& isValid, int minute) {
    return offered(24, [&](int hour) { return isValid(hour, minute); });
}

QList<int> offeredMinutes(const TimeValidator& isValid, int hour) {
    return offered(60, [&](int minute) { return isValid(hour, minute); });
}

int initialTimeScroll(int index, int count) {
    if (index < 0)
        return 0;
    // Half the panel's height less half an item, so the value sits in the middle.
    constexpr int kCentre = (timePanelMaxHeight - timePanelItemHeight) / 2;
    const int maxOffset =
        std::max(0, count * timePanelItemHeight - timePanelMaxHeight + 2 * timePanelPadding);
    // kCentre is (240 − 36) / 2 = 102, so index 10 scrolls to 360 − 102 = 258, and the first items
    // clamp to 0.
    return std::clamp(index * timePanelItemHeight - kCentre, 0, maxOffset);
}

QRect timePanelRect(const QRect& chip, const QSize& window) {
    const int w = timePanelWidth;
    const int h = timePanelMaxHeight;
    // QRect::bottom() is top + height − 1, hence the + 1 before the gap.
    int top = chip.bottom() + 1 + panelFieldGap;
    // When there is no room below, the panel goes above the chip, clamped between the edge gaps.
    // The max keeps the clamp's range valid when the window is shorter than the panel.
    if (top + h > window.height() - panelEdgeGap) {
        top = std::clamp(chip.top() - h - panelFieldGap, panelEdgeGap,
                         std::max(panelEdgeGap, window.height() - h - panelEdgeGap));
    }
    const int centre = chip.left() + chip.width() / 2;
    // The panel is centred on the chip and then kept inside the left and right edge gaps.
    const int left = std::clamp(centre - w / 2, panelEdgeGap,
                                std::max(panelEdgeGap, window.width() - w - panelEdgeGap));
    return {left, top, w, h};
}

QRect datePanelRect(const QRect& field, const QSize& window) {
    const int w = datePanelWidth;
    const int h = datePanelHeight;
    int left = field.left();
    // The left edge follows the field, and only the right side is checked: the panel moves left
    // just far enough to keep the edge gap.
    if (left + w > window.width() - panelEdgeGap)
        left = window.width() - w - panelEdgeGap;
    int top = field.bottom() + 1 + panelFieldGap;
    if (top + h > window.height() - panelEdgeGap) {
        top = std::clamp(field.top() - h - panelFieldGap, panelEdgeGap,
                         std::max(panelEdgeGap, window.height() - h - panelEdgeGap));
    }
    return {left, top, w, h};
}

DayState dayState(QDate day, QDate min, std::optional<QDate> value, QDate today) {
    // disabled uses a strict comparison, so min itself can be chosen.
    return {day < min, value && *value == day, day == today};
}

QDate initialDateView(std::optional<QDate> value, QDate min) {
    return firstOfMonth(value ? *value : min);
}

bool canShowPreviousMonth(QDate view, QDate min) {
    // Comparing first days compares months, so the arrow is off in min's own month whatever day
    // min falls on.
    return firstOfMonth(view) > firstOfMonth(min);
}

} // namespace plodwise::picker
