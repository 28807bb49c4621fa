// sphere_avx2.cpp - the sphere draw with AVX2's in-lane byte shuffles: 32
// pixels of a row at a time, as two runs of 16, each run's pixels picked
// from the 16 texels that follow its first one's, and from the next 16 for
// as many as the run's texels span.
#if defined(__x86_64__)
#include "sphere_draw.h"

#include <globe/pc.h>

#include <immintrin.h>

#define GLOBE_AVX2 __attribute__((target("avx2")))

namespace {
// One run of 16 pixels: its first texel, and the last 16-texel table from
// there that it reads.
struct Run {
    int first;
    int tables;
};

// Pixels 0 ... 31 of a stretch of a row whose texel distances are
// `across` (and `across_low` from the row's leftmost texel); false, and
// nothing drawn, when a run's texels span 256 or more or reach past the
// texture's block.
GLOBE_AVX2 inline bool draw_32(uint8_t* out, const int16_t* across, const uint8_t* across_low, uint16_t base,
                               const uint8_t* texture)
{
    Run runs[2];
    for (int r = 0; r < 2; ++r) {
        const int16_t* run = across + 16 * r;
        const int span = run[15] - run[0];
        runs[r] = {static_cast<uint16_t>(base + run[0]), span >> 4};
        if (span > 255 || runs[r].first + 16 * runs[r].tables + 15 > 0xFFFF) return false;
    }
    // Each pixel's distance from its run's first texel, a run to a lane:
    // the bytes less the lane's first one.
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(across_low));
    const __m256i from_first = _mm256_sub_epi8(bytes, _mm256_shuffle_epi8(bytes, _mm256_setzero_si256()));
    // Table t answers the distances 16 t ... 16 t + 15; the saturating add
    // sets the top bit, which makes the shuffle give 0, for every other.
    __m256i pixels = _mm256_setzero_si256();
    const int tables = std::max(runs[0].tables, runs[1].tables);
    for (int t = 0; t <= tables; ++t) {
        const uint8_t* low = texture + runs[0].first + 16 * std::min(t, runs[0].tables);
        const uint8_t* high = texture + runs[1].first + 16 * std::min(t, runs[1].tables);
        const __m256i table = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(high),
                                                  reinterpret_cast<const __m128i*>(low));
        const __m256i index = _mm256_adds_epu8(_mm256_sub_epi8(from_first, _mm256_set1_epi8(static_cast<char>(16 * t))),
                                               _mm256_set1_epi8(0x70));
        pixels = _mm256_or_si256(pixels, _mm256_shuffle_epi8(table, index));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), pixels);
    return true;
}

// Pixels 0 ... 31 of a stretch, by the shuffles or else one at a time.
GLOBE_AVX2 inline void draw_32_or_plain(uint8_t* out, const int16_t* across, const uint8_t* across_low, uint16_t base,
                                        const uint8_t* texture)
{
    if (!draw_32(out, across, across_low, base, texture)) sphere_texels(out, across, 32, base, texture);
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
        for (; j + 32 <= row.count; j += 32) draw_32_or_plain(out + j, across + j, across_low + j, base, texture);
        if (j < row.count) {
            j = row.count - 32;
            draw_32_or_plain(out + j, across + j, across_low + j, base, texture);
        }
    }
}
#endif
