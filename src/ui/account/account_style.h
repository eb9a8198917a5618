#pragma once

// Sizes, colours and durations of the account dialogs, named by role and built on the shared
// theme; the widgets of this folder read them instead of literals.

#include "theme/metrics.h"
#include "theme/palette.h"

#include <QColor>

namespace plodwise::account_style {

// --- Widths -----------------------------------------------------------------------------

// The sign-in, password, feedback and yes-or-no dialogs.
inline constexpr int dialogWidth = theme::modalWidth;
// The devices dialog.
inline constexpr int devicesWidth = 460;
// The question before a device is signed out.
inline constexpr int revokeConfirmWidth = theme::modalNarrowWidth;
// The account menu is at most this wide.
inline constexpr int menuMaxWidth = 280;

// --- Spacing ----------------------------------------------------------------------------

// Between the fields and rows of a form.
inline constexpr int formSpacing = 12;
// Between buttons of a footer row: the confirm question's pair, and the footers' pairs.
inline constexpr int confirmButtonGap = 10;
inline constexpr int footerButtonGap = theme::dialogButtonGap;
// Space above an error line.
inline constexpr int errorLineTop = 12;
// The menu's gap below the account button, and how far right of it its right edge may go.
inline constexpr int menuGapBelow = 6;
inline constexpr int menuRightOverhang = 16;
// The menu's right edge never goes left of this, nor closer than `menuEdgeMargin` to the
// window's right edge.
inline constexpr int menuMinRight = 160;
inline constexpr int menuEdgeMargin = 8;

// --- Fields -----------------------------------------------------------------------------

// Height of one-line text fields and of the code row's button.
inline constexpr int fieldHeight = 42;
// Inner padding of text fields.
inline constexpr int fieldPaddingX = 12;
// The eye button inside a password field.
inline constexpr int eyeButtonSize = 30;
inline constexpr int eyeIconSize = 16;
// Letter spacing of the digits in the code field.
inline constexpr int codeLetterSpacing = 4;
// The code field's digits.
inline constexpr int codeFontSize = 16;
// Lines of the feedback text field.
inline constexpr int feedbackLines = 5;
// Feedback is at most this long; the counter shows from `feedbackCounterFrom` on.
inline constexpr int feedbackMaxLength = 500;
inline constexpr int feedbackCounterFrom = 480;
// Height of the feedback kind selector.
inline constexpr int segmentHeight = 34;

// --- Devices ----------------------------------------------------------------------------

// The device icon's tile, and the icon in it.
inline constexpr int deviceTileSize = 36;
inline constexpr int deviceIconSize = 18;
// The list is at most this high before it scrolls.
inline constexpr int devicesBodyMaxHeight = 380;
// Between device cards.
inline constexpr int deviceCardGap = 8;

// --- Account menu -----------------------------------------------------------------------

// The menu's icons.
inline constexpr int menuItemIconSize = 15;

// --- Colours ----------------------------------------------------------------------------

// Fill of text fields.
inline constexpr QColor fieldFill = theme::pageBackground;
// Error box: a faint red fill and a red outline around red text.
inline constexpr QColor errorFill = QColor(0xF8, 0x71, 0x71, 26);
inline constexpr QColor errorOutline = QColor(0xF8, 0x71, 0x71, 90);
// The badge and the outline of this device's card.
inline constexpr QColor currentDeviceOutline = QColor(0x22, 0xC5, 0x5E, 110);
inline constexpr QColor currentDeviceFill = QColor(0x22, 0xC5, 0x5E, 16);
// Opacity of a disabled send button, and of the Google and guest buttons while busy.
inline constexpr qreal disabledOpacity = theme::disabledOpacity;
inline constexpr qreal busyOpacity = 0.6;
// Opacity of a device's sign-out button while another sign-out runs.
inline constexpr qreal revokeDisabledOpacity = 0.4;

} // namespace plodwise::account_style
