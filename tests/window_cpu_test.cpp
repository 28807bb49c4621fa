// SPDX-License-Identifier: MIT
// window_cpu_test.cpp - the window's picture as the CPU draws it (no GPU),
// read back from the window's own pixels at several window sizes, against
// the model of sharp scaling (sharp_model.h).
// The window is SDL's offscreen one, so no desktop is needed.
#include "display.h"
#include "tests/sharp_model.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

namespace {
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
    std::vector<SharpColour> colours(64000);
    for (size_t p = 0; p < colours.size(); ++p)
        for (size_t c = 0; c < 3; ++c) {
            int v = dac[3 * frame[p] + c];
            colours[p].c[c] = (v << 2) | (v >> 4);
        }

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
        window_display.present(frame.data(), dac.data(), 0);
        SDL_Surface* shown = SDL_GetWindowSurface(window);
        ASSERT_NE(shown, nullptr) << s.why;
        ASSERT_EQ(shown->w, s.w) << s.why;
        ASSERT_EQ(shown->h, s.h) << s.why;
        ASSERT_EQ(shown->format->BytesPerPixel, 4) << s.why;
        SharpModel model(colours, s.w, s.h);
        int off = 0;
        double worst = 0;
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x) {
                uint32_t p = static_cast<const uint32_t*>(shown->pixels)[size_t(y) * size_t(shown->pitch / 4) + size_t(x)];
                uint8_t rgb[3];
                SDL_GetRGB(p, shown->format, &rgb[0], &rgb[1], &rgb[2]);
                SharpColour want = model.at(x, y);
                for (int c = 0; c < 3; ++c) {
                    double d = std::abs(rgb[c] - want.c[c]);
                    worst = std::max(worst, d);
                    off += d > sharp_model_tolerance;
                }
            }
        EXPECT_EQ(off, 0) << s.w << " x " << s.h << " (" << s.why << "): the farthest is " << worst;
    }
    window_display.close();
}
}
