// SPDX-License-Identifier: MIT
// sphere_avx512vbmi.cpp - the sphere draw with AVX-512's byte permutes, a
// piece of a row at a time (sphere.h): up to 64 pixels whose texels lie
// within 128 of the first one's, picked by one instruction from the two
// registers of texels from there. The pieces of every row follow one
// another in one table, so that the draw is one loop of a few instructions
// a piece. A piece whose window would pass the end of the texture's block
// is loaded only inside it, or, where its texels go on at the block's
// start, read a pixel at a time.
#if defined(__x86_64__)
#include "sphere_draw.h"

#include <globe/pc.h>

#include <immintrin.h>

#define GLOBE_AVX512VBMI [[gnu::target("avx512f,avx512bw,avx512vbmi,bmi2")]]

namespace {
static_assert(sphere_piece_pixels == 64 && sphere_piece_texels == 128,
              "a piece is one register of pixels, looked up in two of texels");

// The low `n` lanes of 64 (all of them from 64 on; none below 1).
GLOBE_AVX512VBMI inline __mmask64 first_lanes(int n)
{
    return _bzhi_u64(~0ull, static_cast<unsigned>(std::clamp(n, 0, 64)));
}

// The texel at each index (its low 7 bits) among the 128 of `low` and `high`.
GLOBE_AVX512VBMI inline __m512i look_up(__m512i low, __m512i high, __m512i index)
{
    return _mm512_permutex2var_epi8(low, index, high);
}

// A piece whose texels from `first` on reach within 128 of the block's
// end: the 128 loaded only as far as the block goes (masked loads read
// nothing past it), or, where the texels go on at its start, one at a time.
GLOBE_AVX512VBMI [[gnu::noinline]] void draw_piece_at_end(uint8_t* out, const SpherePieceLanes& lanes, int pixels,
                                                          int first, const uint8_t* texture)
{
    if (first + lanes.distance[pixels - 1] > 0xFFFF) {
        for (int k = 0; k < pixels; ++k) out[k] = texture[static_cast<uint16_t>(first + lanes.distance[k])];
        return;
    }
    const int inside = 0x10000 - first;
    const __m512i low = _mm512_maskz_loadu_epi8(first_lanes(inside), texture + first);
    const __m512i high = _mm512_maskz_loadu_epi8(first_lanes(inside - 64), texture + first + 64);
    _mm512_mask_storeu_epi8(out, first_lanes(pixels), look_up(low, high, _mm512_load_si512(lanes.distance)));
}
}

GLOBE_AVX512VBMI void sphere_draw_avx512vbmi(const SphereMap& map, const uint8_t* texture, int16_t phase)
{
    uint8_t* const screen = pc_vram();
    const SpherePieceLanes* lanes = map.piece_lanes.data();
    for (const SpherePiece& piece : map.pieces) {
        const int first = static_cast<uint16_t>(piece.texel + phase);
        if (first > 0x10000 - 128) [[unlikely]] {
            draw_piece_at_end(screen + piece.start, *lanes++, piece.pixels, first, texture);
            continue;
        }
        const __m512i pixels = look_up(_mm512_loadu_si512(texture + first), _mm512_loadu_si512(texture + first + 64),
                                       _mm512_load_si512(lanes++->distance));
        _mm512_mask_storeu_epi8(screen + piece.start, _bzhi_u64(~0ull, static_cast<unsigned>(piece.pixels)), pixels);
    }
}
#endif
