// SPDX-License-Identifier: MIT
// png_read.h - reads PNGs back for the tests: an indexed one's size,
// pixels, palette and pixel-shape chunk, and the colours its pixels show;
// any one as red, green, blue (a screenshot).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct IndexedPng {
    bool ok = false;
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;    // one colour index per pixel
    std::vector<uint8_t> palette;   // red, green, blue per entry
    uint32_t phys_x = 0, phys_y = 0;
};

IndexedPng read_indexed_png(const std::string& path);
// Each pixel's colour through `palette` (red, green, blue bytes) as
// 0xRRGGBB, or ~0u where the palette has no entry for its index: what a
// viewer shows, however the file numbers its colours.
std::vector<uint32_t> pixel_colours(const std::vector<uint8_t>& pixels, const std::vector<uint8_t>& palette);
// The same through a DAC palette of 6-bit intensities, each widened to 8
// bits as the captures widen them: what a capture of the frame shows.
std::vector<uint32_t> widened_colours(const std::vector<uint8_t>& pixels, const std::vector<uint8_t>& dac);

struct RgbPng {
    bool ok = false;
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;   // red, green, blue per pixel, row by row
    const uint8_t* at(int x, int y) const { return &pixels[3 * (size_t(y) * size_t(width) + size_t(x))]; }
};

RgbPng read_rgb_png(const std::string& path);
