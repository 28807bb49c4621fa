// SPDX-License-Identifier: MIT
// sphere_draw.h - the sphere draw's loops, one file for each vector set of
// the processor, and what they share: where a row lies on the screen and
// its pixels read one at a time. sphere_draw picks the loops from pc.h's
// table of vector paths; each draws exactly the bytes of the plain ones.
#pragma once

#include <globe/pc.h>
#include <globe/sphere.h>
#include <globe/facts.h>

#include <algorithm>
#include <cstdint>

// Where row i lies on the screen, for half-width `n` > 0: its centre pixel,
// the pixels from the centre rightwards that are drawn (1 ... n), and the
// row's pixels from its leftmost one. Rows below the 200 visible ones are
// not drawn, and the last visible row stops at the frame's end, so no write
// leaves the screen frame; a row's left half always ends inside it.
inline int sphere_visible_rows(const SphereMap& map) { return std::min<int>(map.rows, pc_screen_height); }
inline int sphere_centre(int i) { return pc_screen_width * i + pc_screen_width / 2; }
inline int sphere_right_half(int i, int n) { return std::min(n, pc_frame_bytes - sphere_centre(i)); }
struct SphereRowPixels {
    int start, count;
};
inline SphereRowPixels sphere_row_pixels(int i, int n)
{
    return {sphere_centre(i) - (n - 1), (n - 1) + sphere_right_half(i, n)};
}

// `count` pixels of a piece, one at a time: texels `distance` from `first`,
// each index wrapping within the texture's 64 KiB (a piece whose texels go
// on past the block's end at its start).
inline void sphere_wrapped_texels(uint8_t* out, const uint8_t* distance, int count, int first, const uint8_t* texture)
{
    for (int k = 0; k < count; ++k) out[k] = texture[static_cast<uint16_t>(first + distance[k])];
}

// `count` pixels of a row, one at a time: texel distances `across` from
// `base`, each index wrapping within the texture's 64 KiB. The distances
// grow along a row, so when its first and last texels lie inside the block
// all of them do, and are read without the wrap.
inline void sphere_texels(uint8_t* out, const int16_t* across, int count, uint16_t base, const uint8_t* texture)
{
    if (count > 0 && base + across[0] >= 0 && base + across[count - 1] <= 0xFFFF) {
        const uint8_t* __restrict from = texture + base;
        const int16_t* __restrict distance = across;
        uint8_t* __restrict to = out;
#pragma GCC unroll 8
        for (int j = 0; j < count; ++j) to[j] = from[distance[j]];
        return;
    }
    for (int j = 0; j < count; ++j) out[j] = texture[static_cast<uint16_t>(base + across[j])];
}

// The plain loops, and each vector path's (sphere_NAME.cpp) for the paths
// of pc.h's rows, which compile to nothing for a target without them.
void sphere_draw_plain(const SphereMap& map, const uint8_t* texture, int16_t phase);
#define SPHERE_DRAW_DECLARED(name, target, has) \
    void sphere_draw_##name(const SphereMap& map, const uint8_t* texture, int16_t phase);
GLOBE_VECTOR_PATHS(SPHERE_DRAW_DECLARED)
#undef SPHERE_DRAW_DECLARED
