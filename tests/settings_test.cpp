// SPDX-License-Identifier: MIT
// settings_test.cpp - every GLOBE_* setting at its limits and just past
// them, each refusal word for word, as the machine's settings_parse and the
// displays' display_settings_parse read them from one NAME=VALUE each.
#include "display_settings.h"

#include <globe/settings.h>

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {
struct Read {
    bool ok = false;
    std::string line;   // the value read, as `shown` tells it; or the refusal
};

// What the setting NAME=VALUE reads as: the field it sets, told as the
// value it holds, or the line that refuses it.
Read read_one(const std::string& setting)
{
    std::string name = setting.substr(0, setting.find('=')), value = setting.substr(setting.find('=') + 1);
    SettingLookup lookup = [&](const char* n) { return name == n ? value.c_str() : nullptr; };
    Settings s;
    DisplaySettings d;
    Read r;
    if (!settings_parse(lookup, &s, &r.line) || !display_settings_parse(lookup, &d, &r.line)) return r;
    r.ok = true;
    const std::string video = d.video ? d.video->name : "automatic";
    if (name == "GLOBE_FPS") r.line = std::to_string(s.fps);
    if (name == "GLOBE_FRAMES") r.line = std::to_string(s.frames);
    if (name == "GLOBE_TIME") r.line = s.fixed_time ? std::to_string(s.time) : "not fixed";
    if (name == "GLOBE_CLOCK") r.line = s.virtual_clock ? "virtual" : "real";
    if (name == "GLOBE_SIMD") r.line = s.simd ? pc_vector_name(*s.simd) : "the widest there is";
    if (name == "GLOBE_NOTE") r.line = s.note.empty() ? "none" : "[" + s.note + "]";
    for (const ScriptedKey& k : s.keys) r.line += std::to_string(k.poll) + ":" + std::to_string(k.code) + " ";
    if (name == "GLOBE_VIDEO") r.line = video;
    const char* kinds[] = {"auto", "sixel", "kitty", "symbols"};
    if (name == "GLOBE_TERMINAL") r.line = kinds[int(d.terminal)];
    if (name == "GLOBE_SCALE") r.line = std::to_string(d.scale);
    if (name == "GLOBE_SCREENSHOT") r.line = d.screenshot;
    if (name == "GLOBE_RECORD") r.line = d.record;
    if (name == "GLOBE_CAPTURE") r.line = std::to_string(d.capture_scale);
    if (name == "GLOBE_WINDOW")
        r.line = !d.given_window ? "own" : video + " " + std::to_string(d.given_window_id);
    return r;
}

// The vector sets this processor has, as the refusal lists them: told from
// the kernel's flags on x86-64 (the machine asks the C library instead),
// and on 64-bit Arm Advanced SIMD, which every one has.
std::string vector_sets_here()
{
#if defined(__x86_64__)
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::set<std::string> flags;
    for (std::string line; std::getline(cpuinfo, line);)
        if (line.starts_with("flags")) {
            std::istringstream words(line.substr(line.find(':') + 1));
            for (std::string flag; words >> flag;) flags.insert(flag);
            break;
        }
    const bool avx2 = flags.count("avx2"), vbmi = flags.count("avx512f") && flags.count("avx512bw") &&
                                                  flags.count("avx512vl") && flags.count("avx512vbmi") &&
                                                  flags.count("bmi2");
    return avx2 && vbmi ? "off, avx2 or avx512vbmi" : avx2 ? "off or avx2" : vbmi ? "off or avx512vbmi" : "off";
#elif defined(__aarch64__)
    return "off or neon";
#else
    return "off";
#endif
}

const std::string simd_accept = " is not valid: a vector set this processor has (" + vector_sets_here() + ")";

const std::string note_accepts =
    " is not valid: a line of 1 to 40 characters, letters, digits, spaces and ASCII punctuation";
const std::string forty(40, 'x');

const std::string window_accepts =
    " is not valid: root, or an X window's id (decimal, or hexadecimal after 0x), with GLOBE_VIDEO unset or window";
const std::string capture_accepts =
    " is not valid: 320x200 (the screen's own), or 4:3 at 320x240, 640x480, 960x720 or 1280x960";
const std::string keys_accept =
    " is not valid: POLL:CODE[,POLL:CODE...] with polls from 1 in order and codes from 0 to 255";

struct Case {
    const char* why;
    std::string setting;
    bool ok;
    std::string line;   // the value read, or the whole refusal
} cases[] = {
    {"not set, the default", "GLOBE_VIDEO=", true, "automatic"},
    {"", "GLOBE_VIDEO=window", true, "window"},
    {"", "GLOBE_VIDEO=terminal", true, "terminal"},
    {"", "GLOBE_VIDEO=none", true, "none"},
    {"no such display", "GLOBE_VIDEO=vga", false, "GLOBE_VIDEO=vga is not valid: window, terminal or none"},
    {"words are exact", "GLOBE_VIDEO=Window", false, "GLOBE_VIDEO=Window is not valid: window, terminal or none"},

    {"not set, asked of the terminal", "GLOBE_TERMINAL=", true, "auto"},
    {"", "GLOBE_TERMINAL=auto", true, "auto"},
    {"", "GLOBE_TERMINAL=sixel", true, "sixel"},
    {"", "GLOBE_TERMINAL=kitty", true, "kitty"},
    {"", "GLOBE_TERMINAL=symbols", true, "symbols"},
    {"no such kind", "GLOBE_TERMINAL=iterm", false, "GLOBE_TERMINAL=iterm is not valid: sixel, kitty, symbols or auto"},
    {"words are exact", "GLOBE_TERMINAL=Sixel", false,
     "GLOBE_TERMINAL=Sixel is not valid: sixel, kitty, symbols or auto"},

    {"not set, the VGA's rate", "GLOBE_FPS=", true, "70"},
    {"unpaced", "GLOBE_FPS=0", true, "0"},
    {"the fastest pace", "GLOBE_FPS=1000", true, "1000"},
    {"one past it", "GLOBE_FPS=1001", false, "GLOBE_FPS=1001 is not valid: frames per second from 0 (unpaced) to 1000"},
    {"below 0", "GLOBE_FPS=-1", false, "GLOBE_FPS=-1 is not valid: frames per second from 0 (unpaced) to 1000"},
    {"a word", "GLOBE_FPS=fast", false, "GLOBE_FPS=fast is not valid: frames per second from 0 (unpaced) to 1000"},
    {"a plus sign", "GLOBE_FPS=+5", false, "GLOBE_FPS=+5 is not valid: frames per second from 0 (unpaced) to 1000"},
    {"a space first", "GLOBE_FPS= 5", false, "GLOBE_FPS= 5 is not valid: frames per second from 0 (unpaced) to 1000"},
    {"more than 64 bits", "GLOBE_FPS=99999999999999999999", false,
     "GLOBE_FPS=99999999999999999999 is not valid: frames per second from 0 (unpaced) to 1000"},

    {"not set, never", "GLOBE_FRAMES=", true, "-1"},
    {"none at all", "GLOBE_FRAMES=0", true, "0"},
    {"the most, 2 to the 62nd", "GLOBE_FRAMES=4611686018427387904", true, "4611686018427387904"},
    {"one more", "GLOBE_FRAMES=4611686018427387905", false,
     "GLOBE_FRAMES=4611686018427387905 is not valid: a whole number of frames, 0 or more"},
    {"below 0", "GLOBE_FRAMES=-3", false, "GLOBE_FRAMES=-3 is not valid: a whole number of frames, 0 or more"},
    {"a number and more", "GLOBE_FRAMES=10x", false, "GLOBE_FRAMES=10x is not valid: a whole number of frames, 0 or more"},

    {"not set, the real time", "GLOBE_TIME=", true, "not fixed"},
    {"before 1970", "GLOBE_TIME=-5", true, "-5"},
    {"the earliest", "GLOBE_TIME=-4611686018427387904", true, "-4611686018427387904"},
    {"the latest", "GLOBE_TIME=4611686018427387904", true, "4611686018427387904"},
    {"past the earliest", "GLOBE_TIME=-4611686018427387905", false,
     "GLOBE_TIME=-4611686018427387905 is not valid: a whole number of seconds"},
    {"a word", "GLOBE_TIME=noon", false, "GLOBE_TIME=noon is not valid: a whole number of seconds"},
    {"a sign alone", "GLOBE_TIME=-", false, "GLOBE_TIME=- is not valid: a whole number of seconds"},

    {"", "GLOBE_SCREENSHOT=shot.png", true, "shot.png"},
    {"in a folder", "GLOBE_SCREENSHOT=a/b.png", true, "a/b.png"},
    {"the ending alone", "GLOBE_SCREENSHOT=.png", false, "GLOBE_SCREENSHOT=.png is not valid: a file name ending in .png"},
    {"another kind", "GLOBE_SCREENSHOT=shot.gif", false,
     "GLOBE_SCREENSHOT=shot.gif is not valid: a file name ending in .png"},
    {"endings are exact", "GLOBE_SCREENSHOT=shot.PNG", false,
     "GLOBE_SCREENSHOT=shot.PNG is not valid: a file name ending in .png"},

    {"not set, to fit", "GLOBE_SCALE=", true, "0"},
    {"the smallest", "GLOBE_SCALE=1", true, "1"},
    {"the largest", "GLOBE_SCALE=10", true, "10"},
    {"below it", "GLOBE_SCALE=0", false, "GLOBE_SCALE=0 is not valid: a window scale from 1 to 10"},
    {"above it", "GLOBE_SCALE=11", false, "GLOBE_SCALE=11 is not valid: a window scale from 1 to 10"},

    {"", "GLOBE_RECORD=spin.gif", true, "spin.gif"},
    {"the ending alone", "GLOBE_RECORD=.gif", false, "GLOBE_RECORD=.gif is not valid: a file name ending in .gif"},
    {"another kind", "GLOBE_RECORD=spin.png", false, "GLOBE_RECORD=spin.png is not valid: a file name ending in .gif"},
    {"not set: the screen's own 320 x 200", "GLOBE_CAPTURE=", true, "0"},
    {"the screen's own, by its size", "GLOBE_CAPTURE=320x200", true, "0"},
    {"the smallest 4:3", "GLOBE_CAPTURE=320x240", true, "1"},
    {"", "GLOBE_CAPTURE=640x480", true, "2"},
    {"", "GLOBE_CAPTURE=960x720", true, "3"},
    {"the largest", "GLOBE_CAPTURE=1280x960", true, "4"},
    {"4:3, but a size no whole scale gives", "GLOBE_CAPTURE=800x600", false,
     "GLOBE_CAPTURE=800x600" + capture_accepts},
    {"larger than the largest", "GLOBE_CAPTURE=1600x1200", false,
     "GLOBE_CAPTURE=1600x1200" + capture_accepts},
    {"a scale is no size", "GLOBE_CAPTURE=4", false,
     "GLOBE_CAPTURE=4" + capture_accepts},

    {"not set, a window of its own", "GLOBE_WINDOW=", true, "own"},
    {"the root window, as 0", "GLOBE_WINDOW=root", true, "window 0"},
    {"an id as XScreenSaver gives it", "GLOBE_WINDOW=0x600008", true, "window 6291464"},
    {"in capitals", "GLOBE_WINDOW=0X1A", true, "window 26"},
    {"decimal", "GLOBE_WINDOW=6291464", true, "window 6291464"},
    {"the largest id of 29 bits", "GLOBE_WINDOW=0x1fffffff", true, "window 536870911"},
    {"past 29 bits", "GLOBE_WINDOW=0x20000000", false, "GLOBE_WINDOW=0x20000000" + window_accepts},
    {"no window is 0", "GLOBE_WINDOW=0", false, "GLOBE_WINDOW=0" + window_accepts},
    {"0x alone", "GLOBE_WINDOW=0x", false, "GLOBE_WINDOW=0x" + window_accepts},
    {"hexadecimal without its 0x", "GLOBE_WINDOW=1a", false, "GLOBE_WINDOW=1a" + window_accepts},
    {"a sign", "GLOBE_WINDOW=-5", false, "GLOBE_WINDOW=-5" + window_accepts},
    {"words are exact", "GLOBE_WINDOW=Root", false, "GLOBE_WINDOW=Root" + window_accepts},
    {"digits past any id, not wrapped", "GLOBE_WINDOW=18446744073709551617", false,
     "GLOBE_WINDOW=18446744073709551617" + window_accepts},

    {"two keys at one poll", "GLOBE_KEYS=1:27,2:0,2:72", true, "1:27 2:0 2:72 "},
    {"the last poll and code", "GLOBE_KEYS=4611686018427387904:255", true, "4611686018427387904:255 "},
    {"a poll alone", "GLOBE_KEYS=5", false, "GLOBE_KEYS=5" + keys_accept},
    {"a poll that is no number", "GLOBE_KEYS=a:1", false, "GLOBE_KEYS=a:1" + keys_accept},
    {"a code past 255", "GLOBE_KEYS=1:256", false, "GLOBE_KEYS=1:256" + keys_accept},
    {"a code below 0", "GLOBE_KEYS=1:-1", false, "GLOBE_KEYS=1:-1" + keys_accept},
    {"poll 0", "GLOBE_KEYS=0:27", false, "GLOBE_KEYS=0:27" + keys_accept},
    {"a poll past the last", "GLOBE_KEYS=4611686018427387905:1", false,
     "GLOBE_KEYS=4611686018427387905:1" + keys_accept},
    {"polls going back", "GLOBE_KEYS=3:1,2:1", false, "GLOBE_KEYS=3:1,2:1" + keys_accept},
    {"a comma at the end", "GLOBE_KEYS=1:1,", false, "GLOBE_KEYS=1:1," + keys_accept},
    {"no poll", "GLOBE_KEYS=:27", false, "GLOBE_KEYS=:27" + keys_accept},
    {"two commas", "GLOBE_KEYS=2:27,,3:1", false, "GLOBE_KEYS=2:27,,3:1" + keys_accept},

    {"not set, the real clock", "GLOBE_CLOCK=", true, "real"},
    {"", "GLOBE_CLOCK=real", true, "real"},
    {"", "GLOBE_CLOCK=virtual", true, "virtual"},
    {"no such clock", "GLOBE_CLOCK=test", false, "GLOBE_CLOCK=test is not valid: real or virtual"},

    {"not set, the widest the processor has", "GLOBE_SIMD=", true, "the widest there is"},
    {"the plain loops, which every processor has", "GLOBE_SIMD=off", true, "off"},
    {"no such set", "GLOBE_SIMD=sse", false, "GLOBE_SIMD=sse" + simd_accept},
    {"names are exact", "GLOBE_SIMD=OFF", false, "GLOBE_SIMD=OFF" + simd_accept},

    {"not set, none", "GLOBE_NOTE=", true, "none"},
    {"one character", "GLOBE_NOTE=!", true, "[!]"},
    {"a line of the screen, its spaces and every kind of character kept", "GLOBE_NOTE= " + forty.substr(3) + "~ ",
     true, "[ " + forty.substr(3) + "~ ]"},
    {"past a line of the screen", "GLOBE_NOTE=" + forty + "x", false, "GLOBE_NOTE=" + forty + "x" + note_accepts},
    {"a character the VGA's ASCII lacks", "GLOBE_NOTE=caf\xc3\xa9", false, "GLOBE_NOTE=caf\xc3\xa9" + note_accepts},
    {"a control character", "GLOBE_NOTE=a\tb", false, "GLOBE_NOTE=a\\tb" + note_accepts},

    {"control characters shown escaped, the line kept one line", "GLOBE_FPS=7\n0\t\x1b[2J\x7f", false,
     "GLOBE_FPS=7\\n0\\t\\x1B[2J\\x7F is not valid: frames per second from 0 (unpaced) to 1000"},
    {"a control character of two bytes", "GLOBE_CLOCK=a\xc2\x9b" "b", false,
     "GLOBE_CLOCK=a\\u009Bb is not valid: real or virtual"},
    {"other characters as they are", "GLOBE_CLOCK=caf\xc3\xa9", false, "GLOBE_CLOCK=caf\xc3\xa9 is not valid: real or virtual"},
};

TEST(Settings, EachAtItsLimitsAndEachRefusalWordForWord)
{
    for (const Case& c : cases) {
        Read r = read_one(c.setting);
        EXPECT_EQ(r.ok, c.ok) << c.setting << " (" << c.why << "): " << r.line;
        EXPECT_EQ(r.line, c.line) << c.setting << " (" << c.why << ")";
    }
}

// A window given is drawn in by the window display, so it goes with no
// other: each case, GLOBE_VIDEO, and whether GLOBE_WINDOW=root goes with it.
TEST(Settings, AGivenWindowGoesWithTheWindowDisplayAlone)
{
    struct {
        const char* video;
        bool ok;
    } cases[] = {{"", true}, {"window", true}, {"terminal", false}, {"none", false}};
    for (const auto& c : cases) {
        SettingLookup lookup = [&](const char* n) {
            return std::string(n) == "GLOBE_VIDEO" ? c.video : std::string(n) == "GLOBE_WINDOW" ? "root" : nullptr;
        };
        DisplaySettings d;
        std::string error;
        EXPECT_EQ(display_settings_parse(lookup, &d, &error), c.ok) << "GLOBE_VIDEO=" << c.video << ": " << error;
        if (c.ok) EXPECT_EQ(d.video, display_named("window")) << "GLOBE_VIDEO=" << c.video;
        else EXPECT_EQ(error, "GLOBE_WINDOW=root" + window_accepts);
    }
}

// A value of 120 KB is told by its start and its end, the line short.
TEST(Settings, ALongValueIsCutInItsMiddle)
{
    std::string value = "start" + std::string(120000, 'x') + "-the.end";
    Read r = read_one("GLOBE_SCREENSHOT=" + value);
    ASSERT_FALSE(r.ok);
    const std::string head = "GLOBE_SCREENSHOT=start", tail = "-the.end is not valid: a file name ending in .png";
    EXPECT_EQ(r.line.substr(0, head.size()), head);
    EXPECT_EQ(r.line.substr(r.line.size() - tail.size()), tail);
    EXPECT_NE(r.line.find("x…x"), std::string::npos) << r.line;
    EXPECT_LT(r.line.size(), 200u);

    std::string accents;
    for (int i = 0; i < 200; ++i) accents += "\xc3\xa9";
    r = read_one("GLOBE_CLOCK=" + accents);
    std::string shown = r.line.substr(std::string("GLOBE_CLOCK=").size());
    shown = shown.substr(0, shown.find(" is not valid"));
    EXPECT_EQ(shown, accents.substr(0, 2 * 60) + "…" + accents.substr(0, 2 * 19)) << "cut between characters, not inside one";
}

// The manual's entry for GLOBE_VIDEO lists the displays of the table, in
// its order, as the help and the refusal do: a display added to the table
// and not to the manual, or taken out of one, fails here.
TEST(Settings, TheManualListsTheDisplaysGlobeVideoTakes)
{
    std::ifstream man(GLOBE_SOURCE_DIR "/docs/man/displays.man");
    ASSERT_TRUE(man) << "docs/man/displays.man";
    const std::string entry = ".BR GLOBE_VIDEO = ";
    std::string line, listed;
    while (std::getline(man, line))
        if (line.starts_with(entry)) listed = line.substr(entry.size());
    std::string names;
    for (const DisplayRow& row : display_table) names += (names.empty() ? "" : " | ") + std::string(row.name);
    EXPECT_EQ(listed, names) << "the manual's GLOBE_VIDEO entry against the table of displays";
}
}
