// SPDX-License-Identifier: MIT
// raw.h - the .raw image file: a little-endian 16-bit width and height, then
// width x height palette indices, row by row from the top.
//
//   int16_t w, h;
//   uint8_t* pixels = load_raw("earth.raw", &w, &h);   // null on failure
// The loader reports on standard output what it found ("W , H : SIZE") and
// why it gave up. The pixels come in a zeroed 64 KiB block from
// pc_segment_alloc, so every 16-bit texel index reads inside it; the caller
// owns it (pc_segment_free).
#pragma once

#include <globe/facts.h>   // raw_max_pixels, the most pixel bytes an image can have

#include <cstdint>

// The header's two fields, width then height, each a 16-bit little-endian
// signed number.
constexpr int raw_header_bytes = 4;
inline int16_t raw_field(const uint8_t* at) { return static_cast<int16_t>(at[0] | at[1] << 8); }
inline void raw_put_field(uint8_t* at, int16_t value)
{
    at[0] = static_cast<uint8_t>(value & 0xFF);
    at[1] = static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8);
}

uint8_t* load_raw(const char* name, int16_t* width, int16_t* height);
