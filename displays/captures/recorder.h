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

// Begins a recording to `path`, at capture scale `scale` (capture_scale.h;
// 0 for the screen's own 320 x 200); false (with a message) if it cannot.
// `claimed`: the caller made `path` to claim the name (a capture key's),
// so a recording that fails, from its start on, gives the name back (removes it).
bool recorder_start(const std::string& path, int scale = 0, bool claimed = false);
bool recorder_active();
// One shown frame: the 320 x 200 colour indices and the DAC (256 triples of
// 6-bit intensities), shown from clock time `ns` on.
void recorder_frame(const uint8_t* frame, const uint8_t* palette, uint64_t ns);
// Ends the recording at clock time `ns` and completes the file; false
// (with a message) when that failed or nothing was shown. `say`: one line
// says where it went once it is in place. One recorded for a scale is
// then scaled on the captures' thread (capture_writer.h), which may yet
// fail, with its own message.
bool recorder_stop(uint64_t ns, bool say = false);
