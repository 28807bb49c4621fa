// SPDX-License-Identifier: MIT
// example_e2e_test.cpp - the example effect, run headless on the virtual
// clock and recorded: its fades, which poll no keyboard, are in the
// recording step by step, brightening from black and darkening back.
#include "tests/gif_read.h"
#include "tests/run.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {
// The picture's brightness: the sum of every pixel's red, green and blue.
uint64_t brightness(const GifImage& image)
{
    uint64_t sum = 0;
    for (uint32_t c : image.composite) sum += (c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF);
    return sum;
}

TEST(Earthfade, TheFadesAreRecordedStepByStep)
{
    std::string dir = temp_dir("earthfade"), gif = dir + "/fade.gif";
    RunOptions options;
    options.env = {"GLOBE_VIDEO=none", "GLOBE_CLOCK=virtual", "GLOBE_KEYS=50:27", "GLOBE_RECORD=" + gif};
    RunResult r = run({GLOBE_BIN_DIR "/earthfade", GLOBE_SOURCE_DIR "/assets/earth"}, options);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    GifRead g = read_gif(gif);
    ASSERT_TRUE(g.ok) << g.error;

    // Each fade is 64 steps a frame apart (1/70 s), merged two or three to
    // an image of at least 2 cs: more than 91 cs, so at least 30 images in
    // a row each brighter, and at the end each darker, than the one before.
    EXPECT_EQ(brightness(g.images.front()), 0u) << "it starts black";
    size_t n = g.images.size(), rising = 1, falling = 1;
    while (rising < n && brightness(g.images[rising]) > brightness(g.images[rising - 1])) ++rising;
    while (falling < n && brightness(g.images[n - 1 - falling]) > brightness(g.images[n - falling])) ++falling;
    EXPECT_GE(rising, 30u);
    EXPECT_GE(falling, 30u);
    EXPECT_LT(brightness(g.images.back()), brightness(g.images[n / 2]) / 20) << "it ends nearly black";

    // Graphics mode from 0 to 179 frames of 1/70 s: the blackout's retrace
    // wait, 64 fade steps, 50 frames of the turning globe and 64 steps
    // back; the recording runs from the first scan-out, as the first
    // retrace ends (1.4 ms, 0 cs), to 179/70 s (256 cs).
    int total = 0;
    for (const GifImage& image : g.images) total += image.delay;
    EXPECT_EQ(total, 256);
}
}
