// SPDX-License-Identifier: MIT
// display.h - a way of showing the screen: a window, the terminal, or none
// (headless). Each is one row of the table of displays (display_table.cpp),
// which GLOBE_VIDEO chooses from; host.cpp opens one as graphics mode
// begins and hands it the frames the machine scans out.
#pragma once

#include <cstdint>
#include <span>

// What a display's own keys ask of the captures (capture.h), as bits.
enum DisplayCommand : unsigned { command_screenshot = 1, command_record = 2 };

struct Display {
    // Opens the display; false (with `why` set) when it cannot be had.
    bool (*open)(const char** why);
    // Shows the 320 x 200 frame through the 256-entry palette of 6-bit
    // red, green, blue triples, scanned out at the machine's clock time `ns`.
    void (*present)(const uint8_t* frame, const uint8_t* palette, uint64_t ns);
    // Hands the keys pressed meanwhile to the machine (seam_key), waiting
    // up to `timeout_ms` for one, the machine's clock reading `ns` as it
    // asked; returns the DisplayCommand bits of the display's own keys that
    // were pressed.
    unsigned (*poll)(int timeout_ms, uint64_t ns);
    void (*close)();
};

// A display as GLOBE_VIDEO chooses it: the word that names it, the words
// for it in the line that says it cannot be opened ("cannot open a
// window"), and the display.
struct DisplayRow {
    const char* name;
    const char* what;
    const Display* display;
};
// Every display, in the order GLOBE_VIDEO's help lists them.
extern const std::span<const DisplayRow> display_table;
// The row named `name`, or null.
const DisplayRow* display_named(const char* name);

// The palette's 256 colours as bytes red, green, blue, alpha in memory
// order (what the terminal hands on).
void display_colours(const uint8_t* palette, uint32_t* colour);

extern const Display window_display;
// Whether the environment names a desktop for the window (DISPLAY,
// WAYLAND_DISPLAY or SDL_VIDEODRIVER), where a window that cannot open
// is worth a word.
bool window_desktop_named();
extern const Display terminal_display;
// No picture; keys from standard input.
extern const Display headless_display;
