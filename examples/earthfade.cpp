// SPDX-License-Identifier: MIT
// earthfade.cpp - an effect of our own on the globe, built on the public
// libraries alone: the Earth fades in from black, turns while the colours of
// its seas cycle, and fades out again when Escape is pressed. Every frame is
// paced by the retrace, as a VGA effect is; the keyboard is only asked
// whether Escape has come.
//
//   earthfade NAME          shows NAME.raw in the colours of NAME.pal
#include <globe/palette.h>
#include <globe/pc.h>
#include <globe/raw.h>
#include <globe/sphere.h>
#include <globe/vga.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {
// Clearly blue: not the near-white of ice and cloud, which is a shade bluer
// than it is red or green too.
bool is_sea(const Rgb& c) { return c.blue > c.red + 5 && c.blue > c.green + 2; }

// Moves the sea's colours to the end of the palette, darkest first, and
// renumbers the pixels to match, so that one range holds them all. Returns
// the first entry of that range.
int gather_sea(Rgb* palette, uint8_t* pixels, long count)
{
    int order[256];   // the old entry at each new place
    for (int i = 0; i < 256; ++i) order[i] = i;
    auto brightness = [&](int i) { return palette[i].red + palette[i].green + palette[i].blue; };
    std::stable_sort(order + 1, order + 256, [&](int a, int b) {
        if (is_sea(palette[a]) != is_sea(palette[b])) return !is_sea(palette[a]);
        return is_sea(palette[a]) && brightness(a) < brightness(b);
    });
    Rgb old[256];
    std::copy(palette, palette + 256, old);
    uint8_t renumber[256];
    for (int at = 0; at < 256; ++at) {
        palette[at] = old[order[at]];
        renumber[order[at]] = uint8_t(at);
    }
    for (long i = 0; i < count; ++i) pixels[i] = renumber[pixels[i]];
    return int(std::find_if(palette + 1, palette + 256, is_sea) - palette);
}
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: earthfade NAME   (shows NAME.raw in the colours of NAME.pal)\n");
        return 2;
    }
    const std::string name = argv[1];
    int16_t w = 0, h = 0;
    uint8_t* pixels = load_raw((name + ".raw").c_str(), &w, &h);
    Rgb* palette = load_pal((name + ".pal").c_str());
    if (!pixels || !palette || !sphere_can_show(w, h) || w < sphere_min_visible_width) {
        std::fprintf(stderr, "earthfade: %s.raw and %s.pal are no picture the globe can show\n", argv[1], argv[1]);
        pc_segment_free(pixels);
        delete[] palette;
        return 1;
    }
    int first_sea = gather_sea(palette, pixels, long(w) * h);

    SphereMap map = sphere_build(w, h);
    vga_set_mode13();
    pal_blackout(nullptr);
    int16_t phase = 0;
    sphere_draw(map, pixels, phase);
    pal_fade_in(0, palette);   // 64 frames, each one step brighter

    for (int frame = 0;; ++frame) {
        vga_wait_retrace();
        if (frame % 4 == 0 && first_sea < 255) pal_rotate(uint8_t(first_sea), 255);
        phase = int16_t((phase + 1) % w);
        sphere_draw(map, pixels, phase);
        if (pc_kbhit() && pc_getch() == 27) break;
    }

    Rgb shown[256];
    pal_fade_out(0, shown);    // and 64 frames back to black
    vga_set_text_mode();
    pc_segment_free(pixels);
    delete[] palette;
    return 0;
}
