// SPDX-License-Identifier: MIT
// plasma_neon.cpp - the plasma with 64-bit Arm's Advanced SIMD (NEON): the
// wave table held in sixteen registers, 16 look-ups of it in four table
// look-ups of 64 entries (vqtbl4q, then vqtbx4q for each further 64), so
// that the terms of 16 columns or rows are a handful of instructions; the
// rows filled 64 texels a store, the 59 first 256 wide as the plain loops,
// the last 255.
#if defined(__aarch64__)
#include "plasma_render.h"

#include <globe/plasma.h>

#include <arm_neon.h>

namespace {
struct Wave {
    uint8x16x4_t quarter[4];
};

// The wave table's entries at 16 indices: an index past the first 64 gives
// 0 in the first look-up, and each further 64 fills in its own lanes.
uint8x16_t look_up(const Wave& wave, uint8x16_t index)
{
    uint8x16_t entries = vqtbl4q_u8(wave.quarter[0], index);
    for (int q = 1; q < 4; ++q)
        entries = vqtbx4q_u8(entries, wave.quarter[q], vsubq_u8(index, vdupq_n_u8(uint8_t(64 * q))));
    return entries;
}

// from, from + step, ... from + 15 * step, in bytes.
uint8x16_t counting(uint8_t from, uint8_t step)
{
    static const uint8_t up[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    return vmlaq_u8(vdupq_n_u8(from), vld1q_u8(up), vdupq_n_u8(step));
}

// Entries 16 * i ... 16 * i + 15 of the table.
uint8x16_t sixteen(const Wave& wave, int i) { return wave.quarter[i / 4].val[i % 4]; }

uint8x16x4_t plus(const uint8x16x4_t& columns, uint8x16_t row)
{
    return {{vaddq_u8(columns.val[0], row), vaddq_u8(columns.val[1], row), vaddq_u8(columns.val[2], row),
             vaddq_u8(columns.val[3], row)}};
}
}

void plasma_render_neon(uint8_t* t)
{
    Wave wave;
    for (int q = 0; q < 4; ++q) wave.quarter[q] = vld1q_u8_x4(wave_table + 64 * q);
    // Every fourth entry from phase2 on comes round again after 64 columns.
    uint8x16_t fourths[4];
    for (int i = 0; i < 4; ++i) fourths[i] = look_up(wave, counting(static_cast<uint8_t>(phase2 + 64 * i), 4));
    uint8x16x4_t columns[4];
    for (int i = 0; i < 16; ++i)
        columns[i / 4].val[i % 4] = vsubq_u8(
            vaddq_u8(look_up(wave, counting(static_cast<uint8_t>(phase1 + 16 * i), 1)), fourths[i % 4]),
            sixteen(wave, i));
    uint8_t rows[64];
    for (int i = 0; i < 4; ++i)
        vst1q_u8(rows + 16 * i, vsubq_u8(vaddq_u8(look_up(wave, counting(static_cast<uint8_t>(phase3 + 48 * i), 3)),
                                                  look_up(wave, counting(static_cast<uint8_t>(phase4 + 32 * i), 2))),
                                         sixteen(wave, i)));

    for (int y = 0; y < 59; ++y, t += 255) {
        const uint8x16_t row = vdupq_n_u8(rows[y]);
        for (int i = 0; i < 4; ++i) vst1q_u8_x4(t + 64 * i, plus(columns[i], row));
    }
    // The last row: 192 texels, then its last 64 ending at its 255th.
    uint8_t last[256];
    for (int i = 0; i < 4; ++i) vst1q_u8_x4(last + 64 * i, columns[i]);
    const uint8x16_t row = vdupq_n_u8(rows[59]);
    for (int i = 0; i < 3; ++i) vst1q_u8_x4(t + 64 * i, plus(columns[i], row));
    vst1q_u8_x4(t + 191, plus(vld1q_u8_x4(last + 191), row));
}
#endif
