// SPDX-License-Identifier: MIT
// sphere_wasm128.cpp - the sphere draw in WebAssembly's 128-bit vectors,
// where the compiler targets them (-msimd128). The rows are drawn as the
// map's slices, 16 pixels each (sphere.h), group by group: the texels of a
// slice lie within a few 16 from its first one's, and one byte swizzle
// looks up all 16 pixels among each 16 texels. Each group takes as many
// swizzles as its window holds 16s, so that its loop makes no choice but
// for a slice whose texels would pass the end of the texture's block (the
// 16-bit indices wrap there), which goes a pixel at a time, as do the rows
// narrower than a slice.
#ifdef __wasm_simd128__
#include "sphere_draw.h"

#include <globe/pc.h>

#include <wasm_simd128.h>

#include <utility>

namespace {
constexpr int lanes = sphere_slice_pixels;
static_assert(lanes == 16, "a slice is one register of pixels");

// 16 in every byte, read from memory once a group so that it stays in a
// register: a constant the compiler sees (this too, unless volatile) is
// made anew at each use, and each swizzle's index from the first a
// constant of its own.
volatile v128_t sixteens = wasm_i8x16_splat(lanes);

// The 16 pixels' texels, each at its index among the 16 * tables texels
// from `at` on. A swizzle gives 0 for an index past its 16 bytes, so each
// 16 texels add only the pixels whose texel they hold.
[[gnu::always_inline]] inline v128_t look_up(const uint8_t* at, v128_t index, unsigned tables, v128_t sixteen)
{
    v128_t pixels = wasm_i8x16_swizzle(wasm_v128_load(at), index);
    for (unsigned t = 1; t < tables; ++t) {
        index = wasm_i8x16_sub(index, sixteen);
        pixels = wasm_v128_or(pixels, wasm_i8x16_swizzle(wasm_v128_load(at + lanes * t), index));
    }
    return pixels;
}

// The slices from `slice` to `end`, whose texels lie within `window` (a
// multiple of 16); or, for a window of 0, within as many 16 as each
// slice's last texel needs.
template <unsigned window>
void draw_slices(uint8_t* screen, const SpherePiece* slice, const SpherePiece* end,
                 const SphereLanes<lanes>* distances, const uint8_t* texture, int16_t phase)
{
    const v128_t sixteen = sixteens;
    for (; slice != end; ++slice, ++distances) {
        const unsigned first = static_cast<uint16_t>(slice->texel + phase);
        const unsigned tables = window ? window / lanes : distances->distance[lanes - 1] / lanes + 1u;
        uint8_t* out = screen + slice->start;
        if (first + lanes * tables > 0x10000) [[unlikely]] {   // past the block's end the texels go on at its start
            sphere_wrapped_texels(out, distances->distance, lanes, first, texture);
            continue;
        }
        wasm_v128_store(out, look_up(texture + first, wasm_v128_load(distances->distance), tables, sixteen));
    }
}

// Group g of the map's slices.
template <int g>
void draw_group(const SphereMap& map, uint8_t* screen, const uint8_t* texture, int16_t phase)
{
    constexpr int window = sphere_slice_windows[g];
    const int begin = g ? map.slice_ends[g - 1] : 0, end = map.slice_ends[g];
    draw_slices<window <= 4 * lanes ? window : 0>(screen, map.slices.data() + begin, map.slices.data() + end,
                                                   map.slice_lanes.data() + begin, texture, phase);
}
}

void sphere_draw_wasm128(const SphereMap& map, const uint8_t* texture, int16_t phase)
{
    uint8_t* const screen = pc_vram();
    [&]<size_t... g>(std::index_sequence<g...>) {
        (draw_group<g>(map, screen, texture, phase), ...);
    }(std::make_index_sequence<std::size(sphere_slice_windows)>());
    for (const SphereRun& run : map.slice_runs)
        sphere_texels(screen + run.start, map.across.data() + run.at, run.pixels,
                      static_cast<uint16_t>(run.base + phase), texture);
}
#endif
