// settings.cpp - reads the GLOBE_* settings from the environment before the
// program's main runs. A value that is not valid ends the process with one
// line naming the setting and what it accepts, and exit status 2; so does
// one that asks for a display in a program that has none to offer.
#include "host.h"

#include <globe/settings.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {
// The first setting found not valid, as its line; a function's own, as the
// settings are read while other modules start up.
std::string& rejection()
{
    static std::string line;
    return line;
}

// Notes that `value` is not valid for `name`; the first such is the one told.
void reject(const char* name, const char* value, const char* accepts)
{
    if (rejection().empty()) rejection() = std::string(name) + "=" + value + " is not valid: " + accepts;
}

// Reads `text` as a whole number from lo to hi: digits, with a minus sign
// in front at most.
bool parse_whole(const std::string& text, long long lo, long long hi, long long* n)
{
    const char* value = text.c_str();
    size_t first = value[0] == '-' ? 1 : 0;
    if (value[first] < '0' || value[first] > '9') return false;
    errno = 0;
    char* end = nullptr;
    *n = std::strtoll(value, &end, 10);
    return *end == '\0' && errno != ERANGE && *n >= lo && *n <= hi;
}

// A whole number from lo to hi, or 0 and the setting rejected.
long long whole(const char* name, const char* value, long long lo, long long hi, const char* accepts)
{
    long long n = 0;
    if (parse_whole(value, lo, hi, &n)) return n;
    reject(name, value, accepts);
    return 0;
}

bool ends_with(const char* value, const char* ending)
{
    size_t n = std::strlen(value), e = std::strlen(ending);
    return n > e && std::strcmp(value + n - e, ending) == 0;
}

// POLL:CODE[,POLL:CODE...], polls from 1 on and never going back.
std::vector<ScriptedKey> key_script(const char* value)
{
    const char* accepts = "POLL:CODE[,POLL:CODE...] with polls from 1 in order and codes from 0 to 255";
    std::vector<ScriptedKey> keys;
    std::string rest = value;
    while (true) {
        size_t comma = rest.find(',');
        std::string item = rest.substr(0, comma);
        size_t colon = item.find(':');
        if (colon == std::string::npos) {
            reject("GLOBE_KEYS", value, accepts);
            return {};
        }
        std::string poll = item.substr(0, colon), code = item.substr(colon + 1);
        auto number = [&](const std::string& s, long long lo, long long hi) {
            long long n = 0;
            if (!parse_whole(s, lo, hi, &n)) reject("GLOBE_KEYS", value, accepts);
            return n;
        };
        ScriptedKey key{number(poll, 1, 1ll << 62), int(number(code, 0, 255))};
        if (!keys.empty() && key.poll < keys.back().poll) {
            reject("GLOBE_KEYS", value, accepts);
            return {};
        }
        keys.push_back(key);
        if (comma == std::string::npos) break;
        rest = rest.substr(comma + 1);
    }
    return keys;
}

}

bool settings_parse(const std::function<const char*(const char*)>& lookup, Settings* out, std::string* error)
{
    Settings s;
    auto get = [&](const char* name) -> const char* {
        const char* v = lookup(name);
        return v && *v ? v : nullptr;
    };
    rejection().clear();
    if (const char* v = get("GLOBE_VIDEO")) {
        if (std::strcmp(v, "window") == 0) s.video = Video::window;
        else if (std::strcmp(v, "terminal") == 0) s.video = Video::terminal;
        else if (std::strcmp(v, "none") == 0) s.video = Video::none;
        else reject("GLOBE_VIDEO", v, "window, terminal or none");
    }
    if (const char* v = get("GLOBE_FPS"))
        s.fps = int(whole("GLOBE_FPS", v, 0, 1000, "frames per second from 0 (unpaced) to 1000"));
    if (const char* v = get("GLOBE_FRAMES"))
        s.frames = whole("GLOBE_FRAMES", v, 0, 1ll << 62, "a whole number of frames, 0 or more");
    if (const char* v = get("GLOBE_TIME")) {
        s.fixed_time = true;
        s.time = long(whole("GLOBE_TIME", v, -(1ll << 62), 1ll << 62, "a whole number of seconds"));
    }
    if (const char* v = get("GLOBE_SCREENSHOT")) {
        if (!ends_with(v, ".png")) reject("GLOBE_SCREENSHOT", v, "a file name ending in .png");
        s.screenshot = v;
    }
    if (const char* v = get("GLOBE_SCALE"))
        s.scale = int(whole("GLOBE_SCALE", v, 1, 10, "a window scale from 1 to 10"));
    if (const char* v = get("GLOBE_RECORD")) {
        if (!ends_with(v, ".gif")) reject("GLOBE_RECORD", v, "a file name ending in .gif");
        s.record = v;
    }
    if (const char* v = get("GLOBE_KEYS")) s.keys = key_script(v);
    if (const char* v = get("GLOBE_CLOCK")) {
        if (std::strcmp(v, "virtual") == 0) s.virtual_clock = true;
        else if (std::strcmp(v, "real") != 0) reject("GLOBE_CLOCK", v, "real or virtual");
    }
    if (const char* v = get("GLOBE_SIMD")) {
        PcVector vector;
        if (pc_vector_named(v, &vector) && pc_has_vector(vector)) s.simd = vector;
        else reject("GLOBE_SIMD", v, ("a vector set this processor has (" + pc_vector_names() + ")").c_str());
    }
    if (!rejection().empty()) {
        *error = rejection();
        return false;
    }
    *out = s;
    return true;
}

namespace {
// The settings of the environment, checked against what the program can do.
Settings read_settings()
{
    Settings s;
    std::string error;
    if (!settings_parse([](const char* name) { return std::getenv(name); }, &s, &error)) {
        std::fprintf(stderr, "%s: %s\n", program_name(), error.c_str());
        std::exit(2);
    }
    if (!host()) {
        const char* asked = s.video == Video::window     ? "GLOBE_VIDEO"
                            : s.video == Video::terminal ? "GLOBE_VIDEO"
                            : !s.screenshot.empty()      ? "GLOBE_SCREENSHOT"
                            : !s.record.empty()          ? "GLOBE_RECORD"
                                                         : nullptr;
        if (asked) {
            std::fprintf(stderr, "%s: %s=%s needs the displays, and this program was built without them\n",
                         program_name(), asked, std::getenv(asked));
            std::exit(2);
        }
    }
    return s;
}

// Read at start-up, so that a bad setting stops the program before it does
// anything at all.
[[maybe_unused]] const Settings& at_start_up = settings();
}

const Settings& settings()
{
    static const Settings s = read_settings();
    return s;
}

const char* program_name() { return program_invocation_short_name; }
