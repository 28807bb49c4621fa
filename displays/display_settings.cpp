// display_settings.cpp - the displays' settings, one rule each (see
// <globe/settings.h> for the form); host.cpp reads them as the displays
// attach.
#include "display_settings.h"

#include <cstdio>

namespace {
const SettingRule<DisplaySettings> display_rules[] = {
    {"GLOBE_VIDEO", "window, terminal or none",
     [](const char* v, DisplaySettings* s) {
         return setting_choice(v, {{"window", Video::window}, {"terminal", Video::terminal}, {"none", Video::none}},
                               &s->video);
     }},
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
};

DisplaySettings read_display_settings()
{
    DisplaySettings s;
    std::string error;
    if (!display_settings_parse(settings_from_environment, &s, &error)) {
        std::fprintf(stderr, "%s: %s\n", program_name(), error.c_str());
        std::exit(2);
    }
    return s;
}
}

bool display_settings_parse(const SettingLookup& lookup, DisplaySettings* out, std::string* error)
{
    DisplaySettings s;
    if (!settings_read(display_rules, lookup, &s, error)) return false;
    *out = s;
    return true;
}

const DisplaySettings& display_settings()
{
    static const DisplaySettings s = read_display_settings();
    return s;
}
