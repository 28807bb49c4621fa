// SPDX-License-Identifier: MIT
// capture_model.h - a capture scaled to 4:3 as the tests expect it, worked
// out in floating point apart from the code that scales: 320N x 240N
// pixels, each showing the frame pixel under its centre.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

// `frame` (320 x 200 values, row by row) at scale `n`.
template <typename T>
std::vector<T> capture_model(const std::vector<T>& frame, int n)
{
    const int w = 320 * n, h = 240 * n;
    std::vector<T> out(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const int row = int(std::floor((y + 0.5) * 200.0 / h));
        for (int x = 0; x < w; ++x) out[size_t(y) * size_t(w) + size_t(x)] = frame[size_t(row) * 320 + size_t(x / n)];
    }
    return out;
}
