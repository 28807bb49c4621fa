// SPDX-License-Identifier: MIT
// capture_scale.cpp - the captures' sizes and the rows each frame row takes
// (capture_scale.h).
#include "capture_scale.h"

#include <globe/facts.h>

namespace {
constexpr int shape_height = pc_screen_width * 3 / 4;   // the monitor's 4:3 at the screen's width
}

int capture_width(int scale) { return scale > 0 ? pc_screen_width * scale : pc_screen_width; }

int capture_height(int scale) { return scale > 0 ? shape_height * scale : pc_screen_height; }

// Output row j shows frame row floor((2j + 1) * 200 / (2H)), so frame row y
// begins at the first j with (2j + 1) * 200 >= 2Hy, that is ceil((Hy - 100) / 200)
// (y itself for H = 200).
int capture_row(int scale, int y)
{
    const int h = capture_height(scale);
    return (h * y - pc_screen_height / 2 + pc_screen_height - 1) / pc_screen_height;
}
