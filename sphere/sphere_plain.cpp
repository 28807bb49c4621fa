// SPDX-License-Identifier: MIT
// sphere_plain.cpp - the sphere draw in plain C++, a pixel at a time from
// the offset tables: the loops for a processor without vector sets (or with
// them turned off), and what every other path must draw byte for byte.
#include "sphere_draw.h"

#include <globe/pc.h>

// Each row is one contiguous run of the screen, drawn left to right: the
// left half with the column distances taken from the far end in, then the
// right half outwards. The pointers are local and restrict: the screen's
// bytes alias nothing the loops read, so the tables and the phase stay in
// registers instead of being reloaded after every store.
void sphere_draw_plain(const SphereMap& map, const uint8_t* texture, int16_t phase)
{
    const int rows = sphere_visible_rows(map);
    uint8_t* const screen = pc_vram();
    const uint8_t* __restrict tex = texture;
    for (int i = 0; i < rows; ++i) {
        const int n = map.half_width[i];
        if (n <= 0) continue;
        const uint16_t base = static_cast<uint16_t>(map.row_start[i] + phase);
        const int n_right = sphere_right_half(i, n);
        const uint16_t* __restrict offset = reinterpret_cast<const uint16_t*>(map.offset[i].data());
        // The centre is the left half's first pixel, written after the
        // right half's would have been, as the mapper always drew it.
        uint8_t* __restrict out = screen + sphere_centre(i) - (n - 1);
#pragma GCC unroll 8
        for (int k = n - 1; k >= 0; --k) *out++ = tex[static_cast<uint16_t>(base - offset[k])];
#pragma GCC unroll 8
        for (int k = 1; k < n_right; ++k) *out++ = tex[static_cast<uint16_t>(base + offset[k])];
    }
}
