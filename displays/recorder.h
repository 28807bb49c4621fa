// SPDX-License-Identifier: MIT
// recorder.h - records what is shown as an animated GIF that loops forever
// and plays at the speed the program ran at.
//
// recorder_start(path) when graphics mode begins (or on the capture key),
// recorder_frame(...) at every shown frame, recorder_stop() as graphics mode
// ends (or on the capture key again). A recording that cannot be written
// gets one line on standard error and never stops the program.
#pragma once

#include <cstdint>
#include <string>

// Begins a recording to `path`; false (with a message) if it cannot.
bool recorder_start(const std::string& path);
bool recorder_active();
// One shown frame: the 320 x 200 colour indices and the DAC (256 triples of
// 6-bit intensities), shown from clock time `ns` on.
void recorder_frame(const uint8_t* frame, const uint8_t* palette, uint64_t ns);
// Ends the recording at clock time `ns` and completes the file; false
// (with a message) when that failed or nothing was shown.
bool recorder_stop(uint64_t ns);
