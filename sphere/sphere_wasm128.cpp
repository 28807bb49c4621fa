// SPDX-License-Identifier: MIT
// sphere_wasm128.cpp - see sphere_wasm128.h. Each screen row reads one
// stretch of the texture, rising from the row's left end to its right:
// 2 * (its widest column distance) + 1 texels from base minus that distance.
// With the stretch under 256 texels, every pixel's texel is a byte index into
// it, and 16 pixels at once are looked up with one byte swizzle for every 16
// texels they span; rows of fewer than 16 pixels a side go one at a time.
#include "sphere_wasm128.h"

#ifdef __wasm_simd128__
#include <globe/pc.h>

#include <wasm_simd128.h>

#include <algorithm>
#include <cstring>

namespace {
constexpr int lanes = 16;
constexpr int widest_stretch = 256;

// The texels at 16 rising indices `at` into `stretch`, `first` the smallest
// of them and `last` the largest.
inline v128_t look_up(const uint8_t* stretch, v128_t at, int first, int last)
{
    // A swizzle gives 0 for an index past its 16 bytes, so each adds only
    // the lanes whose texel it holds.
    const uint8_t* from = stretch + first;
    v128_t index = wasm_i8x16_sub(at, wasm_i8x16_splat(int8_t(first)));
    v128_t got = wasm_i8x16_swizzle(wasm_v128_load(from), index);
    for (int done = lanes; done <= last - first; done += lanes) {
        index = wasm_i8x16_sub(index, wasm_i8x16_splat(lanes));
        got = wasm_v128_or(got, wasm_i8x16_swizzle(wasm_v128_load(from + done), index));
    }
    return got;
}

// 16 column distances, each below 256, as bytes.
inline v128_t bytes_of(const uint16_t* offset)
{
    return wasm_u8x16_narrow_i16x8(wasm_v128_load(offset), wasm_v128_load(offset + 8));
}
}

bool sphere_draw_wasm128(const SphereMap& map, const uint8_t* texture, int16_t phase)
{
    const int rows = std::min<int>(map.rows, 200);
    for (int i = 0; i < rows; ++i)
        if (map.half_width[i] > 0 && 2 * map.offset[i][map.half_width[i] - 1] + 1 > widest_stretch) return false;
    uint8_t* const screen = pc_vram();
    alignas(16) uint8_t wrapped[widest_stretch + lanes];
    for (int i = 0; i < rows; ++i) {
        const int n = map.half_width[i];
        if (n <= 0) continue;
        const uint16_t* offset = reinterpret_cast<const uint16_t*>(map.offset[i].data());
        const int reach = offset[n - 1];
        const uint16_t base = static_cast<uint16_t>(map.row_start[i] + phase);
        const int start = static_cast<uint16_t>(base - reach), size = 2 * reach + 1;
        // A stretch whose loads would pass the texture block's end is read
        // around it, as the 16-bit indices wrap, into a copy of its own.
        const uint8_t* stretch = texture + start;
        if (start + size + lanes > 65536) {
            const int before_end = std::min(size, 65536 - start);
            std::memcpy(wrapped, texture + start, before_end);
            std::memcpy(wrapped + before_end, texture, size - before_end);
            stretch = wrapped;
        }

        // As in the plain draw: the left half with the centre, then the
        // right half, clipped at the frame's end. A half's last 16 pixels
        // are its final 16, overlapping the ones before with the same bytes.
        const int centre = 320 * i + 160;
        const int n_right = std::min(n, 64000 - centre);
        const v128_t reaches = wasm_i8x16_splat(int8_t(reach));
        uint8_t* const left = screen + centre - (n - 1);
        if (n >= lanes) {
            for (int next = 0; next < n; next += lanes) {
                const int j = std::min(next, n - lanes), k_far = n - 1 - j, k_near = k_far - (lanes - 1);
                const v128_t near_first = bytes_of(offset + k_near);
                const v128_t ks = wasm_i8x16_shuffle(near_first, near_first, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4,
                                                     3, 2, 1, 0);
                wasm_v128_store(left + j, look_up(stretch, wasm_i8x16_sub(reaches, ks), reach - offset[k_far],
                                                  reach - offset[k_near]));
            }
        } else {
            for (int j = 0; j < n; ++j) left[j] = stretch[reach - offset[n - 1 - j]];
        }
        uint8_t* const right = screen + centre;
        if (n_right - 1 >= lanes) {
            for (int next = 1; next < n_right; next += lanes) {
                const int k = std::min(next, n_right - lanes);
                wasm_v128_store(right + k, look_up(stretch, wasm_i8x16_add(reaches, bytes_of(offset + k)),
                                                   reach + offset[k], reach + offset[k + lanes - 1]));
            }
        } else {
            for (int k = 1; k < n_right; ++k) right[k] = stretch[reach + offset[k]];
        }
    }
    return true;
}
#endif
