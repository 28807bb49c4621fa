// SPDX-License-Identifier: MIT
// sphere_avx512vbmi.cpp - the sphere draw with AVX-512's byte permutes: 64
// pixels of a row at a time, each picked by one instruction from the 128
// texels from the row's leftmost one on (the plasma's rows need no more),
// or by two from 256. A row whose texels span more, or reach the end of
// the texture's block, goes 64 pixels at a time, each 64 through as many
// windows of 128 as its texels span.
#if defined(__x86_64__)
#include "sphere_draw.h"

#include <globe/pc.h>

#include <immintrin.h>

#define GLOBE_AVX512VBMI [[gnu::target("avx512f,avx512bw,avx512vbmi,bmi2")]]

namespace {
// The low `n` lanes of 64 (all of them from 64 on; none below 1).
GLOBE_AVX512VBMI inline __mmask64 first_lanes(int n)
{
    return _bzhi_u64(~0ull, static_cast<unsigned>(std::clamp(n, 0, 64)));
}

// 128 texels as two registers, looked up by the low 7 bits of an index.
struct Window {
    __m512i low, high;
};

GLOBE_AVX512VBMI inline __m512i look_up(const Window& w, __m512i index)
{
    return _mm512_permutex2var_epi8(w.low, index, w.high);
}

GLOBE_AVX512VBMI inline Window window(const uint8_t* at)
{
    return {_mm512_loadu_si512(at), _mm512_loadu_si512(at + 64)};
}

// The 128 texels from `at` on, of which `inside` are in the texture's
// block; masked loads leave the rest untouched, reading them as 0.
GLOBE_AVX512VBMI inline Window window_inside(const uint8_t* at, int inside)
{
    return {_mm512_maskz_loadu_epi8(first_lanes(inside), at), _mm512_maskz_loadu_epi8(first_lanes(inside - 64), at + 64)};
}

// A row of `count` pixels, 64 at a time (the last ones masked), each the
// texel at its index in the 128 from `at` on.
GLOBE_AVX512VBMI [[gnu::always_inline]] inline void draw_row_in_128(uint8_t* out, const uint8_t* index, int count,
                                                                    const uint8_t* at)
{
    const Window near = window(at);
    int j = 0;
    for (; count - j > 64; j += 64) _mm512_storeu_si512(out + j, look_up(near, _mm512_loadu_si512(index + j)));
    _mm512_mask_storeu_epi8(out + j, first_lanes(count - j), look_up(near, _mm512_loadu_si512(index + j)));
}

// The same in the 256 from `at` on, the index's top bit choosing between
// the near 128 and the far.
GLOBE_AVX512VBMI [[gnu::always_inline]] inline __m512i look_up_256(const Window& near, const Window& far, __m512i index)
{
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), look_up(near, index), look_up(far, index));
}

GLOBE_AVX512VBMI [[gnu::always_inline]] inline void draw_row_in_256(uint8_t* out, const uint8_t* index, int count,
                                                                    const uint8_t* at)
{
    const Window near = window(at), far = window(at + 128);
    int j = 0;
    for (; count - j > 64; j += 64) _mm512_storeu_si512(out + j, look_up_256(near, far, _mm512_loadu_si512(index + j)));
    _mm512_mask_storeu_epi8(out + j, first_lanes(count - j), look_up_256(near, far, _mm512_loadu_si512(index + j)));
}

// Pixels 0 ... count - 1 (at most 64) of a row whose texel distances are
// `across`: each one's texel lies at most `span` past the first one's, in
// the window that many times 128 on.
GLOBE_AVX512VBMI void draw_64(uint8_t* out, const int16_t* across, int count, uint16_t base, const uint8_t* texture)
{
    const int lowest = across[0], span = across[count - 1] - lowest;
    const int first = static_cast<uint16_t>(base + lowest);
    if (first + span > 0xFFFF) {   // past the block's end the texels go on at its start
        sphere_texels(out, across, count, base, texture);
        return;
    }
    // Each pixel's distance from the first texel, in 16 bits, and its low
    // bytes side by side: the window's index and, above 127, the window.
    const __m512i from_lowest = _mm512_set1_epi16(static_cast<int16_t>(lowest));
    const __m512i a = _mm512_sub_epi16(_mm512_loadu_si512(across), from_lowest);
    const __m512i b = _mm512_sub_epi16(_mm512_loadu_si512(across + 32), from_lowest);
    const __m512i low_bytes = _mm512_set_epi8(
        126, 124, 122, 120, 118, 116, 114, 112, 110, 108, 106, 104, 102, 100, 98, 96, 94, 92, 90, 88, 86, 84, 82, 80,
        78, 76, 74, 72, 70, 68, 66, 64, 62, 60, 58, 56, 54, 52, 50, 48, 46, 44, 42, 40, 38, 36, 34, 32, 30, 28, 26, 24,
        22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);
    const __m512i index = _mm512_permutex2var_epi8(a, low_bytes, b);
    const __m512i which = _mm512_permutex2var_epi8(_mm512_srli_epi16(a, 7), low_bytes, _mm512_srli_epi16(b, 7));
    __m512i pixels = look_up(window_inside(texture + first, 0x10000 - first), index);
    for (int w = 1; w <= span >> 7; ++w) {
        const int at = first + 128 * w;
        const __mmask64 in_w = _mm512_cmpeq_epi8_mask(which, _mm512_set1_epi8(static_cast<char>(w)));
        pixels = _mm512_mask_mov_epi8(pixels, in_w, look_up(window_inside(texture + at, 0x10000 - at), index));
    }
    _mm512_mask_storeu_epi8(out, first_lanes(count), pixels);
}

// Any row, 64 pixels at a time, each 64 through its own windows.
GLOBE_AVX512VBMI [[gnu::noinline]] void draw_wide_row(uint8_t* out, const int16_t* across, int count, uint16_t base,
                                                      const uint8_t* texture)
{
    for (int j = 0; j < count; j += 64) draw_64(out + j, across + j, std::min(64, count - j), base, texture);
}
}

// A row's texels span twice its leftmost pixel's distance (the whole
// row's, that is: the last row may be cut shorter), and each pixel's
// distance from the leftmost one is its index in the windows from there.
GLOBE_AVX512VBMI void sphere_draw_avx512vbmi(const SphereMap& map, const uint8_t* texture, int16_t phase)
{
    uint8_t* const screen = pc_vram();
    const uint16_t* const row_start = map.row_start.data();
    const int16_t* const across = map.across.data();
    const uint8_t* const across_low = map.across_low.data();
    for (const SphereSpan& row : map.spans) {
        const uint16_t base = static_cast<uint16_t>(row_start[row.row] + phase);
        const int first = static_cast<uint16_t>(base + row.lowest), span = -2 * row.lowest;
        if (span < 128 && first <= 0x10000 - 128)
            draw_row_in_128(screen + row.start, across_low + row.at, row.count, texture + first);
        else if (span < 256 && first <= 0x10000 - 256)
            draw_row_in_256(screen + row.start, across_low + row.at, row.count, texture + first);
        else
            draw_wide_row(screen + row.start, across + row.at, row.count, base, texture);
    }
}
#endif
