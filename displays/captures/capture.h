// SPDX-License-Identifier: MIT
// capture.h - what is kept of the screen besides showing it: the screenshot
// as graphics mode ends (GLOBE_SCREENSHOT), the recording of graphics mode
// (GLOBE_RECORD), and the capture keys' screenshots and recordings to the
// next free globe-NNNN.png and globe-NNNN.gif in the current folder. One
// line on standard error says where each capture key's file went.
//
// host.cpp calls these as the machine's graphics mode begins, as each frame
// is scanned out, as graphics mode ends, and when a display's keys ask.
#pragma once

#include <cstdint>

void capture_graphics_begin(uint64_t ns);
void capture_frame(const uint8_t* pixels, const uint8_t* dac, uint64_t ns);
void capture_graphics_end(const uint8_t* pixels, const uint8_t* dac, uint64_t ns);
// `commands`: DisplayCommand bits; the screenshot shows `pixels` and `dac`.
void capture_commands(unsigned commands, const uint8_t* pixels, const uint8_t* dac, uint64_t ns);
// The file a recording under way goes to (GLOBE_RECORD's, or a capture
// key's), for a display to show; null when none is under way.
const char* capture_recording();
