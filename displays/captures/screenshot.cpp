// SPDX-License-Identifier: MIT
// screenshot.cpp - the screen as an indexed-colour PNG (indexed_png.h): the
// colours the DAC gives each pixel, widened to 8 bits as the displays show
// them; at the screen's own 320 x 200 with a pHYs chunk giving the pixels
// their 5:6 shape, or sharp scaled to 4:3 (capture_scale.h) with square
// ones. Written through a temporary file (temp_file.h), so a failed write
// never leaves half a picture; a capture key's on the captures' thread
// (capture_writer.h).
#include "screenshot.h"

#include "capture_scale.h"
#include "capture_writer.h"
#include "indexed_png.h"
#include "temp_file.h"

#include <globe/facts.h>
#include <globe/setting_rules.h>

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {
struct Shot {
    std::string path;
    int scale;
    std::array<uint8_t, pc_frame_bytes> pixels;
    std::array<uint8_t, pc_dac_bytes> dac;
};

bool write_png(const std::string& path, int scale, const uint8_t* pixels, const uint8_t* dac)
{
    std::vector<uint8_t> scaled;
    if (scale > 0) {
        scaled.resize(size_t(capture_width(scale)) * size_t(capture_height(scale)));
        capture_scale_rect(pixels, pc_screen_width, 0, pc_screen_width, pc_screen_height, scale, scaled.data());
        pixels = scaled.data();
    }
    TempFile temp;
    std::string error;
    bool ok = temp_create(path, &temp, &error);
    if (ok && !indexed_png_write(temp.stream, capture_width(scale), capture_height(scale), pixels, dac, scale == 0)) {
        ok = false;
        error = "cannot write " + path + ": " + std::strerror(errno ? errno : EIO);
    }
    ok = ok && temp_finish(&temp, &error) && temp_commit(&temp, path, &error);
    if (!ok) {
        temp_discard(&temp);
        std::fprintf(stderr, "%s: screenshot not taken: %s\n", program_name(), error.c_str());
    }
    return ok;
}

// A capture key's shot, to the name it claimed: one line says where it
// went, or the name is given back.
void take(const Shot& shot)
{
    if (write_png(shot.path, shot.scale, shot.pixels.data(), shot.dac.data()))
        std::fprintf(stderr, "%s: screenshot written to %s\n", program_name(), shot.path.c_str());
    else
        unlink(shot.path.c_str());
}
}

bool screenshot_write(const std::string& path, int scale, const uint8_t* pixels, const uint8_t* dac)
{
    capture_writer_wait();
    return write_png(path, scale, pixels, dac);
}

void screenshot_start(const std::string& path, int scale, const uint8_t* pixels, const uint8_t* dac)
{
    auto shot = std::make_shared<Shot>();
    shot->path = path;
    shot->scale = scale;
    std::memcpy(shot->pixels.data(), pixels, shot->pixels.size());
    std::memcpy(shot->dac.data(), dac, shot->dac.size());
    capture_writer_queue([shot] { take(*shot); });
}
