// SPDX-License-Identifier: MIT
// sphere.h - maps a texture onto a sphere seen side-on, turning about its
// vertical axis, at the top centre of the screen frame.
//
// Build the tables once for the texture's size, then draw once a frame with
// the phase (0 ... W-1) advanced by one texel per frame:
//   SphereMap map = sphere_build(w, h);
//   sphere_draw(map, texture, phase);   // in mode 13h
// The texture is one 64 KiB block (pc_segment_alloc): every 16-bit texel
// index the mapper forms reads inside it. pc_segment_alloc's blocks begin
// on a 64-byte cache line, as the widest vector draw reads them fastest;
// any other block draws the same.
#pragma once

#include <globe/facts.h>   // the texture widths the mapper handles

#include <cstdint>
#include <iterator>
#include <vector>

// Whether the mapper shows a texture of `width` x `height`: 1 to
// sphere_max_width wide (narrower than sphere_min_visible_width it draws
// nothing), and at least 1 high.
inline bool sphere_can_show(int width, int height) { return width >= 1 && width <= sphere_max_width && height >= 1; }

// A piece of a drawn row as the vector draws take it: `pixels` of the
// row's pixels from `start` in the screen frame on, left to right, whose
// texels lie within a window from the first one's, `texel` + phase
// (`texel`: the row's row_start plus the first pixel's distance, modulo
// 65 536). One instruction or a few pick them all from that window.
struct SpherePiece {
    int32_t start;
    uint16_t texel;
    int16_t pixels;
};
// A piece's pixels' texel distances from its first one's (0 past its
// pixels), `lanes` of them, aligned as a register of that many bytes.
template <int lanes>
struct alignas(lanes) SphereLanes {
    uint8_t distance[lanes];
};
// Pixels that no piece takes, drawn one at a time: `pixels` from `start`
// on, their texel distances in SphereMap::across from `at`, from the
// row's `base` (its row_start) + phase.
struct SphereRun {
    int32_t start, at;
    uint16_t base;
    int16_t pixels;
};
// The 64-lane draw's pieces: up to 64 pixels within 128 texels. The
// 32-lane draw's: 32 pixels, within 32, 64 or 128 texels.
// A drawn row whole, for the draws that read its stretch of texels at once
// (NEON's): its screen row, its pixels (`count` from `start`), their texel
// distances in SphereMap::across and across_low from `at`, and its leftmost
// pixel's distance, -offset[row][half_width-1].
struct SphereSpan {
    int16_t row;
    int16_t count;
    int32_t start;
    int32_t at;
    int16_t lowest;
};
// What SphereMap::across and across_low hold past their last row, so that
// a draw may read a whole vector there.
constexpr int sphere_across_spare = 64;

constexpr int sphere_piece_pixels = 64, sphere_piece_texels = 128;
constexpr int sphere_chunk_pixels = 32;
// The 16-lane draw's slices: 16 pixels whose texels lie within 16, 32, 48
// or 64 texels from the first one's, a group each, or else within 256.
constexpr int sphere_slice_pixels = 16;
constexpr int sphere_slice_windows[] = {16, 32, 48, 64, 256};

struct SphereMap {
    int16_t rows = 0;                        // screen rows of the sphere
    int16_t radius = 0;
    std::vector<int16_t> half_width;         // row i is 2*half_width-1 wide
    std::vector<std::vector<int16_t>> offset;  // texel distance per column
    std::vector<uint16_t> row_start;         // first texel of the sampled row

    // Derived from the tables above by sphere_build, for the draws that
    // read a row's stretch of texels at once (a map filled in by hand
    // leaves them empty and is drawn from the tables). They cover the rows
    // that are drawn (0 wide and below the 200 visible ones are not), each
    // row's pixels left to right, the last visible row's stopping at the
    // frame's end, and a row wider than the screen's stopping where the
    // next row, drawn over it, begins: no two rows share a pixel, and they
    // may be drawn in any order. `across`: those pixels, row after row, as
    // texel distances from their row's centre texel (-offset[i][n-1] ...
    // 0 ... offset[i][n-1], growing all the way).
    std::vector<int16_t> across;
    // The cuts below are each made only in a build for the processor whose
    // path draws from them (64-bit Arm; x86-64; WebAssembly), and empty
    // elsewhere.
    // `spans`: each drawn row whole; `across_low`: the distances of
    // `across` from their row's leftmost pixel's, modulo 256 (both, and
    // `across`, end with sphere_across_spare more).
    std::vector<SphereSpan> spans;
    std::vector<uint8_t> across_low;
    // `pieces`, `piece_lanes`: the rows cut into pieces of up to
    // sphere_piece_pixels within sphere_piece_texels, each the longest
    // that starts where the one before it ended.
    std::vector<SpherePiece> pieces;
    std::vector<SphereLanes<sphere_piece_pixels>> piece_lanes;
    // `chunks`, `chunk_lanes`: the rows of sphere_chunk_pixels or more cut
    // into pieces of just that many from their left, the last one ending
    // at the row's end (and so drawing some pixels again), grouped by how
    // far their texels lie from the first one's: within 32 before
    // chunk_ends[0], within 64 before chunk_ends[1], within 128 before
    // chunk_ends[2]. `chunk_runs`: the rest, the narrower rows and the
    // chunks whose texels lie further apart.
    std::vector<SpherePiece> chunks;
    std::vector<SphereLanes<sphere_chunk_pixels>> chunk_lanes;
    int chunk_ends[3] = {0, 0, 0};
    std::vector<SphereRun> chunk_runs;
    // The 64-lane draw takes the pieces before `piece_rows_chunked`; the
    // rows of the pieces after it, longer than a piece with every chunk's
    // texels within 64, it takes as chunks instead, which come first in
    // their groups: those of group 0 before chunked_ends[0], of group 1
    // from chunk_ends[0] to chunked_ends[1]. The plain loops take all.
    int piece_rows_chunked = 0;
    int chunked_ends[2] = {0, 0};
    // `slices`, `slice_lanes`: the same of sphere_slice_pixels, grouped by
    // sphere_slice_windows, group g before slice_ends[g]. `slice_runs`:
    // the rows narrower than a slice.
    std::vector<SpherePiece> slices;
    std::vector<SphereLanes<sphere_slice_pixels>> slice_lanes;
    int slice_ends[std::size(sphere_slice_windows)] = {};
    std::vector<SphereRun> slice_runs;
};

SphereMap sphere_build(int16_t w, int16_t h);

// Draws rows 0 ... min(rows, 200) - 1 straight into the screen frame in
// display memory; nothing else on the screen is touched. The loops are
// those of the processor's vector set (pc_vector), each drawing the same
// bytes.
void sphere_draw(const SphereMap& map, const uint8_t* texture, int16_t phase);
