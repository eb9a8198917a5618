#pragma once

// The program's shared sizes, radii, font sizes and durations, named by the role they play.
// Widgets and style sheets take their measures from here rather than from literals. All
// lengths are logical pixels, all durations milliseconds.

#include <QtGlobal>

namespace plodwise::theme {

// --- Durations --------------------------------------------------------------------------

// Hover fades of buttons, rows and outlines.
inline constexpr int hoverDuration = 150;
// A pressed button shrinking, and growing back on release.
inline constexpr int pressDuration = 90;
// Cross-fade when the theme changes.
inline constexpr int themeChangeDuration = 200;
// A toast's fade and rise, in and out.
inline constexpr int toastFadeDuration = 200;
// How long a toast stays before it starts leaving.
inline constexpr int toastVisibleDuration = 3500;
// The whole confetti celebration.
inline constexpr int confettiDuration = 3600;
// One turn of a loading spinner.
inline constexpr int spinnerTurnDuration = 900;
// How long a scroll bar stays on screen after the list stopped scrolling.
inline constexpr int scrollBarLingerDuration = 900;

// --- Focus ------------------------------------------------------------------------------

// Width of the keyboard focus ring.
inline constexpr int focusRingWidth = 2;
// Gap between a control's edge and its focus ring, where there is room for one.
inline constexpr int focusRingGap = 2;
// Room a control keeps around its body so that the ring fits inside it.
inline constexpr int focusRingReach = focusRingWidth + focusRingGap;

// --- Radii ------------------------------------------------------------------------------

// The hero and other large cards.
inline constexpr int cardRadius = 18;
// Dialog panels.
inline constexpr int panelRadius = 16;
// Stat tiles, task rows, the add button, toasts, menus.
inline constexpr int tileRadius = 12;
// Dialog buttons and text fields.
inline constexpr int buttonRadius = 10;
// Highlights of menu rows and small icon buttons.
inline constexpr int highlightRadius = 8;
// Progress bars.
inline constexpr int barRadius = 4;

// --- Font sizes -------------------------------------------------------------------------

// The hero's gradient title.
inline constexpr int titleFontSize = 23;
// Large figures: stat tile values, the About box's brand.
inline constexpr int figureFontSize = 22;
// Dialog titles.
inline constexpr int dialogTitleFontSize = 18;
// The brand word in the header.
inline constexpr int brandFontSize = 17;
// The About box's title.
inline constexpr int aboutTitleFontSize = 16;
// Body text: task rows, buttons, inputs, the interface default.
inline constexpr int bodyFontSize = 14;
// Secondary text: dates, the motivation pill, menus, toasts, messages.
inline constexpr int smallFontSize = 13;
// The language pill's label.
inline constexpr int pillFontSize = 12;
// Section headers.
inline constexpr int sectionFontSize = 11;
// Stat tile labels.
inline constexpr int tileLabelFontSize = 10;
// Text size of a toast.
inline constexpr int toastFontPixels = smallFontSize;

// --- Window and title bar ---------------------------------------------------------------

// The window cannot be made smaller than this.
inline constexpr int windowMinWidth = 800;
inline constexpr int windowMinHeight = 700;

// The title bar along the top of the window.
inline constexpr int titleBarHeight = 34;
// The shell menu button at the title bar's left end.
inline constexpr int shellMenuButtonWidth = 42;
// Minimise, maximise and close.
inline constexpr int windowButtonWidth = 44;
// Icons of the title bar's buttons.
inline constexpr int windowIconSize = 15;
// Gap between the shell menu button and its menu.
inline constexpr int shellMenuGap = 2;
// The shell menu, at least this wide.
inline constexpr int shellMenuMinWidth = 208;
// One row of the shell menu.
inline constexpr int shellMenuRowHeight = 40;
// The check box of "Launch at startup".
inline constexpr int checkBoxSize = 16;
// Icons in menu rows.
inline constexpr int menuIconSize = 16;
// Inner padding of menus around their rows.
inline constexpr int menuPadding = 6;
// The About box.
inline constexpr int aboutWidth = 380;
// The logo in the About box.
inline constexpr int aboutLogoSize = 60;
// The close cross of dialogs.
inline constexpr int modalCloseSize = 28;
// Widths of dialog cards: the usual one, the narrow yes-or-no one, the task editor's.
inline constexpr int modalWidth = 420;
inline constexpr int modalNarrowWidth = 380;
inline constexpr int editorWidth = 520;
// Room a dialog card keeps from every window edge.
inline constexpr int modalEdgeGap = 24;
// Room between a dialog's title row, divider, body and footer.
inline constexpr int modalSectionGap = 14;
// Room between the buttons of a dialog's footer.
inline constexpr int dialogButtonGap = 8;
// A disabled button fades to this opacity.
inline constexpr qreal disabledOpacity = 0.55;
// A disabled month arrow, and a day of a date panel that cannot be chosen.
inline constexpr qreal dimmedOpacity = 0.35;
// Placeholder dialogs.
inline constexpr int dialogWidth = 400;
// Space inside a dialog's card around its content.
inline constexpr int dialogPaddingX = 24;
inline constexpr int dialogPaddingY = 22;

// --- Home screen ------------------------------------------------------------------------

// The header bar above the body.
inline constexpr int headerHeight = 56;
// The logo in the header.
inline constexpr int headerLogoSize = 26;
// The round account button in the header (its focus ring's room comes on top), and its icon.
inline constexpr int accountButtonSide = 26;
inline constexpr int accountIconSize = 13;
// Icons of the header's buttons.
inline constexpr int headerIconSize = 16;
// The language pill.
inline constexpr int langPillHeight = 32;
// The language menu, at least this wide.
inline constexpr int langMenuMinWidth = 96;
// Gap between the language pill and its menu.
inline constexpr int langMenuGap = 6;
// One row of the language menu.
inline constexpr int langOptionHeight = 34;
// The column of hero, add button and sections, at most this wide.
inline constexpr int contentMaxWidth = 920;
// Space around the content column.
inline constexpr int pageMargin = 24;
// Space below the last section.
inline constexpr int pageBottomMargin = 40;
// Space between the hero, the add button and the sections.
inline constexpr int columnSpacing = 16;
// Inner padding of the hero.
inline constexpr int heroPadding = 22;
// The hero's height when the tiles sit beside the title.
inline constexpr int heroHeight = 200;
// Narrower than this, the hero puts its tiles under the title.
inline constexpr int heroNarrowWidth = 720;
// A stat tile is at least this wide.
inline constexpr int statTileMinWidth = 90;
// Height of a stat tile.
inline constexpr int statTileHeight = 74;
// Gap between stat tiles.
inline constexpr int statTileGap = 10;
// The box a stat tile's value is centred in.
inline constexpr int statValueHeight = 25;
// The hero's progress bar.
inline constexpr int progressBarHeight = 8;
// The spinner's circle.
inline constexpr int spinnerSize = 32;
// The pull-to-refresh spinner's box.
inline constexpr int pullIndicatorSize = 40;
// Space above the error view's content.
inline constexpr int errorTopSpace = 120;
// Space between task rows.
inline constexpr int rowSpacing = 8;

// --- Update dialog --------------------------------------------------------------------

// The update dialog's card.
inline constexpr int updateDialogWidth = 400;
// The small turning circle in front of a waiting message.
inline constexpr int statusSpinnerSize = 18;
// The release notes box: at most this high, then its text scrolls.
inline constexpr int releaseNotesMaxHeight = 160;

// --- Scroll bars ------------------------------------------------------------------------

// Thickness of a scroll bar thumb.
inline constexpr int scrollBarThickness = 8;
// Gap between a scroll bar and the window edge or the ends of its list.
inline constexpr int scrollBarGap = 2;
// A scroll bar thumb is at least this long.
inline constexpr int scrollThumbMinLength = 24;

// --- Toasts -----------------------------------------------------------------------------

// Widest a toast pill gets before its text wraps.
inline constexpr int toastMaxWidth = 380;
// Gap between the lowest toast and the bottom edge.
inline constexpr int toastBottomGap = 20;
// Gap between stacked toasts.
inline constexpr int toastSpacing = 8;
// How far a toast rises while it fades in.
inline constexpr int toastRise = 8;
// Reach of the toast's soft shadow beyond its box.
inline constexpr int toastShadowRadius = 12;

// --- Reminder card ----------------------------------------------------------------------

// The card's width, and its gap to the window's right and bottom edges.
inline constexpr int reminderCardWidth = 384;
inline constexpr int reminderCardGap = 12;
// Its slide in and out.
inline constexpr int reminderCardSlideIn = 340;
inline constexpr int reminderCardSlideOut = 240;
// How long it stays on its own, and again after the pointer has left it.
inline constexpr int reminderCardVisible = 10000;
inline constexpr int reminderCardLinger = 4000;
// One swing of its bell and the rest after it.
inline constexpr int reminderCardSwingCycle = 1700;
// The logo in its header, the close cross, the amber square and the bell inside it.
inline constexpr int reminderCardLogo = 20;
inline constexpr int reminderCardClose = 22;
inline constexpr int reminderCardBellBox = 54;
inline constexpr int reminderCardBell = 30;
// The green bar beside the message: width and least height.
inline constexpr int reminderCardAccentWidth = 4;
inline constexpr int reminderCardAccentMinHeight = 42;
// Room inside the card and between its pieces.
inline constexpr int reminderCardPadding = 14;
inline constexpr int reminderCardGapInside = 10;

} // namespace plodwise::theme
