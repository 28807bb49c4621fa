// SPDX-License-Identifier: MIT
// gif_lzw.h - the LZW data of a GIF image, coded here rather than by
// giflib so that the coder can choose: which string of its table to take
// at each point (the longest, or a shorter one after which the next
// strings reach further), which value each pixel that may be left
// transparent takes, and when the table starts again (when it is full,
// every so many codes, or never). A decoder reads any of these choices
// the same way; the smallest of the codings tried is kept.
//
//   GifLzw lzw;   // the coder's room, kept from image to image
//   gif_lzw_code(&lzw, {drawn, optional, transparent, count, bits}, &data);
//   ...data, in sub-blocks, after the image descriptor and its code size
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct GifLzwImage {
    // `count` pixels in coding order: pixel k is `drawn[k]`, or, where
    // `optional[k]` (which may be null for none), it may be `transparent`
    // instead, as the unchanged pixels of an image over the one before.
    const int16_t* drawn;
    const uint8_t* optional;
    int transparent;
    int count;
    int bits;   // the code size the image descriptor gives, 2 to 8
};

struct GifLzw {
    // The table: the code of each string followed by a value, kept by
    // both in slots found by hashing (a key of 0 for none), small enough
    // to stay in the processor's cache.
    static constexpr int slot_bits = 14;
    std::vector<uint32_t> keys = std::vector<uint32_t>(size_t(1) << slot_bits);
    std::vector<uint16_t> codes = std::vector<uint16_t>(size_t(1) << slot_bits);
    std::vector<uint32_t> used;     // the slots the table's entries fill
    std::vector<uint8_t> coded;     // a coding being tried
    std::vector<uint8_t> first_coded;   // the first coding, which others share a start with
};

// The LZW codes of the image, clear code first and end code last, packed
// into bytes as GIF packs them (low bits first), into `out`. Without
// `search`, only the longest strings, the table started again when full,
// as giflib codes them: quick, to compare codings of an image by.
void gif_lzw_code(GifLzw* lzw, const GifLzwImage& image, bool search, std::vector<uint8_t>* out);
