// SPDX-License-Identifier: MIT
// straight.h - the plasma globe's frame as written down, the baseline the
// benchmarks measure the loops against: the plasma's six look-ups a texel,
// and the draw a pixel at a time through the tables, each pixel to the
// right of a row's centre and the one to its left in turn.
#pragma once

#include <globe/sphere.h>

#include <cstdint>

// The plasma into `texture` for the current phases.
void plasma_six_lookups();
void sphere_draw_straight(const SphereMap& map, const uint8_t* texture, int16_t phase);
