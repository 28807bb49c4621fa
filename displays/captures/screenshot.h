// SPDX-License-Identifier: MIT
// screenshot.h - the screen as an indexed-colour PNG (see screenshot.cpp),
// at the size capture scale `scale` gives (capture_scale.h; 0 for the
// screen's own 320 x 200), written whole or not at all.
//
// Coding one takes about 1.5 s, so a capture key's screenshot is
// written on the captures' thread (capture_writer.h): screenshot_start() takes a copy of the
// screen and returns at once, and the frames go on meanwhile. Those
// started are written one after another, in the order asked, and the
// program waits for them as it exits. screenshot_write() writes one before
// it returns, after those started.
#pragma once

#include <cstdint>
#include <string>

// Writes `pixels` through the DAC palette `dac` to `path`; prints its own
// message and returns false when it cannot.
bool screenshot_write(const std::string& path, int scale, const uint8_t* pixels, const uint8_t* dac);
// Writes a copy of the screen to `path`, a name the caller claimed by
// creating it empty, on the writer's thread. One line then says where it
// went, or why it could not be written, in which case the name is given
// back (removed).
void screenshot_start(const std::string& path, int scale, const uint8_t* pixels, const uint8_t* dac);
// Screenshots are written on the captures' thread: capture_writer_wait
// returns once every one started is written or has failed, and a test
// holds them back with capture_writer_hold (capture_writer.h).
