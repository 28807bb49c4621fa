// SPDX-License-Identifier: MIT
// capture_scale.cpp - the captures' sizes and the rows each frame row takes
// (capture_scale.h).
#include "capture_scale.h"

int capture_width(int scale) { return scale > 0 ? 320 * scale : 320; }

int capture_height(int scale) { return scale > 0 ? 240 * scale : 200; }

// Output row j shows frame row floor((2j + 1) * 200 / (2H)), so frame row y
// begins at the first j with (2j + 1) * 200 >= 2Hy, that is ceil((Hy - 100) / 200).
int capture_row(int scale, int y)
{
    if (scale <= 0) return y;
    const int h = capture_height(scale);
    return (h * y - 100 + 199) / 200;
}
