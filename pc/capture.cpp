// capture.cpp - the window's capture keys: a screenshot to the next free
// globe-NNNN.png, and a recording started and stopped to the next free
// globe-NNNN.gif, in the current folder. One line on standard error says
// where each file went.
#include "pc/devices.h"
#include "pc/pc.h"
#include "pc/recorder.h"
#include "pc/settings.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace {
std::string recording;

// The first globe-NNNN.ext that does not exist yet.
std::string next_free(const char* ext)
{
    char name[32];
    for (int n = 1; n <= 9999; ++n) {
        std::snprintf(name, sizeof name, "globe-%04d.%s", n, ext);
        if (access(name, F_OK) != 0) return name;
    }
    return "";
}
}

void capture_screenshot()
{
    std::string name = next_free("png");
    if (name.empty()) {
        std::fprintf(stderr, "%s: no free globe-NNNN.png name left\n", program_name());
        return;
    }
    if (screenshot_write(name)) std::fprintf(stderr, "%s: screenshot written to %s\n", program_name(), name.c_str());
}

void capture_toggle_recording()
{
    if (recorder_active()) {
        if (recorder_stop(pc_clock_ns()))
            std::fprintf(stderr, "%s: recording written to %s\n", program_name(),
                         recording.empty() ? settings().record.c_str() : recording.c_str());
        recording.clear();
        return;
    }
    std::string name = next_free("gif");
    if (name.empty()) {
        std::fprintf(stderr, "%s: no free globe-NNNN.gif name left\n", program_name());
        return;
    }
    if (recorder_start(name)) {
        recording = name;
        std::fprintf(stderr, "%s: recording to %s (Ctrl+F6 stops it)\n", program_name(), name.c_str());
    }
}
