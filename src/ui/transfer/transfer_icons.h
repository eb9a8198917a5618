#pragma once

// Line icons of the import and export rows, in the style of theme/icons.h (24 × 24 view box,
// drawn through StrokeIcon).
namespace plodwise::icons {

// Import: an arrow down into a tray.
inline constexpr char importTasks[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#fff" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M12 3v12M7 10l5 5 5-5"/><path d="M4 15v4a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2v-4"/></svg>)svg";
// Export: an arrow up out of a tray.
inline constexpr char exportTasks[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#fff" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M12 15V3M7 8l5-5 5 5"/><path d="M4 15v4a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2v-4"/></svg>)svg";
// Calendar link: a calendar page with a chain link.
inline constexpr char calendarLink[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#fff" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M11 20H5a2 2 0 0 1-2-2V7a2 2 0 0 1 2-2h14a2 2 0 0 1 2 2v4"/><path d="M3 10h18M8 3v4M16 3v4"/><path d="M15.5 17.5l3-3M14.8 15.6l-.9.9a1.9 1.9 0 0 0 2.7 2.7l.9-.9M19.2 16.4l.9-.9a1.9 1.9 0 0 0-2.7-2.7l-.9.9"/></svg>)svg";

} // namespace plodwise::icons
