// SPDX-License-Identifier: MIT
// sharp_model.h - the window's picture as the tests expect it, worked out
// in floating point apart from the code that draws it: the 4:3 picture
// centred in a w x h window with black borders, each frame pixel repeated
// the largest whole number of times that fits, then that stretched to the
// picture's size with a linear filter sampled at pixel centres, as a GPU's
// is. Build one for a frame (320 x 200 colours) and a window size, then
// ask it the colour at each of the window's pixels.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

struct SharpColour {
    double c[3];   // red, green, blue, 0 to 255
};

struct SharpModel {
    const std::vector<SharpColour>& frame;   // 320 x 200, row by row
    int w, h, px, py, pw, ph, mx, my;

    SharpModel(const std::vector<SharpColour>& f, int width, int height) : frame(f), w(width), h(height)
    {
        bool wide = double(w) / h > 4.0 / 3.0;
        pw = wide ? int(std::floor(h * 4.0 / 3.0)) : w;
        ph = wide ? h : int(std::floor(w * 3.0 / 4.0));
        px = (w - pw) / 2;
        py = (h - ph) / 2;
        mx = std::max(1, pw / 320);
        my = std::max(1, ph / 200);
    }

    // Where output pixel `o` of `out` samples the `mid` pixels of the whole
    // multiple: the two it lies between and the weight of the second.
    static void sample(int o, int out, int mid, int* a, int* b, double* t)
    {
        double at = (o + 0.5) * mid / out - 0.5;
        double lo = std::floor(at);
        *t = at - lo;
        *a = std::clamp(int(lo), 0, mid - 1);
        *b = std::clamp(int(lo) + 1, 0, mid - 1);
    }

    SharpColour at(int x, int y) const
    {
        SharpColour black{{0, 0, 0}};
        if (x < px || x >= px + pw || y < py || y >= py + ph) return black;
        int x0, x1, y0, y1;
        double tx, ty;
        sample(x - px, pw, 320 * mx, &x0, &x1, &tx);
        sample(y - py, ph, 200 * my, &y0, &y1, &ty);
        // The whole multiple's pixel (u, v) is frame pixel (u / mx, v / my).
        auto texel = [&](int u, int v) { return frame[size_t(320 * (v / my) + u / mx)]; };
        SharpColour out;
        for (int i = 0; i < 3; ++i) {
            double top = texel(x0, y0).c[i] * (1 - tx) + texel(x1, y0).c[i] * tx;
            double bottom = texel(x0, y1).c[i] * (1 - tx) + texel(x1, y1).c[i] * tx;
            out.c[i] = top * (1 - ty) + bottom * ty;
        }
        return out;
    }
};

// The CPU's blend has weights in 256ths and drops a fraction at each of its
// two steps: each channel comes within this of the model.
constexpr double sharp_model_tolerance = 3;
