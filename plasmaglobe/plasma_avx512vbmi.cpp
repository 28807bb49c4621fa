// SPDX-License-Identifier: MIT
// plasma_avx512vbmi.cpp - the plasma with AVX-512's byte permutes: the wave
// table held in four registers, 64 look-ups of it in two permutes (the
// index's top bit choosing the half), so that the terms of 64 columns are
// a handful of instructions; the rows filled 64 texels a store.
#if defined(__x86_64__)
#include "plasma_render.h"

#include <globe/plasma.h>

#include <immintrin.h>

#include <array>

#define GLOBE_AVX512VBMI [[gnu::target("avx512f,avx512bw,avx512vbmi")]]

namespace {
struct Wave {
    __m512i quarter[4];
};

GLOBE_AVX512VBMI [[gnu::always_inline]] inline __m512i look_up(const Wave& wave, __m512i index)
{
    const __m512i low = _mm512_permutex2var_epi8(wave.quarter[0], index, wave.quarter[1]);
    const __m512i high = _mm512_permutex2var_epi8(wave.quarter[2], index, wave.quarter[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), low, high);
}

// 0, 1, ... 63, times `step`, plus `from`, in bytes.
GLOBE_AVX512VBMI [[gnu::always_inline]] inline __m512i counting(uint8_t from, int step)
{
    static constexpr auto up = [] {
        std::array<uint8_t, 64> bytes{};
        for (int i = 0; i < 64; ++i) bytes[i] = static_cast<uint8_t>(i);
        return bytes;
    }();
    const __m512i one = _mm512_loadu_si512(up.data());
    __m512i count = _mm512_set1_epi8(static_cast<char>(from));
    for (int i = 0; i < step; ++i) count = _mm512_add_epi8(count, one);
    return count;
}
}

GLOBE_AVX512VBMI void plasma_render_avx512vbmi(uint8_t* t)
{
    Wave wave;
    for (int i = 0; i < 4; ++i) wave.quarter[i] = _mm512_loadu_si512(wave_table + 64 * i);
    // Every fourth entry from phase2 on comes round again after 64 columns.
    const __m512i fourths = look_up(wave, counting(phase2, 4));
    __m512i columns[4];
    for (int i = 0; i < 4; ++i)
        columns[i] = _mm512_sub_epi8(_mm512_add_epi8(look_up(wave, counting(static_cast<uint8_t>(phase1 + 64 * i), 1)),
                                                     fourths),
                                     wave.quarter[i]);
    alignas(64) uint8_t rows[64];
    _mm512_store_si512(rows, _mm512_sub_epi8(_mm512_add_epi8(look_up(wave, counting(phase3, 3)),
                                                             look_up(wave, counting(phase4, 2))),
                                             wave.quarter[0]));
    for (int y = 0; y < 60; ++y, t += 255) {
        const __m512i row = _mm512_set1_epi8(static_cast<char>(rows[y]));
        for (int i = 0; i < 3; ++i) _mm512_storeu_si512(t + 64 * i, _mm512_add_epi8(columns[i], row));
        // Each row but the last 256 wide, the next row writing its first
        // texel over the one too many.
        _mm512_mask_storeu_epi8(t + 192, y < 59 ? ~0ull : ~0ull >> 1, _mm512_add_epi8(columns[3], row));
    }
}
#endif
