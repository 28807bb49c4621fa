// SPDX-License-Identifier: MIT
// sphere_wasm128.cpp - the sphere draw in WebAssembly's 128-bit vectors,
// where the compiler targets them (-msimd128). A row is drawn 16 pixels at a
// time, left to right, the last 16 ending at its end. The texels of 16
// pixels lie at most a few dozen apart (under 256 at every width the mapper
// handles), so each pixel's distance from the first one's is a byte index,
// and one byte swizzle looks up all 16 among each 16 texels they span. Rows
// narrower than 16 pixels, and 16 whose texels reach past the texture
// block's end (the 16-bit indices wrap there), go a pixel at a time.
#ifdef __wasm_simd128__
#include "sphere_draw.h"

#include <globe/pc.h>

#include <wasm_simd128.h>

namespace {
constexpr int lanes = 16;

// 16 in every byte, read from memory once a draw so that it stays in a
// register: a constant the compiler sees is made anew at each use.
v128_t sixteens = wasm_i8x16_splat(lanes);

// The 16 pixels' texels, each at its index into the texels from `at` on,
// the largest index `span`. A swizzle gives 0 for an index past its 16
// bytes, so each 16 texels add only the pixels whose texel they hold.
inline v128_t look_up(const uint8_t* at, v128_t index, unsigned span, v128_t sixteen)
{
    v128_t pixels = wasm_i8x16_swizzle(wasm_v128_load(at), index);
    if (span < lanes) return pixels;
    index = wasm_i8x16_sub(index, sixteen);
    pixels = wasm_v128_or(pixels, wasm_i8x16_swizzle(wasm_v128_load(at + lanes), index));
    for (unsigned t = 2 * lanes; t <= span; t += lanes) {
        index = wasm_i8x16_sub(index, sixteen);
        pixels = wasm_v128_or(pixels, wasm_i8x16_swizzle(wasm_v128_load(at + t), index));
    }
    return pixels;
}

// 16 pixels of a row from its texel distances `across` (and `across_low`,
// modulo 256, from the row's leftmost texel): their texels' place from the
// first one's on, and how far the last lies from it.
struct Stretch {
    v128_t index;
    unsigned span;
};

inline Stretch stretch(const int16_t* across, const uint8_t* across_low)
{
    return {wasm_i8x16_sub(wasm_v128_load(across_low), wasm_v128_load8_splat(across_low)),
            unsigned(across[lanes - 1] - across[0])};
}

// The 16 pixels from `across` on, their texels at those distances from
// `centre`, all inside the block.
inline void draw_16(uint8_t* out, const int16_t* across, const uint8_t* across_low, const uint8_t* centre,
                    v128_t sixteen)
{
    const Stretch s = stretch(across, across_low);
    wasm_v128_store(out, look_up(centre + across[0], s.index, s.span, sixteen));
}

// The same from `base`, where the texels may pass the block's end (or its
// start) and go on at its other end.
inline void draw_16_wrapping(uint8_t* out, const int16_t* across, const uint8_t* across_low, uint16_t base,
                             const uint8_t* texture, v128_t sixteen)
{
    const Stretch s = stretch(across, across_low);
    const unsigned first = static_cast<uint16_t>(base + across[0]);
    if (first + s.span + lanes > 0x10000) return sphere_texels(out, across, lanes, base, texture);
    wasm_v128_store(out, look_up(texture + first, s.index, s.span, sixteen));
}
}

void sphere_draw_wasm128(const SphereMap& map, const uint8_t* texture, int16_t phase)
{
    uint8_t* const screen = pc_vram();
    const v128_t sixteen = sixteens;
    for (const SphereSpan& row : map.spans) {
        const uint16_t base = static_cast<uint16_t>(map.row_start[row.row] + phase);
        const int16_t* across = map.across.data() + row.at;
        const uint8_t* across_low = map.across_low.data() + row.at;
        uint8_t* out = screen + row.start;
        const int count = row.count, last = count - lanes;
        if (count < lanes) {
            sphere_texels(out, across, count, base, texture);
        } else if (base + row.lowest >= 0 && base - row.lowest + lanes <= 0x10000) {
            // The row's texels, and the 15 past them that its loads may
            // read, lie inside the block.
            const uint8_t* centre = texture + base;
            for (int j = 0; j < last; j += lanes) draw_16(out + j, across + j, across_low + j, centre, sixteen);
            draw_16(out + last, across + last, across_low + last, centre, sixteen);
        } else {
            for (int j = 0; j < last; j += lanes)
                draw_16_wrapping(out + j, across + j, across_low + j, base, texture, sixteen);
            draw_16_wrapping(out + last, across + last, across_low + last, base, texture, sixteen);
        }
    }
}
#endif
