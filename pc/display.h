// display.h - a way of showing the screen frame: a window or the terminal.
// display.cpp chooses one when graphics mode is entered and drives it.
#pragma once

#include <cstdint>

struct Display {
    // Opens the display; false (with `why` set) when it cannot be had.
    bool (*open)(const char** why);
    // Shows the 320 x 200 frame through the 256-entry palette of 6-bit
    // red, green, blue triples.
    void (*present)(const uint8_t* frame, const uint8_t* palette);
    // Gathers key presses into the keyboard buffer, waiting up to
    // `timeout_ms` for one; false when this display has no keys of its own
    // (then they come from standard input).
    bool (*poll_keys)(int timeout_ms);
    void (*close)();
};

// The frame's 64 000 pixels through the palette as bytes red, green, blue,
// alpha in memory order (what both displays hand on).
void display_rgba(const uint8_t* frame, const uint8_t* palette, uint32_t* out);

extern const Display window_display;
extern const Display terminal_display;
