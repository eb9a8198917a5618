#pragma once

// Measures, colours and icons of the task editor and its date and time fields, named by the
// role they play. Shared measures and colours come from theme/; these are the editor's own.

#include "theme/palette.h"

namespace plodwise::editorstyle {

// --- Measures ---------------------------------------------------------------------------

// The editor dialog is at most this wide.
inline constexpr int dialogWidth = 520;
// Width of a row's label; the controls follow it.
inline constexpr int labelWidth = 72;
// Space between a row's label and its controls, and between controls.
inline constexpr int rowGap = 10;
// Space between the rows of the form.
inline constexpr int formSpacing = 14;
// The segmented controls.
inline constexpr int segmentHeight = 40;
// A weekday chip is a square of this side.
inline constexpr int weekdayChipSize = 34;
// The small number fields.
inline constexpr int numFieldWidth = 52;
inline constexpr int numFieldHeight = 40;
// One-line text fields and the date field.
inline constexpr int fieldHeight = 40;
// The time field.
inline constexpr int timeFieldHeight = 38;
// A chip of the time field.
inline constexpr int timeChipWidth = 34;
inline constexpr int timeChipHeight = 30;
// The reminder toggle's box.
inline constexpr int toggleBoxSize = 18;
// Icons inside fields and toggles.
inline constexpr int fieldIconSize = 16;
// A day of the month panel.
inline constexpr int dayCellSize = 36;
// Inner padding of the date panel.
inline constexpr int datePanelPadding = 12;
// The date panel's header row, weekday row and footer row.
inline constexpr int datePanelHeaderHeight = 34;
inline constexpr int datePanelWeekdayHeight = 22;
inline constexpr int datePanelFooterHeight = 36;
// Arrows of the date panel's header.
inline constexpr int monthArrowSize = 28;
// The counter of a text field shows once this few characters remain.
inline constexpr int counterThreshold = 20;
// Opacity of a disabled time field.
inline constexpr qreal disabledOpacity = 0.45;

// --- Colours ----------------------------------------------------------------------------

// Selected segment fill.
inline constexpr QColor segmentSelected = theme::accentBlue;
// Text of the other segments, at rest and under the pointer.
inline constexpr QColor segmentIdleText = theme::textMuted;
inline constexpr QColor segmentHotText = theme::textSecondary;
// Fill of a selected weekday chip (its outline and text are blue).
inline constexpr QColor chipSelectedFill = theme::detail::hex(0x172554);
// A text field's counter while characters remain, and once none remain.
inline constexpr QColor counterNear = theme::amber;
inline constexpr QColor counterFull = theme::dangerRed;
// The reminder bell when on.
inline constexpr QColor bellOn = theme::amber;
// Field labels.
inline constexpr QColor labelText = theme::textMuted;
// Hints beside controls.
inline constexpr QColor hintText = theme::textMuted;
// The error line.
inline constexpr QColor errorText = theme::dangerRed;
// Inputs: fill and outline.
inline constexpr QColor inputFill = theme::pageBackground;
inline constexpr QColor inputOutline = theme::cardOutline;
// The selected day: a light fill under a dark number.
inline constexpr QColor daySelectedFill = theme::textPrimary;
inline constexpr QColor daySelectedText = theme::pageBackground;
// A day under the pointer.
inline constexpr QColor dayHoverFill = theme::faintLightFill;
// Days of the months around the one shown.
inline constexpr QColor dayOtherMonth = theme::placeholder;
// The outline marking today.
inline constexpr QColor dayTodayOutline = theme::accentBlue;
// The current value in a time panel: blue fill, white text; other items under the pointer.
inline constexpr QColor timeItemSelected = theme::accentBlue;
inline constexpr QColor timeItemHover = theme::raisedSurface;

// --- Icons ------------------------------------------------------------------------------

// A calendar page with two rings.
inline constexpr char calendarIcon[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#fff" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><rect x="3.5" y="5" width="17" height="15.5" rx="2.5"/><path d="M8 3v4M16 3v4M3.5 10h17"/></svg>)svg";

} // namespace plodwise::editorstyle
