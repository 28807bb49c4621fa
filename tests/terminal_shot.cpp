// SPDX-License-Identifier: MIT
// terminal_shot.cpp - the real terminals test's eye on what a terminal showed:
//   terminal_shot bands NAME        writes NAME.raw and NAME.pal: a texture
//                                   of bright bands, each row its own
//                                   colour, so the globe is lit to its edge
//                                   and every VGA pixel differs from the
//                                   ones above and below
//   terminal_shot lit FRAME.png    prints the box of the frame's lit pixels
//                                   as left top right bottom
//   terminal_shot beside SHOT.png black|white
//                                   checks that the window's left and right
//                                   tenths, top to bottom, are all of that
//                                   colour (what lies beside the picture),
//                                   or says how many pixels are not and
//                                   exits 1
//   terminal_shot compare SHOT.png RECORDING.gif [NxM]
//                                   finds in the terminal's window (an X
//                                   screenshot) the frame it shows among
//                                   those the program recorded, and checks
//                                   it is there whole: every VGA pixel a
//                                   block of one colour (no smoothing), the
//                                   blocks n x m terminal pixels with
//                                   m = 1.2 n rounded (with NxM, those),
//                                   the colours within a small distance,
//                                   the picture centred (with NxM, down as
//                                   exactly as across: on the whole
//                                   screen); prints "N x M at X,Y: frame
//                                   F", or why not and exits 1.
#include "tests/gif_read.h"
#include "tests/png_read.h"

#include <globe/raw.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {
constexpr int lit = 48;          // brighter than this (red + green + blue) is lit, as xgrab counts it
constexpr int colour_near = 6;   // per channel: sixel's per cent, a terminal's rounding

struct Rgb {
    int w = 0, h = 0;
    std::vector<uint8_t> px;   // red, green, blue
    const uint8_t* at(int x, int y) const { return &px[size_t(3 * (y * w + x))]; }
    bool lit_at(int x, int y) const { return at(x, y)[0] + at(x, y)[1] + at(x, y)[2] > lit; }
};

// A recorded frame as a picture.
Rgb picture_of(const GifImage& image, int w, int h)
{
    Rgb p;
    p.w = w;
    p.h = h;
    p.px.resize(size_t(3 * w * h));
    for (size_t i = 0; i < image.composite.size(); ++i)
        for (int k = 0; k < 3; ++k) p.px[3 * i + size_t(k)] = uint8_t(image.composite[i] >> (16 - 8 * k));
    return p;
}

bool read_rgb(const char* path, Rgb* out)
{
    RgbPng png = read_rgb_png(path);
    out->w = png.width;
    out->h = png.height;
    out->px = std::move(png.pixels);
    return png.ok;
}

int fail(const std::string& why)
{
    std::printf("%s\n", why.c_str());
    return 1;
}

// The box of lit pixels: left, top, right, bottom; false when none.
bool lit_box(const Rgb& p, int box[4])
{
    box[0] = p.w, box[1] = p.h, box[2] = -1, box[3] = -1;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            if (p.lit_at(x, y)) {
                box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
                box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
            }
    return box[2] >= 0;
}

int bands(const std::string& name)
{
    const int w = 320, h = 160;
    std::vector<uint8_t> raw(size_t(raw_header_bytes + w * h));
    raw_put_field(raw.data(), w);
    raw_put_field(raw.data() + 2, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) raw[size_t(raw_header_bytes + y * w + x)] = uint8_t(1 + y * 37 % 250);
    // Colour 0 black; the rest bright and apart, red, green and blue
    // each running its own way.
    std::vector<uint8_t> pal(768, 0);
    for (int i = 1; i < 256; ++i) {
        pal[size_t(3 * i)] = uint8_t(20 + i * 7 % 44);
        pal[size_t(3 * i + 1)] = uint8_t(20 + i * 13 % 44);
        pal[size_t(3 * i + 2)] = uint8_t(20 + i * 29 % 44);
    }
    for (auto [suffix, bytes] : {std::pair{".raw", &raw}, std::pair{".pal", &pal}}) {
        FILE* f = std::fopen((name + suffix).c_str(), "wb");
        if (!f || std::fwrite(bytes->data(), 1, bytes->size(), f) != bytes->size() || std::fclose(f) != 0)
            return fail("cannot write " + name + suffix);
    }
    return 0;
}

// How many VGA pixels of `frame` the shot shows in colours not near theirs,
// the picture's blocks n x m from x0, y0; the first in `first_off`.
int pixels_off(const Rgb& shot, const Rgb& frame, int n, int m, int x0, int y0, std::string* first_off)
{
    int off = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const uint8_t* want = frame.at(x, y);
            const uint8_t* got = shot.at(x0 + x * n, y0 + y * m);
            bool near = true;
            for (int k = 0; k < 3; ++k) near = near && std::abs(got[k] - want[k]) <= colour_near;
            if (near) continue;
            if (!off++) {
                char why[120];
                std::snprintf(why, sizeof why, "VGA pixel %d,%d shows %d,%d,%d for %d,%d,%d", x, y, got[0], got[1], got[2],
                              want[0], want[1], want[2]);
                *first_off = why;
            }
        }
    return off;
}

// Whether the window's left and right tenths are all `white` or black.
int beside(const char* shot_path, bool white)
{
    Rgb shot;
    if (!read_rgb(shot_path, &shot)) return fail(std::string("cannot read ") + shot_path);
    const int want = white ? 255 : 0, strip = shot.w / 10;
    long other = 0;
    for (int y = 0; y < shot.h; ++y)
        for (int x = 0; x < shot.w; ++x) {
            if (x >= strip && x < shot.w - strip) continue;
            const uint8_t* p = shot.at(x, y);
            other += p[0] != want || p[1] != want || p[2] != want;
        }
    std::printf("%ld of the %d x %d pixels beside the picture are not %s\n", other, 2 * strip, shot.h,
                white ? "white" : "black");
    return other ? 1 : 0;
}

int compare(const char* shot_path, const char* recording_path, const char* blocks)
{
    Rgb shot;
    if (!read_rgb(shot_path, &shot)) return fail(std::string("cannot read ") + shot_path);
    GifRead recording = read_gif(recording_path);
    if (!recording.ok || recording.images.empty() || recording.width != 320 || recording.height != 200)
        return fail(std::string("cannot read the recording ") + recording_path + ": " + recording.error);
    Rgb last = picture_of(recording.images.back(), 320, 200);   // the globe whole
    int s[4], f[4];
    if (!lit_box(last, f)) return fail("the last frame is black");
    if (!lit_box(shot, s)) return fail("the terminal shows nothing lit");
    const int fw = f[2] - f[0] + 1, fh = f[3] - f[1] + 1, sw = s[2] - s[0] + 1, sh = s[3] - s[1] + 1;
    if (sw % fw || sh % fh) {
        char why[160];
        std::snprintf(why, sizeof why, "the globe is %d x %d pixels, not whole blocks of its %d x %d in the frame", sw, sh,
                      fw, fh);
        return fail(why);
    }
    const int n = sw / fw, m = sh / fh, x0 = s[0] - f[0] * n, y0 = s[1] - f[1] * m;
    char where[96];
    std::snprintf(where, sizeof where, "%d x %d at %d,%d", n, m, x0, y0);
    if (m != std::lround(1.2 * n)) return fail(std::string(where) + ": not 1.2 times as tall as wide, rounded");
    int want_n = 0, want_m = 0;
    if (blocks && (std::sscanf(blocks, "%dx%d", &want_n, &want_m) != 2 || n != want_n || m != want_m))
        return fail(std::string(where) + ": not the blocks of " + blocks);
    if (x0 < 0 || y0 < 0 || x0 + 320 * n > shot.w || y0 + 200 * m > shot.h)
        return fail(std::string(where) + ": the picture does not fit the window");
    // Centred across; down, within a row or so of the middle (a sixel
    // picture may keep off the last row), unless the blocks are given.
    if (std::abs(2 * x0 + 320 * n - shot.w) > 2 * n + 4 || std::abs(2 * y0 + 200 * m - shot.h) > (blocks ? 2 * m + 4 : 64))
        return fail(std::string(where) + ": not centred in the " + std::to_string(shot.w) + " x " +
                    std::to_string(shot.h) + " window");

    // The frame shown: the recorded one nearest.
    size_t best = 0;
    int best_off = 320 * 200 + 1;
    std::string best_why;
    for (size_t i = 0; i < recording.images.size() && best_off > 0; ++i) {
        std::string why;
        int off = pixels_off(shot, picture_of(recording.images[i], 320, 200), n, m, x0, y0, &why);
        if (off < best_off) best = i, best_off = off, best_why = why;
    }
    if (best_off > 0)
        return fail(std::string(where) + ": no frame recorded is shown; the nearest, " + std::to_string(best) + ", has " +
                    std::to_string(best_off) + " pixels off: " + best_why);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const uint8_t* corner = shot.at(x0 + x * n, y0 + y * m);
            for (int by = 0; by < m; ++by)
                for (int bx = 0; bx < n; ++bx) {
                    const uint8_t* p = shot.at(x0 + x * n + bx, y0 + y * m + by);
                    if (p[0] != corner[0] || p[1] != corner[1] || p[2] != corner[2]) {
                        char why[160];
                        std::snprintf(why, sizeof why, "%s: VGA pixel %d,%d is no block of one colour (smoothed)", where, x,
                                      y);
                        return fail(why);
                    }
                }
        }
    std::printf("%s: frame %zu\n", where, best);
    return 0;
}
}

int main(int argc, char** argv)
{
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "bands" && argc == 3) return bands(argv[2]);
    if (mode == "compare" && (argc == 4 || argc == 5)) return compare(argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
    if (mode == "beside" && argc == 4 && (std::string(argv[3]) == "black" || std::string(argv[3]) == "white"))
        return beside(argv[2], std::string(argv[3]) == "white");
    if (mode == "lit" && argc == 3) {
        Rgb frame;
        int box[4];
        if (!read_rgb(argv[2], &frame) || !lit_box(frame, box)) return fail(std::string("no lit frame in ") + argv[2]);
        std::printf("%d %d %d %d\n", box[0], box[1], box[2], box[3]);
        return 0;
    }
    std::fprintf(stderr, "usage: terminal_shot bands NAME | lit FRAME.png | beside SHOT.png black|white | compare SHOT.png RECORDING.gif [NxM]\n");
    return 2;
}
