// SPDX-License-Identifier: MIT
// settings.cpp - reads the machine's GLOBE_* settings from the environment
// before the program's main runs, and what reading any owner's settings
// takes. A value that is not valid ends the process with one line naming
// the setting and what it accepts, and exit status 2; so does one that asks
// for a display in a program that has none to offer.
#include "host.h"
#include "note.h"

#include <globe/settings.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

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

// What only a host can give, refused by name when none is attached: a
// display other than none, a screenshot, a recording. A host reads and
// checks these settings itself.
const char* const needs_a_host[] = {"GLOBE_VIDEO", "GLOBE_SCREENSHOT", "GLOBE_RECORD"};

// The settings of the environment, checked against what the program can do.
Settings read_settings()
{
    describe_vector_sets();
    Settings s;
    std::string error;
    if (!settings_parse(settings_from_environment, &s, &error)) {
        std::fprintf(stderr, "%s: %s\n", program_name(), error.c_str());
        std::exit(2);
    }
    if (!host())
        for (const char* name : needs_a_host) {
            const char* v = std::getenv(name);
            if (!v || !*v || (std::strcmp(name, "GLOBE_VIDEO") == 0 && std::strcmp(v, "none") == 0)) continue;
            std::fprintf(stderr, "%s: %s=%s needs the displays, and this program was built without them\n",
                         program_name(), name, setting_shown(v).c_str());
            std::exit(2);
        }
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

// The settings noted, in the order they were first read.
static std::vector<std::pair<const char*, const char*>>& known()
{
    static std::vector<std::pair<const char*, const char*>> names_and_accepts;
    return names_and_accepts;
}

void setting_known(const char* name, const char* accepts)
{
    for (const auto& [n, a] : known())
        if (std::strcmp(n, name) == 0) return;
    known().emplace_back(name, accepts);
}

std::string settings_known()
{
    std::string lines;
    for (const auto& [name, accepts] : known()) {
        std::string line = "  " + std::string(name);
        line.resize(std::max<size_t>(line.size() + 1, 20), ' ');
        lines += line + accepts + "\n";
    }
    return lines;
}

const Settings& settings()
{
    static const Settings s = read_settings();
    return s;
}

std::string setting_shown(const char* value)
{
    // Characters, each as it is shown: a control character as its escape.
    std::vector<std::string> shown;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(value); *p; ++p) {
        char escape[8];
        if (*p == '\n' || *p == '\t' || *p == '\r') {
            std::snprintf(escape, sizeof escape, "\\%c", *p == '\n' ? 'n' : *p == '\t' ? 't' : 'r');
            shown.push_back(escape);
        } else if (*p < 0x20 || *p == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\x%02X", *p);
            shown.push_back(escape);
        } else if (*p == 0xC2 && p[1] >= 0x80 && p[1] <= 0x9F) {   // the controls U+0080 to U+009F
            std::snprintf(escape, sizeof escape, "\\u%04X", p[1]);
            shown.push_back(escape);
            ++p;
        } else if ((*p & 0xC0) == 0x80 && !shown.empty() && (uint8_t(shown.back()[0]) & 0x80)) {
            shown.back() += char(*p);   // the rest of a character of several bytes
        } else {
            shown.push_back(std::string(1, char(*p)));
        }
    }
    constexpr size_t at_most = 80, head = 60, tail = 19;
    std::string line;
    if (shown.size() <= at_most) {
        for (const std::string& c : shown) line += c;
        return line;
    }
    for (size_t i = 0; i < head; ++i) line += shown[i];
    line += "…";
    for (size_t i = shown.size() - tail; i < shown.size(); ++i) line += shown[i];
    return line;
}

bool setting_whole(const char* value, long long lo, long long hi, long long* n)
{
    size_t first = value[0] == '-' ? 1 : 0;
    if (value[first] < '0' || value[first] > '9') return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(value, &end, 10);
    if (*end != '\0' || errno == ERANGE || v < lo || v > hi) return false;
    *n = v;
    return true;
}

bool setting_file(const char* value, const char* ending, std::string* out)
{
    size_t n = std::strlen(value), e = std::strlen(ending);
    if (n <= e || std::strcmp(value + n - e, ending) != 0) return false;
    *out = value;
    return true;
}

const char* program_name() { return program_invocation_short_name; }
