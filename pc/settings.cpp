// settings.cpp - reads the GLOBE_* settings from the environment before the
// program's main runs. A value that is not valid ends the process with one
// line naming the setting and what it accepts, and exit status 2.
#include "pc/settings.h"
#include "pc/devices.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
[[noreturn]] void reject(const char* name, const char* value, const char* accepts)
{
    std::fprintf(stderr, "%s: %s=%s is not valid: %s\n", program_name(), name, value, accepts);
    std::exit(2);
}

// A whole number from lo to hi, or the process ends.
long long whole(const char* name, const char* value, long long lo, long long hi, const char* accepts)
{
    errno = 0;
    char* end = nullptr;
    long long n = std::strtoll(value, &end, 10);
    bool digits = value[0] >= '0' && value[0] <= '9';
    if (value[0] == '-' && value[1] >= '0' && value[1] <= '9') digits = true;
    if (!digits || *end != '\0' || errno == ERANGE || n < lo || n > hi) reject(name, value, accepts);
    return n;
}

bool ends_with_png(const char* value)
{
    size_t n = std::strlen(value);
    return n > 4 && std::strcmp(value + n - 4, ".png") == 0;
}

Settings read_settings()
{
    Settings s;
    auto get = [](const char* name) -> const char* {
        const char* v = std::getenv(name);
        return v && *v ? v : nullptr;
    };
    if (const char* v = get("GLOBE_VIDEO")) {
        if (std::strcmp(v, "window") == 0) s.video = Video::window;
        else if (std::strcmp(v, "none") == 0) s.video = Video::none;
        else reject("GLOBE_VIDEO", v, "window or none");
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
        if (!ends_with_png(v)) reject("GLOBE_SCREENSHOT", v, "a file name ending in .png");
        s.screenshot = v;
    }
    if (const char* v = get("GLOBE_SCALE"))
        s.scale = int(whole("GLOBE_SCALE", v, 1, 10, "a window scale from 1 to 10"));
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
