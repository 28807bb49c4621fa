// SPDX-License-Identifier: MIT
// straight.cpp - the plasma globe's frame as written down (straight.h).
#include "straight.h"

#include <globe/pc.h>
#include <globe/plasma.h>

// The phases, the table and the texture pointer are local copies: stored
// through the global texture pointer, every byte written might change them,
// and the compiler would load them again for every texel, which is no cost
// of the method.
void plasma_six_lookups()
{
    const uint8_t p1 = phase1, p2 = phase2, p3 = phase3, p4 = phase4;
    const uint8_t* const wave = wave_table;
    uint8_t* t = texture;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 255; ++x)
            *t++ = uint8_t(wave[uint8_t(p1 + x)] + wave[uint8_t(p2 + 4 * x)] + wave[uint8_t(p3 + 3 * y)] +
                           wave[uint8_t(p4 + 2 * y)] - wave[y] - wave[x]);
}

void sphere_draw_straight(const SphereMap& m, const uint8_t* tex, int16_t phase)
{
    uint8_t* screen = pc_vram();
    for (int i = 0; i < m.rows && i < 200; ++i) {
        uint16_t base = uint16_t(m.row_start[i] + phase);
        for (int k = 0; k < m.half_width[i]; ++k) {
            uint16_t v = uint16_t(m.offset[i][k]);
            int right = 320 * i + 160 + k, left = 320 * i + 160 - k;
            if (right < 64000) screen[right] = tex[uint16_t(base + v)];
            screen[left] = tex[uint16_t(base - v)];
        }
    }
}
