#pragma once

// The program's shared colours, named by the role they play. Widgets take their look from
// here rather than from literals; sizes and durations are in metrics.h beside this file.

#include "theme/metrics.h"

#include <QColor>

namespace plodwise::theme {

namespace detail {
constexpr QColor hex(unsigned rgb, int alpha = 255) {
    return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF), alpha);
}
} // namespace detail

// --- Surfaces ---------------------------------------------------------------------------

// Page and window background; also the inner fields of tiles and bars.
inline constexpr QColor pageBackground = detail::hex(0x0A0D14);
// Background of dialogs and pop-ups.
inline constexpr QColor dialogBackground = detail::hex(0x0F1117);
// Raised surfaces: cards, inputs, hover fills of outlined buttons.
inline constexpr QColor raisedSurface = detail::hex(0x1E2130);
// Outline of cards, inputs, menus and dialogs.
inline constexpr QColor cardOutline = detail::hex(0x2D3148);
// Outline of an element under the pointer.
inline constexpr QColor hoverOutline = detail::hex(0x4F5A8A);
// Fill of selected or hovered icon buttons and chips.
inline constexpr QColor selectedFill = detail::hex(0x1E2A4A);
// Dimmed barrier behind modal dialogs (black at 54 %).
inline constexpr QColor barrierDim = detail::hex(0x000000, 138);
// The darker barrier behind the editor and the delete question (black at 75 %).
inline constexpr QColor barrierDeep = detail::hex(0x000000, 191);

// --- Text -------------------------------------------------------------------------------

// Titles and body text.
inline constexpr QColor textPrimary = detail::hex(0xE2E8F0);
// Messages and menu items.
inline constexpr QColor textSecondary = detail::hex(0xCBD5E1);
// Labels and hints in lists.
inline constexpr QColor textTertiary = detail::hex(0x94A3B8);
// Muted text and idle icons.
inline constexpr QColor textMuted = detail::hex(0x64748B);
// Placeholders and faint outlines.
inline constexpr QColor placeholder = detail::hex(0x475569);

// --- Accents ----------------------------------------------------------------------------

// Brand, done, success, ticked boxes.
inline constexpr QColor accentGreen = detail::hex(0x22C55E);
// Lighter green for text on dark fills.
inline constexpr QColor accentGreenLight = detail::hex(0x4ADE80);
// Selection, focus outlines, cursor, links.
inline constexpr QColor accentBlue = detail::hex(0x3B82F6);
// Lighter blue: gradient starts, hovered links.
inline constexpr QColor accentBlueLight = detail::hex(0x60A5FA);
// Pale blue for text on blue tints.
inline constexpr QColor accentBluePale = detail::hex(0x93C5FD);
// Violet, paired with blue in gradients.
inline constexpr QColor accentViolet = detail::hex(0xA78BFA);
// Indigo end of the primary button gradient.
inline constexpr QColor accentIndigo = detail::hex(0x6366F1);
// Overdue, errors, destructive actions.
inline constexpr QColor dangerRed = detail::hex(0xF87171);
// Start of the destructive button gradient.
inline constexpr QColor dangerRedStrong = detail::hex(0xEF4444);
// End of the destructive button gradient.
inline constexpr QColor dangerRedDeep = detail::hex(0xDC2626);
// Reminders, target counts, near-limit counters.
inline constexpr QColor amber = detail::hex(0xFBBF24);

// Primary buttons: gradient from top-left to bottom-right.
inline constexpr QColor primaryGradientStart = accentBlue;
inline constexpr QColor primaryGradientEnd = accentIndigo;
// Destructive confirm buttons: gradient from top-left to bottom-right.
inline constexpr QColor dangerGradientStart = dangerRedStrong;
inline constexpr QColor dangerGradientEnd = dangerRedDeep;
// The home screen title: gradient over the title's box.
inline constexpr QColor titleGradientStart = accentBlueLight;
inline constexpr QColor titleGradientEnd = accentViolet;

// --- Controls ---------------------------------------------------------------------------

// The keyboard focus ring.
inline constexpr QColor focusRing = accentBlue;
// A faint light fill: the shell menu button under the pointer or with its menu open.
inline constexpr QColor faintLightFill = detail::hex(0xFFFFFF, 16);
// Minimise and maximise under the pointer.
inline constexpr QColor windowButtonHover = cardOutline;
// The close button under the pointer.
inline constexpr QColor closeButtonHover = detail::hex(0xE81123);
// The header's round account button: a green tint whose fill and ring strengthen under the
// pointer.
inline constexpr QColor accountFill = detail::hex(0x22C55E, 30);
inline constexpr QColor accountFillHot = detail::hex(0x22C55E, 64);
inline constexpr QColor accountRing = detail::hex(0x22C55E, 80);
inline constexpr QColor accountRingHot = detail::hex(0x22C55E, 160);
// The shadow under primary buttons, at rest; hovering deepens it.
inline constexpr QColor primaryShadow = detail::hex(0x3B3FD8, 70);
// The same shadow under the pointer.
inline constexpr QColor primaryShadowHover = detail::hex(0x3B3FD8, 140);

// --- Scroll bars ------------------------------------------------------------------------

// Scroll bar thumb at rest.
inline constexpr QColor scrollThumb = cardOutline;
// Scroll bar thumb under the pointer.
inline constexpr QColor scrollThumbHover = detail::hex(0x3F4670);

// --- Toasts -----------------------------------------------------------------------------

// Toast pill fill: a surface raised above the cards and rows it floats over, lighter than
// them as raised surfaces are in a dark theme.
inline constexpr QColor toastBackground = detail::hex(0x2A2F47);
// Toast pill outline.
inline constexpr QColor toastOutline = hoverOutline;
// Toast text.
inline constexpr QColor toastText = textPrimary;
// Toast shadow at its darkest (it fades out over toastShadowRadius).
inline constexpr QColor toastShadow = detail::hex(0x000000, 170);

// --- Confetti ---------------------------------------------------------------------------

// Confetti colours, in the order the pieces take them: blue, violet, green, amber, red,
// cyan, orange.
inline constexpr QColor confettiColours[] = {
    detail::hex(0x60A5FA), detail::hex(0xA78BFA), detail::hex(0x4ADE80), detail::hex(0xFBBF24),
    detail::hex(0xF87171), detail::hex(0x22D3EE), detail::hex(0xFB923C)};

} // namespace plodwise::theme
