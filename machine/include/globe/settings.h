// SPDX-License-Identifier: MIT
// settings.h - the machine's GLOBE_* settings, read from the environment
// once, before the program's main runs: the pace, the frames, the time, the
// scripted keys, the clock, the vector set and the note. A host (seam.h)
// reads its own the same way, one rule each in a table of its own
// (<globe/setting_rules.h>). A value that is not valid ends the process
// with one line on standard error (the setting, its value, what it
// accepts) and status 2.
#pragma once

#include <globe/facts.h>
#include <globe/pc.h>
#include <globe/setting_rules.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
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
constexpr size_t settings_note_max = pc_screen_width / 8;

// For tests and fuzzing: reads the machine's settings that `lookup` gives.
// False with `error` set to the line that names the first value not valid
// and what it accepts.
bool settings_parse(const SettingLookup& lookup, Settings* out, std::string* error);

