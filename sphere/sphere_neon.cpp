// SPDX-License-Identifier: MIT
// sphere_neon.cpp - the sphere draw with 64-bit Arm's Advanced SIMD (NEON)
// table look-ups: 16 pixels of a row at a time, each picked from 16, 32 or
// 64 texels by one instruction (vqtbl1q, vqtbl2q, vqtbl4q), and from each
// further 64 by one more that keeps the lanes it does not find (vqtbx4q).
// A row whose texels span fewer than 256 holds its whole stretch in
// registers, read once; a wider row goes 16 pixels at a time, each 16
// looked up in the texels they span, and any 16 of those that span 256 or
// more a pixel at a time.
#if defined(__aarch64__)
#include "sphere_draw.h"

#include <globe/pc.h>

#include <arm_neon.h>

#include <cstring>
#include <type_traits>

namespace {
constexpr int lanes = 16;
constexpr int widest_stretch = 256;

// 16 * tables texels (tables 1, 2, 4, 8, 12 or 16) from `at` on, held in
// registers, and the texels at 16 indices into them.
template <int tables> struct Stretch {
    static constexpr int windows = tables < 4 ? 1 : tables / 4;
    using Window = std::conditional_t<tables == 1, uint8x16_t, std::conditional_t<tables == 2, uint8x16x2_t, uint8x16x4_t>>;
    Window window[windows];

    explicit Stretch(const uint8_t* at)
    {
        if constexpr (tables == 1) window[0] = vld1q_u8(at);
        else if constexpr (tables == 2) window[0] = vld1q_u8_x2(at);
        else
            for (int w = 0; w < windows; ++w) window[w] = vld1q_u8_x4(at + 64 * w);
    }

    // An index past the stretch gives 0 in the first look-up; each further
    // window of 64 fills in the lanes whose index falls in it.
    uint8x16_t operator()(uint8x16_t index) const
    {
        if constexpr (tables == 1) return vqtbl1q_u8(window[0], index);
        else if constexpr (tables == 2) return vqtbl2q_u8(window[0], index);
        else {
            uint8x16_t texels = vqtbl4q_u8(window[0], index);
            for (int w = 1; w < windows; ++w)
                texels = vqtbx4q_u8(texels, window[w], vsubq_u8(index, vdupq_n_u8(uint8_t(64 * w))));
            return texels;
        }
    }
};

// Runs draw.operator()<tables>() with the fewest tables that hold the
// texels 0 ... span (span below 256).
template <class Draw> inline void by_span(int span, Draw&& draw)
{
    if (span < 16) draw.template operator()<1>();
    else if (span < 32) draw.template operator()<2>();
    else if (span < 64) draw.template operator()<4>();
    else if (span < 128) draw.template operator()<8>();
    else if (span < 192) draw.template operator()<12>();
    else draw.template operator()<16>();
}

// The `bytes` texels from `first` on: in the texture where they lie inside
// its block, else read around its end into `wrapped`, as the 16-bit
// indices wrap.
inline const uint8_t* stretch_in_block(const uint8_t* texture, int first, int bytes, uint8_t* wrapped)
{
    if (first + bytes <= 0x10000) return texture + first;
    const int before_end = 0x10000 - first;
    std::memcpy(wrapped, texture + first, before_end);
    std::memcpy(wrapped + before_end, texture, bytes - before_end);
    return wrapped;
}

// A row of `count` pixels, each the texel at its index in the stretch from
// `at`: 16 at a time, the last 16 ending at the row's end and drawing some
// again; a row narrower than 16 through a scrap of 16 (its indices are
// followed by others', or by the spare entries after the last row's).
template <int tables> inline void draw_row(uint8_t* out, const uint8_t* index, int count, const uint8_t* at)
{
    const Stretch<tables> stretch(at);
    if (count < lanes) {
        uint8_t scrap[lanes];
        vst1q_u8(scrap, stretch(vld1q_u8(index)));
        std::memcpy(out, scrap, count);
        return;
    }
    int j = 0;
    for (; j + lanes <= count; j += lanes) vst1q_u8(out + j, stretch(vld1q_u8(index + j)));
    if (j < count) vst1q_u8(out + count - lanes, stretch(vld1q_u8(index + count - lanes)));
}

// A row whose texels span 256 or more, 16 pixels at a time, each 16 in the
// texels from its first one's on (their distances from it are the row's
// modulo 256 less the first one's), or one at a time where they span 256
// or more themselves: no 16 do at the widths the mapper handles, but a map
// built for a wider texture is still drawn as the plain loops draw it.
[[gnu::noinline]] void draw_wide_row(uint8_t* out, const int16_t* across, const uint8_t* across_low, int count,
                                     uint16_t base, const uint8_t* texture, uint8_t* wrapped)
{
    for (int next = 0; next < count; next += lanes) {
        const int j = std::min(next, count - lanes);
        const int span = across[j + lanes - 1] - across[j], first = static_cast<uint16_t>(base + across[j]);
        if (span >= widest_stretch) {
            sphere_texels(out + j, across + j, lanes, base, texture);
            continue;
        }
        const uint8x16_t index = vsubq_u8(vld1q_u8(across_low + j), vdupq_n_u8(across_low[j]));
        by_span(span, [&]<int tables>() {
            const Stretch<tables> stretch(stretch_in_block(texture, first, 16 * tables, wrapped));
            vst1q_u8(out + j, stretch(index));
        });
    }
}
}

// A row's texels span twice its leftmost pixel's distance (the last row
// may be cut shorter), and each pixel's distance from the leftmost one,
// modulo 256, is its index into the stretch from there.
void sphere_draw_neon(const SphereMap& map, const uint8_t* texture, int16_t phase)
{
    uint8_t* const screen = pc_vram();
    const uint16_t* const row_start = map.row_start.data();
    alignas(16) uint8_t wrapped[widest_stretch];
    for (const SphereSpan& row : map.spans) {
        const uint16_t base = static_cast<uint16_t>(row_start[row.row] + phase);
        const uint8_t* index = map.across_low.data() + row.at;
        uint8_t* out = screen + row.start;
        const int first = static_cast<uint16_t>(base + row.lowest), span = -2 * row.lowest;
        if (span < widest_stretch)
            by_span(span, [&]<int tables>() {
                draw_row<tables>(out, index, row.count, stretch_in_block(texture, first, 16 * tables, wrapped));
            });
        else
            draw_wide_row(out, map.across.data() + row.at, index, row.count, base, texture, wrapped);
    }
}
#endif
