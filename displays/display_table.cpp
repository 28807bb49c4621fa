// SPDX-License-Identifier: MIT
// display_table.cpp - the displays, one row each: a new display is its file
// and a row here. GLOBE_VIDEO takes the names (display_settings.cpp), its
// help and the line refusing a value list them in this order, and the
// manual's entry for it is checked against them.
#include "display.h"


namespace {
const DisplayRow rows[] = {
    {"window", "a window", &window_display},
    {"terminal", "the terminal display", &terminal_display},
    {"none", "no display", &headless_display},
};
}

// Ready before any constructor runs: the settings are read from them.
constinit const std::span<const DisplayRow> display_table(rows);
