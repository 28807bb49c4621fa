// SPDX-License-Identifier: MIT
// globe_icon.h - a program's icon, made from its own frames: the globe, cut
// out of a frame along the circle inside the box where the frames change in
// the program's first second, upright and round on a transparent
// background, with a thin dark ring round it, so that a white edge (the
// Earth's poles) keeps its outline on a white panel. The window shows it as
// its icon; the build makes each program's installed icons the same way,
// from a recording of its first second.
//
//   IconWatch watch;
//   for each frame shown: icon_watch(&watch, rgba);   // 320 x 200 colours
//   if (icon_ready(watch)) icon = icon_picture(rgba, watch.box, 256);
//
// Colours are red, green, blue, alpha bytes in memory order, as
// display_colours (display.h) gives them.
#pragma once

#include "sharp_scale.h"

#include <cstdint>
#include <vector>

// Frames watched before the icon is made: the globe has turned for a second.
constexpr int icon_after_frames = 70;

// The sizes of the installed icons, in pixels a side.
constexpr int icon_sizes[] = {16, 22, 24, 32, 48, 64, 96, 128, 256};

struct IconWatch {
    std::vector<uint32_t> last;   // the frame watched last
    ScaleRect box;                // where the frames changed
    int frames = 0;
};

// Adds a frame of 320 x 200 colours to what is watched.
void icon_watch(IconWatch* watch, const uint32_t* rgba);
// Whether the frames watched show a globe turning: a box of 8 x 8 at least.
bool icon_found(const IconWatch& watch);
// Whether the first second has been watched and the globe found in it.
bool icon_ready(const IconWatch& watch);

// The icon, `side` x `side` colours, from the frame's pixels in `box`.
std::vector<uint32_t> icon_picture(const uint32_t* rgba, ScaleRect box, int side);
