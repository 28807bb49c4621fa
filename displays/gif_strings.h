// SPDX-License-Identifier: MIT
// gif_strings.h - the pixels of a GIF image whose unchanged pixels may each
// be drawn or left transparent, chosen so that giflib's LZW coder takes
// long strings: transparency where it saves codes, drawn pixels where they
// continue strings of drawn ones. The coder takes the longest string its
// table holds, adds that string and the next pixel to the table, and starts
// the table again when it is full; the choice follows the same table, so
// each string the coder takes is the longest any choice gives.
//
//   GifStrings strings;   // its table's room, kept from image to image
//   gif_strings_choose(&strings, drawn, optional, count, transparent, bits, pixels);
#pragma once

#include <cstdint>
#include <vector>

struct GifStringStep {
    int code, length, tried;   // a string followed through the table, and the choices tried after it
};

struct GifStrings {
    std::vector<uint16_t> next = std::vector<uint16_t>(4096 * 256);   // each string's code after a pixel, 0 for none
    std::vector<uint32_t> set;                                        // the entries of `next` in use
    std::vector<int16_t> path, best;
    std::vector<GifStringStep> steps;
};

// `count` pixels in coding order: `drawn[k]` is pixel k's slot, which it
// keeps unless `optional[k]`, when it may be `transparent` instead;
// `bits` is the LZW code size. The choices go to `pixels`.
void gif_strings_choose(GifStrings* strings, const int16_t* drawn, const uint8_t* optional, int count,
                        int transparent, int bits, uint8_t* pixels);
