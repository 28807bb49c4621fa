// SPDX-License-Identifier: MIT
// png_read.h - reads an indexed PNG back for the tests: its size, pixels,
// palette and pixel-shape chunk.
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
