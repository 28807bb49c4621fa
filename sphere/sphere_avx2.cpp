// SPDX-License-Identifier: MIT
// sphere_avx2.cpp - the sphere draw with AVX2's byte shuffles: 32 pixels of
// a row at a time, looked up in the 32, 64 or 128 texels from the first
// one's on (16 to a shuffle, the results merged by the index's higher
// bits). Rows narrower than 32 pixels, and 32 whose texels span 128 or
// more or reach the end of the texture's block, go a pixel at a time.
#if defined(__x86_64__)
#include "sphere_draw.h"

#include <globe/pc.h>

#include <immintrin.h>

#define GLOBE_AVX2 [[gnu::target("avx2")]]

namespace {
// The texel at each index (below 16 * tables) among the 16 * tables from
// `at` on: each 16 by a shuffle, in both lanes, and each pair merged by
// the bit that tells them apart, moved to the top of its byte.
template <int tables> GLOBE_AVX2 [[gnu::always_inline]] inline __m256i look_up(const uint8_t* at, __m256i index)
{
    if constexpr (tables == 1) {
        const __m256i table = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
        return _mm256_shuffle_epi8(table, index);
    } else {
        constexpr int half = tables / 2, bit = half == 1 ? 4 : half == 2 ? 5 : 6;
        return _mm256_blendv_epi8(look_up<half>(at, index), look_up<half>(at + 16 * half, index),
                                  _mm256_slli_epi16(index, 7 - bit));
    }
}

// Pixels 0 ... 31 of a stretch of a row whose texel distances are
// `across` (and `across_low`, modulo 256, from the row's leftmost texel).
GLOBE_AVX2 inline void draw_32(uint8_t* out, const int16_t* across, const uint8_t* across_low, uint16_t base,
                               const uint8_t* texture)
{
    const int span = across[31] - across[0];
    const int first = static_cast<uint16_t>(base + across[0]);
    const int tables = span < 32 ? 2 : span < 64 ? 4 : 8;
    if (span >= 128 || first > 0x10000 - 16 * tables) {
        sphere_texels(out, across, 32, base, texture);
        return;
    }
    // Each pixel's distance from the first one's texel.
    const __m256i index = _mm256_sub_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(across_low)),
                                          _mm256_set1_epi8(static_cast<char>(across_low[0])));
    const uint8_t* at = texture + first;
    const __m256i pixels = tables == 2 ? look_up<2>(at, index) : tables == 4 ? look_up<4>(at, index)
                                                                             : look_up<8>(at, index);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), pixels);
}
}

// A row narrower than 32 pixels is drawn one at a time; a wider one 32 at a
// time, the last 32 ending at its end and drawing some pixels again.
GLOBE_AVX2 void sphere_draw_avx2(const SphereMap& map, const uint8_t* texture, int16_t phase)
{
    uint8_t* const screen = pc_vram();
    const uint16_t* const row_start = map.row_start.data();
    for (const SphereSpan& row : map.spans) {
        const uint16_t base = static_cast<uint16_t>(row_start[row.row] + phase);
        const int16_t* across = map.across.data() + row.at;
        const uint8_t* across_low = map.across_low.data() + row.at;
        uint8_t* out = screen + row.start;
        if (row.count < 32) {
            sphere_texels(out, across, row.count, base, texture);
            continue;
        }
        int j = 0;
        for (; j + 32 <= row.count; j += 32) draw_32(out + j, across + j, across_low + j, base, texture);
        if (j < row.count) {
            j = row.count - 32;
            draw_32(out + j, across + j, across_low + j, base, texture);
        }
    }
}
#endif
