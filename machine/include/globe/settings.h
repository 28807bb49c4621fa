// settings.h - the machine's settings, read from the environment once,
// before the program's main runs. An invalid value ends the process with one
// line on standard error and status 2; so does a value that asks for what
// only a host's displays do (a window, the terminal, a screenshot, a
// recording) in a program built without them.
#pragma once

#include <globe/pc.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

enum class Video { automatic, window, terminal, none };

// A key press the settings script: `code` waits from poll number `poll` on.
struct ScriptedKey {
    int64_t poll;
    int code;
};

struct Settings {
    Video video = Video::automatic;
    int fps = 70;               // 0: unpaced
    int64_t frames = -1;        // Escape before poll frames+1; -1: never
    bool fixed_time = false;    // time() returns `time` when set
    long time = 0;
    bool virtual_clock = false; // the clock moves only through the layer's waits
    std::string screenshot;     // PNG written when graphics mode ends
    int scale = 0;              // window scale; 0: chosen to fit
    std::string record;         // GIF recorded while in graphics mode
    std::vector<ScriptedKey> keys;   // in the order they arrive
    std::optional<PcVector> simd;    // the vector set the loops use; unset: the widest there is
};

const Settings& settings();

// For tests and fuzzing: reads the settings that `lookup` gives by name (null
// or empty for one not set). False with `error` set to the line that names
// the first value not valid and what it accepts.
bool settings_parse(const std::function<const char*(const char*)>& lookup, Settings* out, std::string* error);

// The name the program was started by, for messages.
const char* program_name();
