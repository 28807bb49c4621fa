// SPDX-License-Identifier: MIT
// sphere.h - maps a texture onto a sphere seen side-on, turning about its
// vertical axis, at the top centre of the screen frame.
//
// Build the tables once for the texture's size, then draw once a frame with
// the phase (0 ... W-1) advanced by one texel per frame:
//   SphereMap map = sphere_build(w, h);
//   sphere_draw(map, texture, phase);   // in mode 13h
// The texture is one 64 KiB block (pc_segment_alloc): every 16-bit texel
// index the mapper forms reads inside it.
#pragma once

#include <cstdint>
#include <vector>

// Texture widths the mapper handles: from 7 on the sphere has a pixel (below
// it no row is wider than 0), and above 1143 its radius passes 181, where
// the 16-bit row widths overflow.
constexpr int sphere_min_visible_width = 7;
constexpr int sphere_max_width = 1143;

// Whether the mapper shows a texture of `width` x `height`: 1 to
// sphere_max_width wide (narrower than sphere_min_visible_width it draws
// nothing), and at least 1 high.
inline bool sphere_can_show(int width, int height) { return width >= 1 && width <= sphere_max_width && height >= 1; }

struct SphereMap {
    int16_t rows = 0;                        // screen rows of the sphere
    int16_t radius = 0;
    std::vector<int16_t> half_width;         // row i is 2*half_width-1 wide
    std::vector<std::vector<int16_t>> offset;  // texel distance per column
    std::vector<uint16_t> row_start;         // first texel of the sampled row
};

SphereMap sphere_build(int16_t w, int16_t h);

// Draws rows 0 ... min(rows, 200) - 1 straight into the screen frame in
// display memory; nothing else on the screen is touched.
void sphere_draw(const SphereMap& map, const uint8_t* texture, int16_t phase);
