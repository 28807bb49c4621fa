// SPDX-License-Identifier: MIT
// gif_read.h - reads an animated GIF back for the tests: each image's place,
// table, delay and transparency, and the whole screen as a player shows it
// once that image is drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GifImage {
    int left, top, w, h;
    bool local_table;
    int delay, transparent, disposal;
    std::vector<uint32_t> composite;   // 0xRRGGBB per pixel; ~0 where nothing was drawn yet
};

struct GifRead {
    bool ok = false;
    std::string error;
    int width = 0, height = 0;
    int aspect = 0;   // the header's pixel aspect byte
    bool loops_forever = false;
    std::vector<GifImage> images;
};

// The images drawn one over the other as a player does with "do not
// dispose", which is how the recordings are made.
GifRead read_gif(const std::string& path);
