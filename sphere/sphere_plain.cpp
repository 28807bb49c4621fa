// SPDX-License-Identifier: MIT
// sphere_plain.cpp - the sphere draw in plain C++, a pixel at a time: the
// loops for a processor without vector sets (or with them turned off), and
// what every other path must draw byte for byte. A map from sphere_build
// is drawn a piece at a time (sphere.h), each pixel's texel one byte's
// distance from its piece's first; a map of the tables alone from the
// offset tables.
#include "sphere_draw.h"

#include <globe/pc.h>

namespace {
// Each row is one contiguous run of the screen, drawn left to right: the
// left half with the column distances taken from the far end in, then the
// right half outwards. The pointers are local and restrict: the screen's
// bytes alias nothing the loops read, so the tables and the phase stay in
// registers instead of being reloaded after every store.
void draw_from_offsets(const SphereMap& map, const uint8_t* texture, int16_t phase)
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

// A piece's texels lie within 128 of its first one's: from a piece far
// enough from the block's end they are read without wrapping the index.
void draw_pieces(const SphereMap& map, const uint8_t* texture, int16_t phase)
{
    uint8_t* const screen = pc_vram();
    const SphereLanes<sphere_piece_pixels>* lanes = map.piece_lanes.data();
    for (const SpherePiece& piece : map.pieces) {
        const int first = static_cast<uint16_t>(piece.texel + phase), n = piece.pixels;
        const uint8_t* __restrict distance = lanes++->distance;
        uint8_t* __restrict out = screen + piece.start;
        if (first <= 0x10000 - sphere_piece_texels) {
            const uint8_t* __restrict from = texture + first;
#pragma GCC unroll 8
            for (int k = 0; k < n; ++k) out[k] = from[distance[k]];
        } else {
            sphere_wrapped_texels(out, distance, n, first, texture);
        }
    }
}
}

void sphere_draw_plain(const SphereMap& map, const uint8_t* texture, int16_t phase)
{
    if (map.pieces.empty()) draw_from_offsets(map, texture, phase);
    else draw_pieces(map, texture, phase);
}
