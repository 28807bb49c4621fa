// SPDX-License-Identifier: MIT
// rawconv_quantize.h - an image of palette indices and its 256-entry
// palette of 6-bit intensities, as the DAC holds them: the form of a
// NAME.raw / NAME.pal pair.
//
//   IndexedImage image;
//   if (!quantize(picture, dither, &image, &error)) ...
#pragma once

#include "tools/rawconv_picture.h"

#include <globe/facts.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct IndexedImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;        // one palette index per pixel, row by row
    std::array<uint8_t, pc_dac_bytes> palette{}; // red, green, blue per entry, 0 ... 63
};

// Reduces the picture to at most 256 colours chosen among the DAC's 6-bit
// ones, with error-diffusion dithering when `dither` is set. Entry 0 is
// black, the colour of the screen around the globe.
bool quantize(const Picture& picture, bool dither, IndexedImage* out, std::string* error);

// The quantizer's library and its version, such as "libimagequant 2.17.0".
std::string quantize_library_version();
