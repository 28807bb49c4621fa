// SPDX-License-Identifier: MIT
// window_cpu_test.cpp - the window's picture as the CPU draws it (no GPU),
// read back from the window's own pixels at several window sizes, against
// a model of sharp scaling worked out here in floating point: the 4:3
// picture centred with black borders, each frame pixel repeated the largest
// whole number of times that fits, then that stretched to the picture's
// size with a linear filter sampled at pixel centres, as a GPU's is.
// The window is SDL's offscreen one, so no desktop is needed.
#include "display.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

namespace {
struct Colour {
    double c[3];
};

// The picture rectangle and the model's colour at output pixel (x, y).
struct Model {
    const std::vector<uint8_t>& frame;
    const std::vector<Colour>& palette;
    int w, h, px, py, pw, ph, mx, my;

    Model(const std::vector<uint8_t>& f, const std::vector<Colour>& p, int width, int height)
        : frame(f), palette(p), w(width), h(height)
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

    Colour at(int x, int y) const
    {
        Colour black{{0, 0, 0}};
        if (x < px || x >= px + pw || y < py || y >= py + ph) return black;
        int x0, x1, y0, y1;
        double tx, ty;
        sample(x - px, pw, 320 * mx, &x0, &x1, &tx);
        sample(y - py, ph, 200 * my, &y0, &y1, &ty);
        // The whole multiple's pixel (u, v) is frame pixel (u / mx, v / my).
        auto texel = [&](int u, int v) { return palette[frame[size_t(320 * (v / my) + u / mx)]]; };
        Colour out;
        for (int i = 0; i < 3; ++i) {
            double top = texel(x0, y0).c[i] * (1 - tx) + texel(x1, y0).c[i] * tx;
            double bottom = texel(x0, y1).c[i] * (1 - tx) + texel(x1, y1).c[i] * tx;
            out.c[i] = top * (1 - ty) + bottom * ty;
        }
        return out;
    }
};

SDL_Window* the_window()
{
    for (Uint32 id = 1; id < 1000; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
    return nullptr;
}

TEST(WindowOnTheCpu, DrawsTheSharpScalingOfTheModelAtEverySize)
{
    // A GPU's render node and SDL_RENDER_DRIVER are what send the window to
    // a GPU instead.
    std::error_code no_folder;
    for (const auto& e : std::filesystem::directory_iterator("/dev/dri", no_folder))
        if (e.path().filename().string().starts_with("renderD")) GTEST_SKIP() << "this machine has a GPU to draw on";
    unsetenv("SDL_RENDER_DRIVER");
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const char* why = "";
    ASSERT_TRUE(window_display.open(&why)) << why;
    SDL_Window* window = the_window();
    ASSERT_NE(window, nullptr);

    // Colour indices at random, through a DAC of random colours: every
    // pixel differs from its neighbours, so any blur or misplaced row shows.
    std::mt19937 random(7);
    std::vector<uint8_t> frame(64000), dac(768);
    for (uint8_t& v : frame) v = uint8_t(random());
    for (uint8_t& v : dac) v = uint8_t(random() % 64);
    std::vector<Colour> palette(256);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) palette[size_t(i)].c[c] = (dac[size_t(3 * i + c)] << 2) | (dac[size_t(3 * i + c)] >> 4);

    struct Size {
        int w, h;
        const char* why;
    } sizes[] = {
        {320, 240, "one to one across, 1.2 high"},
        {640, 480, "twice across"},
        {1000, 700, "three times, the rest blended"},
        {1280, 1024, "four times, borders above and below"},
        {1200, 400, "once across and twice high, borders beside"},
        {500, 500, "less than twice: only the blend"},
        {333, 900, "a tall window"},
    };
    for (const Size& s : sizes) {
        SDL_SetWindowSize(window, s.w, s.h);
        window_display.present(frame.data(), dac.data());
        SDL_Surface* shown = SDL_GetWindowSurface(window);
        ASSERT_NE(shown, nullptr) << s.why;
        ASSERT_EQ(shown->w, s.w) << s.why;
        ASSERT_EQ(shown->h, s.h) << s.why;
        ASSERT_EQ(shown->format->BytesPerPixel, 4) << s.why;
        Model model(frame, palette, s.w, s.h);
        int off = 0;
        double worst = 0;
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x) {
                uint32_t p = static_cast<const uint32_t*>(shown->pixels)[size_t(y) * size_t(shown->pitch / 4) + size_t(x)];
                uint8_t rgb[3];
                SDL_GetRGB(p, shown->format, &rgb[0], &rgb[1], &rgb[2]);
                Colour want = model.at(x, y);
                for (int c = 0; c < 3; ++c) {
                    double d = std::abs(rgb[c] - want.c[c]);
                    worst = std::max(worst, d);
                    // The blend's weights are 256ths and each of its two
                    // steps drops a fraction: at most 3 from the model.
                    off += d > 3;
                }
            }
        EXPECT_EQ(off, 0) << s.w << " x " << s.h << " (" << s.why << "): the farthest is " << worst;
    }
    window_display.close();
}
}
