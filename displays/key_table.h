// SPDX-License-Identifier: MIT
// key_table.h - the keys the console reports by a code of its own rather
// than by a character typed: Enter, Escape, Backspace and Tab, and, as 0
// followed by their scan code, the keys without a character. The one table
// of them, each named as every host knows it: the window (SDL's name), the
// page (the browser's), a terminal (the bytes it sends after an Escape).
// The window and standard input read it as it is; the web edition's build
// writes the page's keys.js from it.
//
// The first row that matches a key is the one: a row for Shift only comes
// before the same key's row for any.
#pragma once

struct ConsoleKey {
    const char* window;        // SDL's name of the key (SDL_GetKeyFromName)
    const char* page;          // the browser's name of it (KeyboardEvent.key), or null
    bool shift;                // the row is for the key with Shift held only
    bool scan;                 // reported as 0, then `code` ...
    int code;                  // ... else as `code` alone
    const char* terminal[3];   // what terminals send after an Escape; null ends the list
};

inline constexpr ConsoleKey console_keys[] = {
    {"Return", "Enter", false, false, 13, {}},
    {"Keypad Enter", nullptr, false, false, 13, {}},
    {"Escape", "Escape", false, false, 27, {}},
    {"Backspace", "Backspace", false, false, 8, {}},
    {"Tab", "Tab", true, true, 15, {"[Z"}},
    {"Tab", "Tab", false, false, 9, {}},
    {"F1", "F1", false, true, 59, {"OP", "[11~"}},
    {"F2", "F2", false, true, 60, {"OQ", "[12~"}},
    {"F3", "F3", false, true, 61, {"OR", "[13~"}},
    {"F4", "F4", false, true, 62, {"OS", "[14~"}},
    {"F5", "F5", false, true, 63, {"[15~"}},
    {"F6", "F6", false, true, 64, {"[17~"}},
    {"F7", "F7", false, true, 65, {"[18~"}},
    {"F8", "F8", false, true, 66, {"[19~"}},
    {"F9", "F9", false, true, 67, {"[20~"}},
    {"F10", "F10", false, true, 68, {"[21~"}},
    {"F11", "F11", false, true, 133, {"[23~"}},
    {"F12", "F12", false, true, 134, {"[24~"}},
    {"Home", "Home", false, true, 71, {"[H", "OH", "[1~"}},
    {"Up", "ArrowUp", false, true, 72, {"[A", "OA"}},
    {"PageUp", "PageUp", false, true, 73, {"[5~"}},
    {"Left", "ArrowLeft", false, true, 75, {"[D", "OD"}},
    {"Right", "ArrowRight", false, true, 77, {"[C", "OC"}},
    {"End", "End", false, true, 79, {"[F", "OF", "[4~"}},
    {"Down", "ArrowDown", false, true, 80, {"[B", "OB"}},
    {"PageDown", "PageDown", false, true, 81, {"[6~"}},
    {"Insert", "Insert", false, true, 82, {"[2~"}},
    {"Delete", "Delete", false, true, 83, {"[3~"}},
};
