#pragma once

// Inline SVG markup of the program's icons. Line icons use a 24 × 24 view box, no fill and
// round caps and joins; they are drawn through StrokeIcon, which recolours them, so the white
// in the markup only marks what is painted. The Google mark and the program logo keep their
// own colours and are drawn with StrokeIcon::originalPixmap.

#include <array>
#include <cstddef>

namespace plodwise::icons {
// Reorder handle: the left arrow up, the right arrow down.
inline constexpr char reorderHandle[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#fff" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round"><path d="M8 19V5M4 9l4-4 4 4"/><path d="M16 5v14M12 15l4 4 4-4"/></svg>)svg";
// Move to top: an arrow up under a bar.
inline constexpr char moveToTop[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#fff" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round"><path d="M5 4h14"/><path d="M12 20V8M7 13l5-5 5 5"/></svg>)svg";
// Move up.
inline constexpr char moveUp[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#fff" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round"><path d="M12 19V5M6 11l6-6 6 6"/></svg>)svg";
// Move down.
inline constexpr char moveDown[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#fff" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round"><path d="M12 5v14M6 13l6 6 6-6"/></svg>)svg";
// Move to bottom: an arrow down above a bar.
inline constexpr char moveToBottom[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#fff" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round"><path d="M5 20h14"/><path d="M12 4v12M7 11l5 5 5-5"/></svg>)svg";
// Show or hide a description: a chevron pointing down.
inline constexpr char toggleDescription[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#fff" stroke-width="2.5" stroke-linecap="round" stroke-linejoin="round"><path d="M6 9l6 6 6-6"/></svg>)svg";
// Edit: a pencil over a short base line.
inline constexpr char edit[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#fff" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M16.5 3.5l4 4L9 19l-5 1.5L5.5 15.5z"/><path d="M14 6l4 4"/><path d="M13 21h7"/></svg>)svg";
// Delete: a trash can with lid, handle and two slits.
inline constexpr char trash[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#fff" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M3.5 6h17"/><path d="M9 6V4.5A1.5 1.5 0 0 1 10.5 3h3A1.5 1.5 0 0 1 15 4.5V6"/><path d="M6 6l1 14a1.5 1.5 0 0 0 1.5 1.5h7A1.5 1.5 0 0 0 17 20l1-14"/><path d="M10 10.5v6.5M14 10.5v6.5"/></svg>)svg";
// Tick of check boxes and menus.
inline constexpr char check[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#fff" stroke-width="3.5" stroke-linecap="round" stroke-linejoin="round"><path d="M5 12.5l5 5L19 7"/></svg>)svg";
// Reminder set or ringing: a filled bell with an arc on each side.
inline constexpr char bellRinging[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#fff" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M12 3.5c-2.8 0-5 2.2-5 5v4l-2 3h14l-2-3v-4c0-2.8-2.2-5-5-5z" fill="#fff"/><path d="M10 19a2 2 0 0 0 4 0"/><path d="M4.2 4.5A9 9 0 0 0 2.5 9.5M19.8 4.5a9 9 0 0 1 1.7 5"/></svg>)svg";
// No reminder: a bell outline struck through.
inline constexpr char bellOff[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#fff" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"><path d="M12 3.5c-2.8 0-5 2.2-5 5v4l-2 3h14l-2-3v-4c0-2.8-2.2-5-5-5z"/><path d="M10 19a2 2 0 0 0 4 0"/><path d="M3.5 3.5l17 17"/></svg>)svg";
// Reminder card: a solid bell, fill only.
inline constexpr char bellSolid[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="#fff" stroke="none"><path d="M12 2.5c-3.1 0-5.5 2.5-5.5 5.5v4.2L4.3 15.6c-.4.7.1 1.4.9 1.4h13.6c.8 0 1.3-.7.9-1.4l-2.2-3.4V8c0-3-2.4-5.5-5.5-5.5z"/><path d="M9.2 18.5h5.6a2.8 2.8 0 0 1-5.6 0z"/></svg>)svg";
// Streak calendar badge: a page with two rings, a header line and a tick.
inline constexpr char streakCalendar[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#fff" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round"><rect x="3.5" y="5" width="17" height="15.5" rx="2.5"/><path d="M8 3v4M16 3v4M3.5 10h17"/><path d="M9 15l2 2 4-4"/></svg>)svg";
// Language: a globe.
inline constexpr char language[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#fff" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><circle cx="12" cy="12" r="9"/><ellipse cx="12" cy="12" rx="4" ry="9"/><path d="M3 12h18"/></svg>)svg";
// Account: head and shoulders.
inline constexpr char account[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#fff" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><circle cx="12" cy="8" r="4"/><path d="M4.5 20.5a7.5 7.5 0 0 1 15 0"/></svg>)svg";
// Sign in: an arrow entering a door.
inline constexpr char signIn[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#fff" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M14 3.5h4a2 2 0 0 1 2 2v13a2 2 0 0 1-2 2h-4"/><path d="M3.5 12h11M10.5 8l4 4-4 4"/></svg>)svg";
// Sign out: an arrow leaving a door.
inline constexpr char signOut[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#fff" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M10 3.5H6a2 2 0 0 0-2 2v13a2 2 0 0 0 2 2h4"/><path d="M9.5 12h11M16.5 8l4 4-4 4"/></svg>)svg";
// Password: a padlock.
inline constexpr char password[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#fff" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><rect x="4.5" y="10.5" width="15" height="10.5" rx="2"/><path d="M8 10.5v-3a4 4 0 0 1 8 0v3"/><path d="M12 14.5v2.5"/></svg>)svg";
// Feedback: a speech bubble.
inline constexpr char feedback[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#fff" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M4 5.5a2 2 0 0 1 2-2h12a2 2 0 0 1 2 2v9a2 2 0 0 1-2 2h-8l-4 4v-4a2 2 0 0 1-2-2z"/></svg>)svg";
// Refresh: a circular arrow.
inline constexpr char refresh[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#fff" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M20 12a8 8 0 1 1-1.87-5.14"/><path d="M18.5 2.5v4.5H14"/></svg>)svg";
// Devices: a screen and a phone overlapping.
inline constexpr char devices[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#fff" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M14 14H4a1.5 1.5 0 0 1-1.5-1.5v-7A1.5 1.5 0 0 1 4 4h12a1.5 1.5 0 0 1 1.5 1.5V8"/><path d="M6.5 18H11M8.5 14v4"/><rect x="14.5" y="9" width="7" height="11.5" rx="1.5"/><path d="M17.5 18h1"/></svg>)svg";
// Desktop device: a screen above a base line.
inline constexpr char desktopDevice[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#fff" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><rect x="3" y="4" width="18" height="12" rx="2"/><path d="M12 16v4M8 20h8"/></svg>)svg";
// Tablet device: an upright rectangle with a short line near its bottom.
inline constexpr char tabletDevice[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#fff" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><rect x="5" y="2.5" width="14" height="19" rx="2"/><path d="M10.5 18h3"/></svg>)svg";
// Phone device: a narrow upright rectangle with a short line near its bottom.
inline constexpr char phoneDevice[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#fff" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><rect x="7" y="2.5" width="10" height="19" rx="2"/><path d="M11 18h2"/></svg>)svg";
// Password shown in clear: an open eye.
inline constexpr char eyeOpen[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#fff" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M2 12s3.5-7 10-7 10 7 10 7-3.5 7-10 7S2 12 2 12z"/><circle cx="12" cy="12" r="3"/></svg>)svg";
// Password hidden: a closed eye with lashes.
inline constexpr char eyeClosed[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#fff" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M2.5 10c3 4.5 16 4.5 19 0"/><path d="M6.3 12.5l-1.7 2.1M10.1 13.3l-.6 2.7M13.9 13.3l.6 2.7M17.7 12.5l1.7 2.1"/></svg>)svg";
// About: a circle with the letter i.
inline constexpr char about[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#fff" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><circle cx="12" cy="12" r="9"/><path d="M12 11v5.5"/><circle cx="12" cy="7.75" r="1.1" fill="#fff" stroke="none"/></svg>)svg";
// Check for updates: two circular arrows.
inline constexpr char checkUpdates[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#fff" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M4 12a8 8 0 0 1 14.93-4"/><path d="M19.5 3.5V8H15"/><path d="M20 12a8 8 0 0 1-14.93 4"/><path d="M4.5 20.5V16H9"/></svg>)svg";
// Google sign-in: the "G" in its four brand colours (not recoloured).
inline constexpr char google[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke-width="4"><path d="M12 12h8a8 8 0 0 1-2.34 5.66" stroke="#4285F4"/><path d="M17.66 17.66A8 8 0 0 1 5.07 16" stroke="#34A853"/><path d="M5.07 16a8 8 0 0 1 0-8" stroke="#FBBC05"/><path d="M5.07 8a8 8 0 0 1 12.59-1.66" stroke="#EA4335"/></svg>)svg";
// The program logo: a white tick on a rounded green square (not recoloured).
inline constexpr char programLogo[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1024 1024"><rect width="1024" height="1024" rx="230" fill="#22C55E"/><polyline points="239,529 430,720 853,290" fill="none" stroke="#FFFFFF" stroke-width="120" stroke-linecap="round" stroke-linejoin="round"/></svg>)svg";
// Shell menu: three lines.
inline constexpr char menu[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#fff" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M4 6.5h16M4 12h16M4 17.5h16"/></svg>)svg";
// Minimise the window: a horizontal bar.
inline constexpr char windowMinimize[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#fff" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M4.5 12.5h15"/></svg>)svg";
// Maximise the window: one square.
inline constexpr char windowMaximize[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#fff" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><rect x="4.5" y="4.5" width="15" height="15" rx="1"/></svg>)svg";
// Restore the window: two squares, one behind the other.
inline constexpr char windowRestore[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#fff" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><rect x="4.5" y="8.5" width="11" height="11" rx="1"/><path d="M8.5 8.5V4.5h11v11h-4"/></svg>)svg";
// Close: a cross (the window's close button, dialogs' close buttons).
inline constexpr char cross[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#fff" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M5.5 5.5l13 13M18.5 5.5l-13 13"/></svg>)svg";
// Chevrons: the arrows of the date and streak calendars.
inline constexpr char chevronUp[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#fff" stroke-width="2.4" stroke-linecap="round" stroke-linejoin="round"><path d="M6 15l6-6 6 6"/></svg>)svg";
inline constexpr char chevronDown[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#fff" stroke-width="2.4" stroke-linecap="round" stroke-linejoin="round"><path d="M6 9l6 6 6-6"/></svg>)svg";
inline constexpr char chevronLeft[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#fff" stroke-width="2.4" stroke-linecap="round" stroke-linejoin="round"><path d="M15 6l-6 6 6 6"/></svg>)svg";
inline constexpr char chevronRight[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#fff" stroke-width="2.4" stroke-linecap="round" stroke-linejoin="round"><path d="M9 6l6 6-6 6"/></svg>)svg";
struct NamedIcon {
    const char* role;
    const char* markup;
    bool recoloured; // drawn through StrokeIcon in a state colour
};

// Every icon, for sheets and checks that must cover them all.
inline constexpr std::array allIcons = {
    NamedIcon{"reorderHandle", reorderHandle, true},
    NamedIcon{"moveToTop", moveToTop, true},
    NamedIcon{"moveUp", moveUp, true},
    NamedIcon{"moveDown", moveDown, true},
    NamedIcon{"moveToBottom", moveToBottom, true},
    NamedIcon{"toggleDescription", toggleDescription, true},
    NamedIcon{"edit", edit, true},
    NamedIcon{"trash", trash, true},
    NamedIcon{"check", check, true},
    NamedIcon{"bellRinging", bellRinging, true},
    NamedIcon{"bellOff", bellOff, true},
    NamedIcon{"bellSolid", bellSolid, true},
    NamedIcon{"streakCalendar", streakCalendar, true},
    NamedIcon{"language", language, true},
    NamedIcon{"account", account, true},
    NamedIcon{"signIn", signIn, true},
    NamedIcon{"signOut", signOut, true},
    NamedIcon{"password", password, true},
    NamedIcon{"feedback", feedback, true},
    NamedIcon{"refresh", refresh, true},
    NamedIcon{"devices", devices, true},
    NamedIcon{"desktopDevice", desktopDevice, true},
    NamedIcon{"tabletDevice", tabletDevice, true},
    NamedIcon{"phoneDevice", phoneDevice, true},
    NamedIcon{"eyeOpen", eyeOpen, true},
    NamedIcon{"eyeClosed", eyeClosed, true},
    NamedIcon{"about", about, true},
    NamedIcon{"checkUpdates", checkUpdates, true},
    NamedIcon{"menu", menu, true},
    NamedIcon{"windowMinimize", windowMinimize, true},
    NamedIcon{"windowMaximize", windowMaximize, true},
    NamedIcon{"windowRestore", windowRestore, true},
    NamedIcon{"cross", cross, true},
    NamedIcon{"chevronUp", chevronUp, true},
    NamedIcon{"chevronDown", chevronDown, true},
    NamedIcon{"chevronLeft", chevronLeft, true},
    NamedIcon{"chevronRight", chevronRight, true},
    NamedIcon{"google", google, false},
    NamedIcon{"programLogo", programLogo, false},
};

// Icons by number, in the order of allIcons: what caches key on instead of the markup.
enum class Id : unsigned char {
    reorderHandle,
    moveToTop,
    moveUp,
    moveDown,
    moveToBottom,
    toggleDescription,
    edit,
    trash,
    check,
    bellRinging,
    bellOff,
    bellSolid,
    streakCalendar,
    language,
    account,
    signIn,
    signOut,
    password,
    feedback,
    refresh,
    devices,
    desktopDevice,
    tabletDevice,
    phoneDevice,
    eyeOpen,
    eyeClosed,
    about,
    checkUpdates,
    menu,
    windowMinimize,
    windowMaximize,
    windowRestore,
    cross,
    chevronUp,
    chevronDown,
    chevronLeft,
    chevronRight,
    google,
    programLogo,
};
inline constexpr std::size_t idCount = allIcons.size();
static_assert(std::size_t(Id::programLogo) + 1 == idCount, "one id per icon");

constexpr const char* markupOf(Id id) {
    return allIcons[std::size_t(id)].markup;
}
static_assert(markupOf(Id::reorderHandle) == reorderHandle && markupOf(Id::check) == check &&
                  markupOf(Id::trash) == trash && markupOf(Id::programLogo) == programLogo,
              "ids follow allIcons");

} // namespace plodwise::icons
