// SPDX-License-Identifier: MIT
// globe_icon.cpp - see globe_icon.h. Each icon pixel is 4 x 4 samples of
// the frame, so that the circle's edge is smooth at every size and an icon
// smaller than the globe averages its pixels; larger, each frame pixel
// shows as a block, as on the VGA.
#include "globe_icon.h"

#include <globe/facts.h>

#include <algorithm>
#include <cstring>

namespace {
constexpr int samples = 4;              // a side, per icon pixel
constexpr double ring_darkening = 0.6;  // how much of the globe's colour the ring takes away

uint8_t byte_of(uint32_t c, int i)
{
    uint8_t b[4];
    std::memcpy(b, &c, 4);
    return b[i];
}
}

void icon_watch(IconWatch* watch, const uint32_t* rgba)
{
    if (watch->frames++ >= icon_after_frames) return;
    if (watch->last.empty()) {
        watch->last.assign(rgba, rgba + pc_frame_bytes);
        return;
    }
    int x0 = pc_screen_width, x1 = -1, y0 = pc_screen_height, y1 = -1;
    for (int y = 0; y < pc_screen_height; ++y)
        for (int x = 0; x < pc_screen_width; ++x)
            if (rgba[pc_screen_width * y + x] != watch->last[size_t(pc_screen_width * y + x)]) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = y;
            }
    std::copy(rgba, rgba + pc_frame_bytes, watch->last.begin());
    if (y1 < 0) return;
    ScaleRect& b = watch->box;
    if (b.w) {
        x0 = std::min(x0, b.x);
        y0 = std::min(y0, b.y);
        x1 = std::max(x1, b.x + b.w - 1);
        y1 = std::max(y1, b.y + b.h - 1);
    }
    b = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

bool icon_found(const IconWatch& watch) { return watch.box.w >= 8 && watch.box.h >= 8; }

bool icon_ready(const IconWatch& watch) { return watch.frames >= icon_after_frames && icon_found(watch); }

std::vector<uint32_t> icon_picture(const uint32_t* rgba, ScaleRect box, int side)
{
    // The ring: a pixel wide at the smallest sizes, a little wider as they grow.
    const double ring = std::max(1.0, side / 64.0) * 2 / side;   // of the radius
    std::vector<uint32_t> icon(size_t(side) * size_t(side), 0);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            double sum[3] = {0, 0, 0}, covered = 0;
            for (int j = 0; j < samples; ++j)
                for (int i = 0; i < samples; ++i) {
                    double u = (x + (i + 0.5) / samples) / side, v = (y + (j + 0.5) / samples) / side;
                    double dx = 2 * u - 1, dy = 2 * v - 1, r2 = dx * dx + dy * dy;
                    if (r2 > 1) continue;
                    int fx = std::min(box.x + int(u * box.w), box.x + box.w - 1);
                    int fy = std::min(box.y + int(v * box.h), box.y + box.h - 1);
                    uint32_t c = rgba[pc_screen_width * fy + fx];
                    double keep = r2 >= (1 - ring) * (1 - ring) ? 1 - ring_darkening : 1;
                    for (int k = 0; k < 3; ++k) sum[k] += byte_of(c, k) * keep;
                    covered += 1;
                }
            if (covered == 0) continue;
            uint8_t p[4] = {uint8_t(sum[0] / covered + 0.5), uint8_t(sum[1] / covered + 0.5),
                            uint8_t(sum[2] / covered + 0.5), uint8_t(covered * 255 / (samples * samples) + 0.5)};
            std::memcpy(&icon[size_t(y) * size_t(side) + size_t(x)], p, 4);
        }
    return icon;
}
