// SPDX-License-Identifier: MIT
// setting_rules.h - how a GLOBE_* setting is read: each owner (the machine,
// the displays) keeps its settings as one rule each in a table of its own,
// read in the table's order from the environment once, before the
// program's main runs. A value that is not valid ends the process with one
// line on standard error (the setting, its value, what it accepts) and
// status 2.
//
//   struct Mine { int thing = 5; };
//   const SettingRule<Mine> mine[] = {
//       {"GLOBE_THING", "a thing from 1 to 9",
//        [](const char* v, Mine* m) { return setting_whole(v, 1, 9, &m->thing); }},
//   };
//   const Mine values = settings_load(mine);   // refused and ended here when not valid
#pragma once

#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// A setting's value by name: null or empty for one not set.
using SettingLookup = std::function<const char*(const char*)>;
inline const char* settings_from_environment(const char* name) { return std::getenv(name); }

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

// The choices a setting accepts as its messages list them: "a, b or c".
std::string setting_alternatives(const std::vector<std::string>& words);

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

// Ends the process as a setting not valid does: `line` on standard error
// after the program's name, and status 2.
[[noreturn]] void settings_refuse(const std::string& line);

// The settings of `rules` as the environment gives them, over the defaults
// of Values; a value not valid is refused (settings_refuse).
template <class Values, size_t N>
Values settings_load(const SettingRule<Values> (&rules)[N])
{
    Values values;
    std::string error;
    if (!settings_read(rules, settings_from_environment, &values, &error)) settings_refuse(error);
    return values;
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
