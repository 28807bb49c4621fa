// SPDX-License-Identifier: MIT
// display_settings.cpp - the displays' settings, one rule each (see
// <globe/setting_rules.h> for the form); host.cpp reads them as the displays
// attach.
#include "display_settings.h"

#include "captures/capture_scale.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

static_assert(capture_scale_max == 4, "GLOBE_CAPTURE's rule names every scale's size");

namespace {
// The largest id an X server gives a window: ids have 29 bits.
constexpr unsigned long max_window_id = 0x1FFFFFFF;

// "root", or a window's id as screensavers give it: decimal, or hexadecimal
// after 0x. It makes the display the window, so it cannot go with another.
bool take_window(const char* v, DisplaySettings* s)
{
    const DisplayRow* window = display_named("window");
    if (s->video && s->video != window) return false;
    unsigned long id = 0;
    if (std::strcmp(v, "root") != 0) {
        bool hex = v[0] == '0' && (v[1] == 'x' || v[1] == 'X');
        const char* digits = hex ? v + 2 : v;
        size_t n = std::strlen(digits);
        if (n == 0 || n > 10 || std::strspn(digits, hex ? "0123456789abcdefABCDEF" : "0123456789") != n) return false;
        id = std::strtoul(digits, nullptr, hex ? 16 : 10);
        if (id == 0 || id > max_window_id) return false;
    }
    s->video = window;
    s->given_window = true;
    s->given_window_id = id;
    return true;
}

// What GLOBE_VIDEO accepts: the table's names, "a, b or c". A plain
// array, so that the rules below are ready before any constructor runs.
char displays_accepted[128];

// Writes what GLOBE_VIDEO accepts.
void describe_displays()
{
    std::vector<std::string> names;
    for (const auto& display : display_table) names.push_back(display.name);
    std::snprintf(displays_accepted, sizeof displays_accepted, "%s", setting_alternatives(names).c_str());
}

bool take_display(const char* v, DisplaySettings* s)
{
    s->video = display_named(v);
    return s->video != nullptr;
}

// Read in this order: GLOBE_WINDOW looks at the display chosen before it.
const SettingRule<DisplaySettings> display_rules[] = {
    {"GLOBE_VIDEO", displays_accepted, take_display},
    {"GLOBE_TERMINAL", "sixel, kitty, symbols or auto",
     [](const char* v, DisplaySettings* s) {
         return setting_choice(v,
                               {{"sixel", TerminalKind::sixel},
                                {"kitty", TerminalKind::kitty},
                                {"symbols", TerminalKind::symbols},
                                {"auto", TerminalKind::automatic}},
                               &s->terminal);
     }},
    {"GLOBE_SCREENSHOT", "a file name ending in .png",
     [](const char* v, DisplaySettings* s) { return setting_file(v, ".png", &s->screenshot); }},
    {"GLOBE_SCALE", "a window scale from 1 to 10",
     [](const char* v, DisplaySettings* s) { return setting_whole(v, 1, 10, &s->scale); }},
    {"GLOBE_RECORD", "a file name ending in .gif",
     [](const char* v, DisplaySettings* s) { return setting_file(v, ".gif", &s->record); }},
    {"GLOBE_CAPTURE", "320x200 (the screen's own), or 4:3 at 320x240, 640x480, 960x720 or 1280x960",
     [](const char* v, DisplaySettings* s) {
         return setting_choice(
             v, {{"320x200", 0}, {"320x240", 1}, {"640x480", 2}, {"960x720", 3}, {"1280x960", 4}}, &s->capture_scale);
     }},
    {"GLOBE_WINDOW", "root, or an X window's id (decimal, or hexadecimal after 0x), with GLOBE_VIDEO unset or window",
     take_window},
};
}

const DisplayRow* display_named(const char* name)
{
    for (const DisplayRow& row : display_table)
        if (std::strcmp(row.name, name) == 0) return &row;
    return nullptr;
}

bool display_settings_parse(const SettingLookup& lookup, DisplaySettings* out, std::string* error)
{
    describe_displays();
    DisplaySettings s;
    if (!settings_read(display_rules, lookup, &s, error)) return false;
    *out = s;
    return true;
}

const DisplaySettings& display_settings()
{
    static const DisplaySettings s = (describe_displays(), settings_load(display_rules));
    return s;
}
