// SPDX-License-Identifier: MIT
// capture.cpp - the screenshot as graphics mode ends, the recording of
// graphics mode, and the capture keys: a screenshot to the next free
// globe-NNNN.png, and a recording started and stopped to the next free
// globe-NNNN.gif, in the current folder. A capture key's name is claimed by
// creating the file exclusively, so two runs never take the same one; a
// capture that fails gives its name back.
#include "capture.h"

#include "display.h"
#include "display_settings.h"
#include "recorder.h"
#include "screenshot.h"

#include <globe/setting_rules.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
std::string recording;   // the capture key's recording under way, if any

// Creates the first globe-NNNN.ext that does not exist yet, empty; "" with
// a message when none can be had.
std::string claim_next_free(const char* ext)
{
    char name[32];
    for (int n = 1; n <= 9999; ++n) {
        std::snprintf(name, sizeof name, "globe-%04d.%s", n, ext);
        int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            return name;
        }
        if (errno != EEXIST) {
            std::fprintf(stderr, "%s: cannot create %s: %s\n", program_name(), name, std::strerror(errno));
            return "";
        }
    }
    std::fprintf(stderr, "%s: no free globe-NNNN.%s name left\n", program_name(), ext);
    return "";
}

// Written on the screenshots' own thread, so that the frames go on.
void screenshot_key(const uint8_t* pixels, const uint8_t* dac)
{
    std::string name = claim_next_free("png");
    if (!name.empty()) screenshot_start(name, display_settings().capture_scale, pixels, dac);
}

void record_key(uint64_t ns)
{
    if (recorder_active()) {
        recorder_stop(ns, true);
        recording.clear();
        return;
    }
    std::string name = claim_next_free("gif");
    if (name.empty()) return;
    if (!recorder_start(name, display_settings().capture_scale, true)) return;
    recording = name;
    std::fprintf(stderr, "%s: recording to %s (Ctrl+F6 stops it)\n", program_name(), name.c_str());
}
}

void capture_graphics_begin(uint64_t)
{
    if (!display_settings().record.empty()) recorder_start(display_settings().record, display_settings().capture_scale);
}

void capture_frame(const uint8_t* pixels, const uint8_t* dac, uint64_t ns)
{
    if (!recorder_active()) return;
    recorder_frame(pixels, dac, ns);
    if (!recorder_active()) recording.clear();   // it failed, and gave its name back
}

void capture_graphics_end(const uint8_t* pixels, const uint8_t* dac, uint64_t ns)
{
    const DisplaySettings& s = display_settings();
    if (!s.screenshot.empty()) screenshot_write(s.screenshot, s.capture_scale, pixels, dac);
    if (recorder_active()) recorder_stop(ns, !recording.empty());
    recording.clear();
}

void capture_commands(unsigned commands, const uint8_t* pixels, const uint8_t* dac, uint64_t ns)
{
    if (commands & command_screenshot) screenshot_key(pixels, dac);
    if (commands & command_record) record_key(ns);
}

const char* capture_recording()
{
    if (!recorder_active()) return nullptr;
    return recording.empty() ? display_settings().record.c_str() : recording.c_str();
}
