// SPDX-License-Identifier: MIT
// display_settings.h - the displays' own settings: which display shows the
// screen, the kind of picture the terminal gets, the window's scale, the
// screenshot, the recording, the size both are written at, and the window to draw in when someone else
// made it. Read from the environment and checked as the displays attach to
// the machine, before main runs; a value that is not valid ends the process
// with one line and status 2, as the machine's own settings do
// (<globe/setting_rules.h>).
#pragma once

#include "display.h"

#include <globe/setting_rules.h>

#include <string>

// automatic: what the terminal says it can do, else what its TERM says.
enum class TerminalKind { automatic, sixel, kitty, symbols };

struct DisplaySettings {
    const DisplayRow* video = nullptr;   // GLOBE_VIDEO; null: chosen as graphics mode begins
    TerminalKind terminal = TerminalKind::automatic;   // GLOBE_TERMINAL
    int scale = 0;                    // GLOBE_SCALE, the window's; 0: chosen to fit
    std::string screenshot;           // GLOBE_SCREENSHOT: a PNG written as graphics mode ends
    std::string record;               // GLOBE_RECORD: a GIF recorded while in graphics mode
    int capture_scale = 0;            // GLOBE_CAPTURE's scale (capture_scale.h); 0: 320 x 200
    // GLOBE_WINDOW: an X window someone else made (a screensaver's) that
    // the window display draws in, rather than in one of its own.
    bool given_window = false;
    unsigned long given_window_id = 0;   // 0: the root window
};

// The settings as read when the displays attached.
const DisplaySettings& display_settings();

// For tests: reads the displays' settings that `lookup` gives, as
// settings_parse reads the machine's.
bool display_settings_parse(const SettingLookup& lookup, DisplaySettings* out, std::string* error);
