// SPDX-License-Identifier: MIT
// plasma_neon.cpp - the plasma's rows filled with 64-bit Arm's Advanced
// SIMD (NEON): the 256 column terms held in sixteen registers, each row 64
// texels a store, the 59 first 256 wide as the plain loops, the last 255.
#if defined(__aarch64__)
#include "plasma_render.h"

#include <arm_neon.h>

namespace {
uint8x16x4_t plus(const uint8x16x4_t& columns, uint8x16_t row)
{
    return {{vaddq_u8(columns.val[0], row), vaddq_u8(columns.val[1], row), vaddq_u8(columns.val[2], row),
             vaddq_u8(columns.val[3], row)}};
}
}

void plasma_render_neon(uint8_t* t)
{
    PlasmaTerms terms;
    plasma_sum_terms(&terms);
    uint8x16x4_t columns[4];
    for (int i = 0; i < 4; ++i) columns[i] = vld1q_u8_x4(terms.columns + 64 * i);
    for (int y = 0; y < 59; ++y, t += 255) {
        const uint8x16_t row = vdupq_n_u8(terms.rows[y]);
        for (int i = 0; i < 4; ++i) vst1q_u8_x4(t + 64 * i, plus(columns[i], row));
    }
    // The last row: 192 texels, then its last 64 ending at its 255th.
    const uint8x16_t row = vdupq_n_u8(terms.rows[59]);
    for (int i = 0; i < 3; ++i) vst1q_u8_x4(t + 64 * i, plus(columns[i], row));
    vst1q_u8_x4(t + 191, plus(vld1q_u8_x4(terms.columns + 191), row));
}
#endif
