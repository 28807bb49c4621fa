// SPDX-License-Identifier: MIT
// settings.h - the GLOBE_* settings, read from the environment once, before
// the program's main runs. The machine's own are here: the pace, the frames,
// the time, the scripted keys, the clock, the vector set and the note. A host (seam.h) declares its
// own in the same form and reads them as it attaches; with no host attached,
// a setting that asks for what only one gives (a display, a screenshot, a
// recording) is refused. A value that is not valid ends the process with one
// line on standard error (the setting, its value, what it accepts) and
// status 2.
//
// A setting is one rule in its owner's table, read in the table's order:
//   struct Mine { int thing = 5; };
//   const SettingRule<Mine> mine[] = {
//       {"GLOBE_THING", "a thing from 1 to 9",
//        [](const char* v, Mine* m) { return setting_whole(v, 1, 9, &m->thing); }},
//   };
//   if (!settings_read(mine, settings_from_environment, &values, &error)) ...
#pragma once

#include <globe/pc.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A key press the settings script: `code` waits from poll number `poll` on.
struct ScriptedKey {
    int64_t poll;
    int code;
};

struct Settings {
    int fps = 70;               // 0: unpaced
    int64_t frames = -1;        // Escape before poll frames+1; -1: never
    bool fixed_time = false;    // time() returns `time` when set
    long time = 0;
    bool virtual_clock = false; // the clock moves only through the layer's waits
    std::vector<ScriptedKey> keys;   // in the order they arrive
    std::optional<PcVector> simd;    // the vector set the loops use; unset: the widest there is
    std::string note;                // a line the screen shows at its foot; empty: none
};

const Settings& settings();

// The longest note (GLOBE_NOTE): a line of the screen in the VGA's
// characters, 8 pixels wide.
constexpr size_t settings_note_max = 320 / 8;

// A setting's value by name: null or empty for one not set.
using SettingLookup = std::function<const char*(const char*)>;
inline const char* settings_from_environment(const char* name) { return std::getenv(name); }

// For tests and fuzzing: reads the machine's settings that `lookup` gives.
// False with `error` set to the line that names the first value not valid
// and what it accepts.
bool settings_parse(const SettingLookup& lookup, Settings* out, std::string* error);

// One setting of an owner's table: its name, what it accepts (the words of
// the line that refuses a value), and what takes a value that is set into
// the owner's values, false when the value is not valid.
template <class Values>
struct SettingRule {
    const char* name;
    const char* accepts;
    bool (*take)(const char* value, Values* into);
};

// Notes a setting the program reads, for settings_known.
void setting_known(const char* name, const char* accepts);
// Every setting read so far (at start-up: the machine's and its host's), one
// a line: its name and what it accepts, as --help lists them.
std::string settings_known();

// `value` as a one-line message shows it: control characters escaped, and a
// long value cut short in its middle, with "…".
std::string setting_shown(const char* value);

// Reads every setting of `rules` that `lookup` gives into `out`, which
// keeps its defaults for the rest; false, with `error` set to the line that
// refuses the first value not valid, and `out` as it was.
template <class Values, size_t N>
bool settings_read(const SettingRule<Values> (&rules)[N], const SettingLookup& lookup, Values* out,
                   std::string* error)
{
    Values read = *out;
    for (const SettingRule<Values>& rule : rules) {
        setting_known(rule.name, rule.accepts);
        const char* value = lookup(rule.name);
        if (value && *value && !rule.take(value, &read)) {
            *error = std::string(rule.name) + "=" + setting_shown(value) + " is not valid: " + rule.accepts;
            return false;
        }
    }
    *out = std::move(read);
    return true;
}

// What rules take: a whole number from lo to hi (digits, with a minus sign
// in front at most) ...
bool setting_whole(const char* value, long long lo, long long hi, long long* n);
template <class Number>
bool setting_whole(const char* value, long long lo, long long hi, Number* out)
{
    long long n = 0;
    if (!setting_whole(value, lo, hi, &n)) return false;
    *out = Number(n);
    return true;
}
// ... one of some words, each standing for its value ...
template <class Choice>
bool setting_choice(const char* value, std::initializer_list<std::pair<const char*, Choice>> words, Choice* out)
{
    for (const auto& [word, choice] : words)
        if (std::string(value) == word) {
            *out = choice;
            return true;
        }
    return false;
}
// ... or a file name that ends in `ending` (".png"), and is more than that.
bool setting_file(const char* value, const char* ending, std::string* out);

// The name the program was started by, for messages.
const char* program_name();
