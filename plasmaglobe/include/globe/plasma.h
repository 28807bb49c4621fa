// SPDX-License-Identifier: MIT
// plasma.h - the plasma globe's texture: a 255 x 60 plasma recomputed every
// frame from a table of cosine bytes and four drifting 8-bit phases, and
// the symmetric blue palette it is shown in.
//
// Set-up: point `texture` at the program's 64 KiB texture block, then
// init_jitter(); build_wave(); and after mode 13h set_blue_palette().
// Each frame: render_plasma(); advance_plasma().
#pragma once

#include <cstdint>

extern uint8_t* texture;                      // 255 x 60 texels, 15 300 bytes
extern uint8_t wave_table[256];
extern uint8_t jitter_a[256], jitter_b[256];  // 0-1 and 0-2
extern uint8_t phase1, phase2, phase3, phase4;
extern uint8_t jitter_pos_a, jitter_pos_b;

void build_wave();
// Fills the jitter tables from plasma_rand seeded with the low 16 bits of
// the time.
void init_jitter();
// The texture for the current phases, with the loops of the processor's
// vector set (pc_vector), each writing the same texels.
void render_plasma();
void advance_plasma();
void set_blue_palette();

// The jitter's random numbers, 0 ... 2^31 - 1: the sequence the GNU C
// library's srand and rand give, here on every platform, so that one time
// gives one animation wherever the program runs.
void plasma_srand(unsigned seed);
int plasma_rand();
