// SPDX-License-Identifier: MIT
// main.cpp - rawglobe NAME: shows the image NAME.raw in the colours of
// NAME.pal on the turning globe until Escape is pressed. A failed load ends
// it after the loader's line, with status 1; so does an image the globe
// cannot show, with one line saying why, before the display changes mode.
// Without exactly one NAME it gives its usage line and status 2.
#include <globe/facts.h>
#include <globe/pc.h>
#include <globe/palette.h>
#include <globe/program.h>
#include <globe/raw.h>
#include <globe/sphere.h>

#include <cstdio>
#include <string>

namespace {
const std::string about =
    "Shows the image NAME.raw in the colours of NAME.pal on a globe turning at the\n"
    "top of a " + program_screen() + ", as a VGA card showed it, until Escape\n"
    "is pressed. rawconv makes the pair from a PNG, JPEG, BMP, GIF or TGA picture.\n";
const ProgramText text = {"rawglobe", "NAME", about.c_str(), "6 rawglobe"};
}

int main(int argc, char** argv)
{
    if (program_answered(argc, argv, text)) return 0;
    if (argc != 2) return program_usage_error(text);
    const std::string name = argv[1];
    const std::string raw_name = name + ".raw", pal_name = name + ".pal";

    int16_t w = 0, h = 0;
    uint8_t* pixels = load_raw(raw_name.c_str(), &w, &h);
    Rgb* palette = load_pal(pal_name.c_str());
    if (!pixels || !palette || !sphere_can_show(w, h)) {
        if (pixels && palette)
            std::printf("%s is %d x %d: the globe shows images 1 to %d wide and at least 1 high\n", raw_name.c_str(), w,
                        h, sphere_max_width);
        pc_segment_free(pixels);
        delete[] palette;
        return 1;
    }

    SphereMap map = sphere_build(w, h);
    pc_bios_set_mode(0x13);
    pal_set(palette);

    int16_t phase = 0;
    uint8_t last_key = 0;
    do {
        if (pc_kbhit()) last_key = static_cast<uint8_t>(pc_getch());
        phase = static_cast<int16_t>((phase + 1) % w);
        sphere_draw(map, pixels, phase);
    } while (last_key != 27);

    pc_bios_set_mode(0x03);
    std::printf("Texture map: Zendrel\\Corvanex\n");
    pc_segment_free(pixels);
    delete[] palette;
    return 0;
}
