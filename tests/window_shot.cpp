// SPDX-License-Identifier: MIT
// window_shot.cpp - the Wayland window test's eye on a screenshot of the
// whole output:
//   window_shot SHOT.png BACKGROUND RECORDING.gif
// finds the window, the box of pixels not of the output's BACKGROUND colour
// (RRGGBB), and among the frames the program recorded the one the window
// shows: every pixel of the window within the model's tolerance of that
// frame's sharp scaling to the window's size (sharp_model.h), which holds
// the picture 4:3, centred, sharp and unmoved. Prints "W x H at X,Y:
// frame F", or why not and exits 1.
#include "tests/gif_read.h"
#include "tests/png_read.h"
#include "tests/sharp_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
int fail(const std::string& why)
{
    std::printf("%s\n", why.c_str());
    return 1;
}

// A recorded frame's colours, for the model.
std::vector<SharpColour> colours_of(const GifImage& image)
{
    std::vector<SharpColour> colours(image.composite.size());
    for (size_t i = 0; i < colours.size(); ++i)
        for (int k = 0; k < 3; ++k) colours[i].c[k] = double((image.composite[i] >> (16 - 8 * k)) & 0xFF);
    return colours;
}

struct Box {
    int x, y, w, h;
};

// The pixels of `frame` scaled into the window at `box` that the shot shows
// off the model, counted up to `enough`; the first in `first_off`.
int pixels_off(const RgbPng& shot, const Box& box, const std::vector<SharpColour>& frame, int enough,
               std::string* first_off)
{
    SharpModel model(frame, box.w, box.h);
    int off = 0;
    for (int y = 0; y < box.h && off < enough; ++y)
        for (int x = 0; x < box.w && off < enough; ++x) {
            const uint8_t* got = shot.at(box.x + x, box.y + y);
            SharpColour want = model.at(x, y);
            bool near = true;
            for (int k = 0; k < 3; ++k) near = near && std::abs(got[k] - want.c[k]) <= sharp_model_tolerance;
            if (near) continue;
            if (!off++) {
                char why[160];
                std::snprintf(why, sizeof why, "the window's pixel %d,%d shows %d,%d,%d for %.0f,%.0f,%.0f", x, y, got[0],
                              got[1], got[2], want.c[0], want.c[1], want.c[2]);
                *first_off = why;
            }
        }
    return off;
}

int compare(const char* shot_path, const char* background, const char* recording_path)
{
    RgbPng shot = read_rgb_png(shot_path);
    if (!shot.ok) return fail(std::string("cannot read ") + shot_path);
    char* end = nullptr;
    unsigned long bg = std::strtoul(background, &end, 16);
    if (std::strlen(background) != 6 || *end) return fail(std::string("no RRGGBB colour: ") + background);
    GifRead recording = read_gif(recording_path);
    if (!recording.ok || recording.images.empty() || recording.width != 320 || recording.height != 200)
        return fail(std::string("cannot read the recording ") + recording_path + ": " + recording.error);

    int left = shot.width, top = shot.height, right = -1, bottom = -1;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const uint8_t* p = shot.at(x, y);
            if (((unsigned long)p[0] << 16 | p[1] << 8 | p[2]) == bg) continue;
            left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
        }
    if (right < 0) return fail("no window shows: the output is all background");
    Box box{left, top, right - left + 1, bottom - top + 1};
    char where[64];
    std::snprintf(where, sizeof where, "%d x %d at %d,%d", box.w, box.h, box.x, box.y);

    // The frame shown: the recorded one nearest.
    const int enough = 1000;
    size_t best = 0;
    int best_off = enough + 1;
    std::string best_why;
    for (size_t i = 0; i < recording.images.size() && best_off > 0; ++i) {
        std::string why;
        int off = pixels_off(shot, box, colours_of(recording.images[i]), enough, &why);
        if (off < best_off) best = i, best_off = off, best_why = why;
    }
    if (best_off > 0)
        return fail(std::string(where) + ": no frame recorded is shown; the nearest, " + std::to_string(best) + ", has " +
                    (best_off < enough ? "" : "at least ") + std::to_string(best_off) + " pixels off: " + best_why);
    std::printf("%s: frame %zu\n", where, best);
    return 0;
}
}

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: window_shot SHOT.png BACKGROUND RECORDING.gif\n");
        return 2;
    }
    return compare(argv[1], argv[2], argv[3]);
}
