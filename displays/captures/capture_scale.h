// SPDX-License-Identifier: MIT
// capture_scale.h - the size screenshots and recordings are written at
// (GLOBE_CAPTURE, as a scale N): the screen's own 320 x 200 (N = 0),
// whose files say that each pixel is 5:6, or 4:3 at 320N x 240N, each VGA
// pixel a block of whole pixels, N columns wide and 1.2N rows tall on
// average, so that a viewer showing square pixels shows the monitor's
// shape, sharp.
//
// Output row j shows the frame row under its centre, as a nearest filter
// samples: at 4 (1280 x 960) the frame's rows take 5, 5, 4, 5, 5 rows in
// turn, at 1 (320 x 240) 1, 1, 2, 1, 1.
#pragma once

#include <globe/facts.h>

#include <cstdint>

// The largest scale taken; 0 is the screen's own size.
constexpr int capture_scale_max = 4;

int capture_width(int scale);
int capture_height(int scale);
// The first output row of frame row `y` (0 to 200; 200 gives the height).
int capture_row(int scale, int y);
// The rectangle `w` x `h` at `left`, `top` of a picture `pitch` pixels wide
// (`in`, its first pixel at the rectangle's top left), scaled into `out`,
// which then holds (w * N) x (capture_row(top + h) - capture_row(top))
// pixels, row after row. T is the pixel type.
template <typename T>
void capture_scale_rect(const T* in, int pitch, int top, int w, int h, int scale, T* out)
{
    const int n = capture_width(scale) / pc_screen_width;
    for (int y = 0; y < h; ++y) {
        const T* src = in + y * pitch;
        T* row = out;
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < n; ++k) *out++ = src[x];
        const int repeats = capture_row(scale, top + y + 1) - capture_row(scale, top + y);
        for (int r = 1; r < repeats; ++r, out += w * n)
            for (int x = 0; x < w * n; ++x) out[x] = row[x];
    }
}
