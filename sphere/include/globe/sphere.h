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

// One drawn row as the vector draws read it: its pixels lie from `start`
// in the screen frame, `count` of them, and their entries in
// SphereMap::across and across_low from `at`.
struct SphereSpan {
    int16_t row;      // the screen row, and the row of the tables
    int16_t count;    // 2*half_width-1, or fewer where the frame ends
    int32_t start;
    int32_t at;
    int16_t lowest;   // the leftmost pixel's texel distance, -offset[row][half_width-1]
};

// A piece of a drawn row as the widest vector draw takes it: up to
// sphere_piece_pixels of the row's pixels, left to right, whose texels lie
// within sphere_piece_texels of the first one's, so that one instruction
// picks them all from one window of texels.
constexpr int sphere_piece_pixels = 64, sphere_piece_texels = 128;
struct SpherePiece {
    int32_t start;    // its first pixel in the screen frame
    uint16_t texel;   // that pixel's texel at phase 0: its row's row_start plus its distance, modulo 65 536
    int16_t pixels;   // 1 ... sphere_piece_pixels
};
// Each pixel's texel distance from its piece's first one's, and 0 past the
// piece's pixels, in one block of display memory's alignment.
struct alignas(64) SpherePieceLanes {
    uint8_t distance[sphere_piece_pixels];
};

struct SphereMap {
    int16_t rows = 0;                        // screen rows of the sphere
    int16_t radius = 0;
    std::vector<int16_t> half_width;         // row i is 2*half_width-1 wide
    std::vector<std::vector<int16_t>> offset;  // texel distance per column
    std::vector<uint16_t> row_start;         // first texel of the sampled row

    // Derived from the tables above by sphere_build, for the draws that
    // read a row's stretch of texels at once (a map filled in by hand
    // leaves them empty and is drawn by the plain loops). `spans`: the rows
    // that are drawn (0 wide and below the 200 visible ones are not), top
    // to bottom. `across`: each such row's drawn pixels left to right, as
    // texel distances from its centre texel (-offset[i][n-1] ... 0 ...
    // offset[i][n-1], growing all the way), then sphere_across_spare
    // entries for reads past a row's end. `across_low`: the same pixels'
    // distances from their row's leftmost texel, modulo 256, at the same
    // places. `pieces`: the same rows cut into pieces, each the longest
    // that starts where the one before it ended, row after row, and
    // `piece_lanes` their pixels' distances, at the same places.
    std::vector<SphereSpan> spans;
    std::vector<int16_t> across;
    std::vector<uint8_t> across_low;
    std::vector<SpherePiece> pieces;
    std::vector<SpherePieceLanes> piece_lanes;
};
constexpr int sphere_across_spare = 64;

SphereMap sphere_build(int16_t w, int16_t h);

// Draws rows 0 ... min(rows, 200) - 1 straight into the screen frame in
// display memory; nothing else on the screen is touched. The loops are
// those of the processor's vector set (pc_vector), each drawing the same
// bytes.
void sphere_draw(const SphereMap& map, const uint8_t* texture, int16_t phase);
