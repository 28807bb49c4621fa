// SPDX-License-Identifier: MIT
// plasma_render.h - the plasma's frame, one file of loops for each vector
// set of the processor, and what they share. A texel is its column's term
// plus its row's, which in byte arithmetic is the same sum as its six
// look-ups; render_plasma picks the loops, and each writes the same texels.
#pragma once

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
#if defined(__x86_64__)
void plasma_render_avx2(uint8_t* texture);
void plasma_render_avx512vbmi(uint8_t* texture);
#endif
#if defined(__aarch64__)
void plasma_render_neon(uint8_t* texture);
#endif
#ifdef __wasm_simd128__
void plasma_render_wasm128(uint8_t* texture);
#endif
