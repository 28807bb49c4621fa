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

#include <cstdint>

// Most pixel bytes an image can have: a 64 KiB segment less the 4 bytes
// that the allocator's block header takes.
constexpr unsigned long raw_max_pixels = 65532;

uint8_t* load_raw(const char* name, int16_t* width, int16_t* height);
