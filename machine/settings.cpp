// SPDX-License-Identifier: MIT
// settings.cpp - reads the machine's GLOBE_* settings from the environment
// before the program's main runs (<globe/setting_rules.h> for the form). A
// value that is not valid ends the process with one line naming the
// setting and what it accepts, and exit status 2.
#include "host.h"
#include "note.h"

#include <globe/settings.h>

#include <cstdio>

namespace {
// POLL:CODE[,POLL:CODE...], polls from 1 on and never going back.
bool take_key_script(const char* value, Settings* s)
{
    std::vector<ScriptedKey> keys;
    std::string rest = value;
    while (true) {
        size_t comma = rest.find(',');
        std::string item = rest.substr(0, comma);
        size_t colon = item.find(':');
        if (colon == std::string::npos) return false;
        ScriptedKey key{0, 0};
        if (!setting_whole(item.substr(0, colon).c_str(), 1, 1ll << 62, &key.poll) ||
            !setting_whole(item.substr(colon + 1).c_str(), 0, 255, &key.code))
            return false;
        if (!keys.empty() && key.poll < keys.back().poll) return false;
        keys.push_back(key);
        if (comma == std::string::npos) break;
        rest = rest.substr(comma + 1);
    }
    s->keys = keys;
    return true;
}

// What GLOBE_SIMD accepts, which depends on the processor: written when a
// value is refused. A plain array, so that the table below is ready before
// any constructor runs (other files read the settings from theirs).
char vector_sets_accepted[128];

// Writes what GLOBE_SIMD accepts on this processor.
void describe_vector_sets()
{
    std::snprintf(vector_sets_accepted, sizeof vector_sets_accepted, "a vector set this processor has (%s)",
                  pc_vector_names().c_str());
}

// A vector set by name, one this processor has.
bool take_vector_set(const char* value, Settings* s)
{
    PcVector vector;
    if (pc_vector_named(value, &vector) && pc_has_vector(vector)) {
        s->simd = vector;
        return true;
    }
    describe_vector_sets();
    return false;
}

static_assert(settings_note_max == 40, "GLOBE_NOTE's line below says how long a note can be");
const SettingRule<Settings> machine_settings[] = {
    {"GLOBE_FPS", "frames per second from 0 (unpaced) to 1000",
     [](const char* v, Settings* s) { return setting_whole(v, 0, 1000, &s->fps); }},
    {"GLOBE_FRAMES", "a whole number of frames, 0 or more",
     [](const char* v, Settings* s) { return setting_whole(v, 0, 1ll << 62, &s->frames); }},
    {"GLOBE_TIME", "a whole number of seconds",
     [](const char* v, Settings* s) {
         s->fixed_time = true;
         return setting_whole(v, -(1ll << 62), 1ll << 62, &s->time);
     }},
    {"GLOBE_KEYS", "POLL:CODE[,POLL:CODE...] with polls from 1 in order and codes from 0 to 255", take_key_script},
    {"GLOBE_CLOCK", "real or virtual",
     [](const char* v, Settings* s) { return setting_choice(v, {{"real", false}, {"virtual", true}}, &s->virtual_clock); }},
    {"GLOBE_SIMD", vector_sets_accepted, take_vector_set},
    {"GLOBE_NOTE", "a line of 1 to 40 characters, letters, digits, spaces and ASCII punctuation",
     [](const char* v, Settings* s) {
         s->note = v;
         return note_valid(s->note);
     }},
};

// The settings of the environment, read once, and what the program cannot
// do without a host refused after them.
Settings read_settings()
{
    describe_vector_sets();
    Settings s = settings_load(machine_settings);
    check_when_headless();
    return s;
}

// Read at start-up, so that a bad setting stops the program before it does
// anything at all.
[[maybe_unused]] const Settings& at_start_up = settings();
}

bool settings_parse(const SettingLookup& lookup, Settings* out, std::string* error)
{
    Settings s;
    if (!settings_read(machine_settings, lookup, &s, error)) return false;
    *out = s;
    return true;
}

const Settings& settings()
{
    static const Settings s = read_settings();
    return s;
}
