// SPDX-License-Identifier: MIT
// main.cpp - plasmaglobe: a plasma recomputed every frame, turning on a
// sphere at the top of the screen in shades of blue, until a key is pressed.
#include <globe/pc.h>
#include <globe/plasma.h>
#include <globe/sphere.h>
#include <globe/vga.h>

#include <iostream>

int main()
{
    const int16_t w = 255, h = 60;
    texture = pc_segment_alloc();   // 15 300 texels in a zeroed 64 KiB block
    if (!texture) return 0;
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
