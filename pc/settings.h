// settings.h - the layer's settings, read from the environment once, before
// the program starts. An invalid value ends the process with status 2.
#pragma once

#include <cstdint>
#include <string>

enum class Video { automatic, window, none };

struct Settings {
    Video video = Video::automatic;
    int fps = 70;               // 0: unpaced
    int64_t frames = -1;        // Escape before poll frames+1; -1: never
    bool fixed_time = false;    // time() returns `time` when set
    long time = 0;
    std::string screenshot;     // PNG written when graphics mode ends
    int scale = 0;              // window scale; 0: chosen to fit
};

const Settings& settings();
