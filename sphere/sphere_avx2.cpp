// SPDX-License-Identifier: MIT
// sphere_avx2.cpp - the sphere draw with AVX2's byte shuffles, 32 pixels
// at a time (sphere.h's chunks), each looked up in the 32, 64 or 128
// texels from its first one's on: 16 to a shuffle, the results merged by
// the index's higher bits. The chunks come grouped by how many texels they
// need, so that each group is one loop without a choice in it; rows
// narrower than 32 pixels, and chunks whose texels span 128 or more, go a
// pixel at a time, and so does a chunk whose texels would pass the end of
// the texture's block.
#if defined(__x86_64__)
#include "sphere_draw.h"

#include <globe/pc.h>

#include <immintrin.h>

#define GLOBE_AVX2 [[gnu::target("avx2")]]

namespace {
static_assert(sphere_chunk_pixels == 32, "a chunk is one register of pixels");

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

// The chunks from `chunk` to `end`, whose texels lie within 16 * tables.
template <int tables>
GLOBE_AVX2 void draw_chunks(uint8_t* screen, const SpherePiece* chunk, const SpherePiece* end,
                            const SphereLanes<sphere_chunk_pixels>* lanes, const uint8_t* texture, int16_t phase)
{
    for (; chunk != end; ++chunk, ++lanes) {
        const int first = static_cast<uint16_t>(chunk->texel + phase);
        uint8_t* out = screen + chunk->start;
        if (first > 0x10000 - 16 * tables) [[unlikely]] {   // past the block's end the texels go on at its start
            sphere_wrapped_texels(out, lanes->distance, sphere_chunk_pixels, first, texture);
            continue;
        }
        const __m256i index = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes->distance));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), look_up<tables>(texture + first, index));
    }
}

// The chunks group by group, then the runs.
GLOBE_AVX2 [[gnu::noinline]] void draw_chunks_and_runs(const SphereMap& map, const uint8_t* texture, int16_t phase)
{
    uint8_t* const screen = pc_vram();
    const SpherePiece* chunks = map.chunks.data();
    const SphereLanes<sphere_chunk_pixels>* lanes = map.chunk_lanes.data();
    const int* end = map.chunk_ends;
    draw_chunks<2>(screen, chunks, chunks + end[0], lanes, texture, phase);
    draw_chunks<4>(screen, chunks + end[0], chunks + end[1], lanes + end[0], texture, phase);
    draw_chunks<8>(screen, chunks + end[1], chunks + end[2], lanes + end[1], texture, phase);
    for (const SphereRun& run : map.chunk_runs)
        sphere_texels(screen + run.start, map.across.data() + run.at, run.pixels,
                      static_cast<uint16_t>(run.base + phase), texture);
}
}

void sphere_draw_avx2(const SphereMap& map, const uint8_t* texture, int16_t phase)
{
    // A sphere mostly of rows narrower than a chunk (a texture under about
    // 115 texels wide) is drawn faster by the plain loops, whose pieces
    // read a byte's distance for each pixel.
    if (map.chunks.size() * 4 < map.chunk_runs.size()) return sphere_draw_plain(map, texture, phase);
    draw_chunks_and_runs(map, texture, phase);
}
#endif
