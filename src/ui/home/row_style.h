#pragma once

// The look of the day's list: task rows, their controls and the section headers, named by
// role. Shared colours and sizes come from theme/; what only the list uses lives here.

#include "theme/metrics.h"
#include "theme/palette.h"

#include <QColor>

namespace plodwise::rowstyle {

using theme::detail::hex;

// --- Card -------------------------------------------------------------------------------

// Corner radius of a row's card.
inline constexpr int cardRadius = 10;
// Space inside the card around its content.
inline constexpr int padding = 12;
// Height of the band the small controls sit in, at the card's top.
inline constexpr int controlBand = 28;
// A row is never lower than this.
inline constexpr int minHeight = 2 * padding + controlBand;
// Gap between the handle, the boxes and the body.
inline constexpr int leadGap = 8;
// Gap between the body and the controls at the right, and between those controls.
inline constexpr int trailGap = 8;
inline constexpr int buttonGap = 2;
// Background and outline of a row.
inline constexpr QColor background = theme::raisedSurface;
inline constexpr QColor outline = theme::cardOutline;
inline constexpr QColor outlineHot = theme::hoverOutline;
// An overdue row: a dark red tint, and a red outline that brightens under the pointer.
inline constexpr QColor overdueBackground = hex(0x1A1418);
inline constexpr QColor overdueOutline = hex(0x7F1D1D, 84);
inline constexpr QColor overdueOutlineHot = hex(0xF87171, 171);
// Dashes of an upcoming row's outline, measured along it.
inline constexpr qreal dash = 4;
inline constexpr qreal dashGap = 3;
// Opacity of a done row, and of an upcoming one not under the pointer.
inline constexpr qreal doneOpacity = 0.5;
inline constexpr qreal upcomingOpacity = 0.78;
// Opacity and hover changes.
inline constexpr int fadeDuration = theme::hoverDuration;

// --- Body -------------------------------------------------------------------------------

inline constexpr int titleFontSize = theme::bodyFontSize;
inline constexpr QColor titleColour = theme::textPrimary;
inline constexpr QColor titleDoneColour = theme::textMuted;
// " × N" after the title of a task with a target count.
inline constexpr int countFontSize = 12;
inline constexpr QColor countColour = theme::amber;
// Badges after the title: the schedule and the due date.
inline constexpr int badgeFontSize = 10;
inline constexpr int badgeHeight = 18;
inline constexpr int badgePadding = 7;
inline constexpr int badgeRadius = 5;
inline constexpr int badgeGap = 6;
inline constexpr qreal badgeLetterSpacing = 0.5;
inline constexpr QColor scheduleText = theme::accentBlueLight;
inline constexpr QColor scheduleFill = theme::selectedFill;
inline constexpr QColor dueText = hex(0x7DD3FC);
inline constexpr QColor dueFill = hex(0x1C2533);

// --- Description panel ------------------------------------------------------------------

inline constexpr int descriptionFontSize = theme::smallFontSize;
// Line height as a multiple of the font's own.
inline constexpr qreal descriptionLineHeight = 1.45;
inline constexpr int descriptionPadding = 10;
inline constexpr int descriptionGap = 8;
inline constexpr QColor descriptionText = theme::textSecondary;
inline constexpr QColor descriptionFill = hex(0x3B82F6, 14);
inline constexpr QColor descriptionOutline = hex(0x3B82F6, 46);

// --- Edit form --------------------------------------------------------------------------

inline constexpr int inputHeight = 32;
inline constexpr int countInputWidth = 54;
inline constexpr int descriptionInputHeight = 62; // two to three lines
inline constexpr int formGap = 6;
inline constexpr int formHeight = inputHeight + formGap + descriptionInputHeight;
inline constexpr int titleMaxLength = 120;
inline constexpr int descriptionMaxLength = 500;

// --- Controls ---------------------------------------------------------------------------

// The small square buttons: handle, chevron, edit, bell, delete.
inline constexpr int buttonSize = 28;
inline constexpr int buttonRadius = 6;
inline constexpr int chevronRadius = 4;
inline constexpr QColor buttonHotFill = theme::selectedFill;
inline constexpr QColor deleteHotFill = hex(0x3B1F2A);
inline constexpr int handleIconSize = 18;
inline constexpr QColor handleIcon = hex(0x64748B, 153);
inline constexpr QColor handleIconHot = theme::accentBluePale;
inline constexpr int chevronIconSize = 14;
inline constexpr QColor chevronIcon = theme::textMuted;
inline constexpr QColor chevronIconHot = theme::accentBluePale;
// The chevron turns to point up while the description is open.
inline constexpr int chevronTurnDuration = 200;
inline constexpr int editIconSize = 15;
inline constexpr QColor editIcon = hex(0x6B8BB5);
inline constexpr QColor editIconHot = theme::accentBlueLight;
inline constexpr int deleteIconSize = 16;
inline constexpr QColor deleteIcon = hex(0xC46666);
inline constexpr QColor deleteIconHot = theme::dangerRed;

// Check boxes.
inline constexpr int boxSize = 22;
inline constexpr int boxGap = 4;
inline constexpr int boxRadius = 6;
inline constexpr qreal boxBorder = 2;
inline constexpr QColor boxFill = theme::pageBackground;
inline constexpr QColor boxBorderColour = theme::placeholder;
inline constexpr QColor boxHotFill = hex(0x131B30);
inline constexpr QColor boxHotBorder = theme::accentBlueLight;
inline constexpr QColor boxHotRing = hex(0x60A5FA, 46);
inline constexpr QColor boxTickedFrom = theme::accentGreenLight;
inline constexpr QColor boxTickedTo = theme::accentGreen;
inline constexpr QColor boxGlow = hex(0x22C55E, 90);
inline constexpr qreal boxMarkStartScale = 0.6;

// Postpone and pick-up pills.
inline constexpr int pillHeight = 26;
inline constexpr int pillPadding = 10;
inline constexpr int pillFontSize = 10;
inline constexpr qreal pillLetterSpacing = 0.8;
inline constexpr QColor pillText = theme::textTertiary;
inline constexpr QColor pillOutline = theme::cardOutline;
inline constexpr QColor pickupText = theme::accentGreenLight;
inline constexpr QColor pickupFill = hex(0x0F2620);
inline constexpr QColor pickupOutline = hex(0x1F4A36);
inline constexpr QColor postponeText = theme::amber;
inline constexpr QColor postponeFill = hex(0x2D2210);
inline constexpr QColor postponeOutline = hex(0x5A4318);

// --- Sections ---------------------------------------------------------------------------

inline constexpr int headerHeight = 34;
inline constexpr int headerFontSize = theme::sectionFontSize;
inline constexpr qreal headerLetterSpacing = 1.2;
inline constexpr QColor headerText = hex(0x7DD3FC);
inline constexpr QColor headerBadgeText = hex(0x7DD3FC);
inline constexpr QColor headerBadgeFill = hex(0x1C2533);
inline constexpr QColor overdueHeaderText = theme::dangerRed;
inline constexpr QColor overdueBadgeText = hex(0xFCA5A5);
inline constexpr QColor overdueBadgeFill = hex(0x3B1F2A);
// Space between one section's last row and the next header.
inline constexpr int sectionGap = 14;
// Space between rows.
inline constexpr int rowGap = theme::rowSpacing;
// The to-do section's placeholder when it is empty.
inline constexpr int emptyHeight = 120;
inline constexpr QColor emptyOutline = theme::cardOutline;
inline constexpr qreal emptyDash = 5;
inline constexpr qreal emptyDashGap = 4;
inline constexpr int emptyEmojiSize = 32;
inline constexpr QColor emptyText = theme::textMuted;

// Rows this far above and below the visible part of the list are kept as widgets, so that
// scrolling a little shows rows that are ready.
inline constexpr int overscan = 320;

} // namespace plodwise::rowstyle
