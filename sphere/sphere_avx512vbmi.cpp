// SPDX-License-Identifier: MIT
// sphere_avx512vbmi.cpp - the sphere draw with AVX-512's byte permutes, a
// piece of a row at a time (sphere.h): up to 64 pixels whose texels lie
// within 128 of the first one's, picked from the three cache lines of
// texels that hold them. The pieces of every row follow one another in one
// table, so that the draw is one loop of a few instructions a piece. A
// piece whose lines would pass the end of the texture's block is loaded
// only inside it, or, where its texels go on at the block's start, read a
// pixel at a time. The rows that the map takes as chunks instead are drawn
// 32 pixels at a time, each looked up in its 32 or 64 texels by one
// 256-bit permute.
#if defined(__x86_64__)
#include "sphere_draw.h"

#include <globe/pc.h>

#include <immintrin.h>

#define GLOBE_AVX512VBMI [[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi,bmi2")]]

namespace {
static_assert(sphere_piece_pixels == 64 && sphere_piece_texels == 128,
              "a piece is one register of pixels, looked up in two of texels");

// The low `n` lanes of 64 (all of them from 64 on; none below 1).
GLOBE_AVX512VBMI inline __mmask64 first_lanes(int n)
{
    return _bzhi_u64(~0ull, static_cast<unsigned>(std::clamp(n, 0, 64)));
}

// The texel at each index (its low 7 bits) among the 128 of `low` and
// `high` (or the 64 of one given twice).
GLOBE_AVX512VBMI inline __m512i look_up(__m512i low, __m512i high, __m512i index)
{
    return _mm512_permutex2var_epi8(low, index, high);
}

// A piece whose lines would pass the block's end, or begin before its
// start (in a block not aligned as lines are): the 128 texels from `first`
// on loaded only as far as the block goes (masked loads read nothing past
// it), or, where the texels go on at its start, one at a time.
GLOBE_AVX512VBMI [[gnu::noinline]] void draw_piece_at_end(uint8_t* out, const SphereLanes<sphere_piece_pixels>& lanes,
                                                          int pixels, int first, const uint8_t* texture)
{
    if (first + lanes.distance[pixels - 1] > 0xFFFF) {
        sphere_wrapped_texels(out, lanes.distance, pixels, first, texture);
        return;
    }
    const int inside = 0x10000 - first;
    const __m512i low = _mm512_maskz_loadu_epi8(first_lanes(inside), texture + first);
    const __m512i high = _mm512_maskz_loadu_epi8(first_lanes(inside - 64), texture + first + 64);
    _mm512_mask_storeu_epi8(out, first_lanes(pixels), look_up(low, high, _mm512_load_si512(lanes.distance)));
}

// The chunks from `chunk` to `end`, whose texels lie within `window` (32
// or 64) from the first one's: one or two 32-byte loads, one permute (of
// the 32 given twice for the narrower window).
template <int window>
GLOBE_AVX512VBMI void draw_chunks(uint8_t* screen, const SpherePiece* chunk, const SpherePiece* end,
                                  const SphereLanes<sphere_chunk_pixels>* lanes, const uint8_t* texture, int16_t phase)
{
    for (; chunk != end; ++chunk, ++lanes) {
        const int first = static_cast<uint16_t>(chunk->texel + phase);
        uint8_t* out = screen + chunk->start;
        if (first > 0x10000 - window) [[unlikely]] {   // past the block's end the texels go on at its start
            sphere_wrapped_texels(out, lanes->distance, sphere_chunk_pixels, first, texture);
            continue;
        }
        const __m256i index = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes->distance));
        const __m256i* at = reinterpret_cast<const __m256i*>(texture + first);
        const __m256i low = _mm256_loadu_si256(at), high = window == 32 ? low : _mm256_loadu_si256(at + 1);
        const __m256i pixels = _mm256_permutex2var_epi8(low, index, high);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), pixels);
    }
}
}

// The texels are read in whole lines of 64, which cost less to load than
// 64 bytes across two: the three from the one that holds the piece's first
// texel, which always hold its 128, looked up by each pixel's distance
// from that line's start (below 192), in the first two or, from 128 on, in
// the third.
GLOBE_AVX512VBMI void sphere_draw_avx512vbmi(const SphereMap& map, const uint8_t* texture, int16_t phase)
{
    uint8_t* const screen = pc_vram();
    const SphereLanes<sphere_piece_pixels>* lanes = map.piece_lanes.data();
    const int texture_line = static_cast<int>(reinterpret_cast<uintptr_t>(texture) & 63);
    const SpherePiece* const pieces_end = map.pieces.data() + map.piece_rows_chunked;
    for (const SpherePiece* at_piece = map.pieces.data(); at_piece != pieces_end; ++at_piece) {
        const SpherePiece& piece = *at_piece;
        const int first = static_cast<uint16_t>(piece.texel + phase);
        const int into_line = (texture_line + first) & 63, line = first - into_line;
        if (line < 0 || line > 0x10000 - 192) [[unlikely]] {
            draw_piece_at_end(screen + piece.start, *lanes++, piece.pixels, first, texture);
            continue;
        }
        const uint8_t* at = texture + line;
        const __m512i index =
            _mm512_add_epi8(_mm512_load_si512(lanes++->distance), _mm512_set1_epi8(static_cast<char>(into_line)));
        const __m512i near = look_up(_mm512_load_si512(at), _mm512_load_si512(at + 64), index);
        const __m512i third = _mm512_load_si512(at + 128), far = look_up(third, third, index);
        _mm512_mask_storeu_epi8(screen + piece.start, _bzhi_u64(~0ull, static_cast<unsigned>(piece.pixels)),
                                _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), near, far));
    }
    const SpherePiece* chunks = map.chunks.data();
    const SphereLanes<sphere_chunk_pixels>* chunk_lanes = map.chunk_lanes.data();
    const int first_of_group_1 = map.chunk_ends[0];
    draw_chunks<32>(screen, chunks, chunks + map.chunked_ends[0], chunk_lanes, texture, phase);
    draw_chunks<64>(screen, chunks + first_of_group_1, chunks + map.chunked_ends[1], chunk_lanes + first_of_group_1,
                    texture, phase);
}
#endif
