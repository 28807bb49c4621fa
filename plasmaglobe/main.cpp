// SPDX-License-Identifier: MIT
// main.cpp - plasmaglobe: a plasma recomputed every frame, turning on a
// sphere at the top of the screen in shades of blue, until a key is pressed.
// It takes no arguments but --help and --version; with any other it gives
// its usage line and status 2. A texture it cannot allocate ends it at once
// with status 1.
#include <globe/facts.h>
#include <globe/pc.h>
#include <globe/plasma.h>
#include <globe/program.h>
#include <globe/sphere.h>
#include <globe/vga.h>

#include <iostream>
#include <string>

namespace {
const std::string about =
    "Computes a plasma anew every frame and shows it in shades of blue on a globe\n"
    "turning at the top of a " + program_screen() + ", as a VGA card showed\n"
    "it, until a key is pressed.\n";
const ProgramText text = {"plasmaglobe", "", about.c_str(), "6 plasmaglobe"};
}

int main(int argc, char** argv)
{
    if (program_answered(argc, argv, text)) return 0;
    if (argc != 1) return program_usage_error(text);
    const int16_t w = 255, h = 60;
    texture = pc_segment_alloc();   // 15 300 texels in a zeroed 64 KiB block
    if (!texture) return 1;
    std::cout << "Alloc:" << w * h << "  " << static_cast<long>(reinterpret_cast<intptr_t>(texture)) << std::endl;

    SphereMap map = sphere_build(w, h);
    init_jitter();
    build_wave();
    vga_set_mode13();
    set_blue_palette();

    int16_t phase = 120;
    while (!pc_kbhit()) {
        render_plasma();
        advance_plasma();
        phase = static_cast<int16_t>((phase + 1) % 255);
        sphere_draw(map, texture, phase);
    }

    vga_set_text_mode();
    std::cout << "Texture map: Zendrel/Corvanex" << std::endl;
    return 0;
}
