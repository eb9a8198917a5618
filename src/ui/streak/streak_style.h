#pragma once

// Measures and colours of the streak tile and the streak calendar, named by the role they
// play. Shared ones come from theme/.

#include "theme/palette.h"

namespace plodwise::streakstyle {

// --- Tile -------------------------------------------------------------------------------

// The tile of a living streak: a warm dark brown under a dark amber outline.
inline constexpr QColor aliveFill = theme::detail::hex(0x2A1C0C);
inline constexpr QColor aliveOutline = theme::detail::hex(0x92400E);
// The outline under the pointer.
inline constexpr QColor hoverOutline = theme::amber;
// The calendar badge in the tile's corner: its disc, outline and icon.
inline constexpr QColor badgeFill = theme::raisedSurface;
inline constexpr QColor badgeOutline = theme::cardOutline;
inline constexpr QColor badgeIcon = theme::amber;
// The badge's side and its icon.
inline constexpr int badgeSize = 20;
inline constexpr int badgeIconSize = 12;
// How far the tile rises under the pointer, and how much the badge grows.
inline constexpr qreal hoverRise = 1;
inline constexpr qreal badgeGrowth = 0.08;

// --- Calendar ---------------------------------------------------------------------------

// The calendar dialog.
inline constexpr int dialogWidth = 420;
// A statistic's number.
inline constexpr QColor statNumber = theme::amber;
inline constexpr int statNumberSize = 26;
// The month arrows and their chevrons.
inline constexpr int navSize = 32;
inline constexpr int navIconSize = 18;
// A day cell and the gap between cells.
inline constexpr int dayCell = 44;
inline constexpr int dayGap = 6;
inline constexpr int dayRadius = 8;
// Completed: a green gradient, a white tick, a soft green shadow.
inline constexpr QColor completedTop = theme::detail::hex(0x22C55E);
inline constexpr QColor completedBottom = theme::detail::hex(0x15803D);
inline constexpr QColor completedShadow = theme::detail::hex(0x22C55E, 70);
// Completed today: a gold ring with a gold glow.
inline constexpr QColor goldRing = theme::detail::hex(0xFACC15);
inline constexpr QColor goldGlow = theme::detail::hex(0xFACC15, 90);
// Today, not completed: a dashed blue outline 2 px wide and a blue number.
inline constexpr QColor todayOutline = theme::accentBlue;
inline constexpr QColor todayNumber = theme::accentBlueLight;
inline constexpr qreal todayStroke = 2;
// Muted days: grey number, faint border.
inline constexpr QColor mutedNumber = theme::placeholder;
inline constexpr QColor mutedBorder = theme::detail::hex(0x2D3148, 110);
// Break days: faint amber fill, amber border and number.
inline constexpr QColor breakFill = theme::detail::hex(0xFBBF24, 28);
inline constexpr QColor breakBorder = theme::detail::hex(0xFBBF24, 150);
inline constexpr QColor breakNumber = theme::amber;
// Other past days: grey number, dark fill, grey border.
inline constexpr QColor plainNumber = theme::textTertiary;
inline constexpr QColor plainFill = theme::pageBackground;
inline constexpr QColor plainBorder = theme::cardOutline;

} // namespace plodwise::streakstyle
