// SPDX-License-Identifier: MIT
// scanout.h - the VGA's output: in graphics mode a frame is scanned out as
// every retrace ends (70 times a second of the layer's clock), and handed
// to the host at the first call into the layer after that moment.
//
// Every call that lets time pass goes through scanout_sleep_until; every
// entry point a program polls calls scanout_catch_up first.
#pragma once

#include <cstdint>

// Scans out the frame when a moment has passed since the last one; true if
// it did.
bool scanout_catch_up();
// Sleeps until `ns`, scanning out each frame due meanwhile as it falls due.
void scanout_sleep_until(uint64_t ns);
// The moment the next frame is scanned out.
uint64_t scanout_next_ns();
// Graphics mode begins or ends (the BIOS mode set).
void scanout_graphics_begin();
void scanout_graphics_end();
