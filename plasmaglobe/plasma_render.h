// SPDX-License-Identifier: MIT
// plasma_render.h - the plasma's frame, one file of loops for each vector
// set of the processor, and what they share. A texel is its column's term
// plus its row's, which in byte arithmetic is the same sum as its six
// look-ups; render_plasma picks the loops from pc.h's table of vector
// paths, and each writes the same texels.
#pragma once

#include <globe/pc.h>

#include <cstdint>

// Column x's three look-ups, and row y's. columns[255], past the last
// column, is one more of the same, there so that a row can be filled 256 at
// a time; rows has room for 64.
struct PlasmaTerms {
    uint8_t columns[256];
    uint8_t rows[64];
};

void plasma_sum_terms(PlasmaTerms* terms);
// The texels from the terms, into the 15 300 bytes from `texture` on.
void plasma_fill_plain(uint8_t* texture, const PlasmaTerms& terms);
// The frame by the plain loops, and by each vector path's (plasma_NAME.cpp)
// for the paths of pc.h's rows, which compile to nothing for a target
// without them.
void plasma_render_plain(uint8_t* texture);
#define PLASMA_RENDER_DECLARED(name, target, has) void plasma_render_##name(uint8_t* texture);
GLOBE_VECTOR_PATHS(PLASMA_RENDER_DECLARED)
#undef PLASMA_RENDER_DECLARED
