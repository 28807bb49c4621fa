// SPDX-License-Identifier: MIT
// fuzz_raw.cpp - a .raw image as rawglobe starts on it: loaded, checked,
// its sphere tables built, and a few frames of it drawn, at the first
// phases, the middle one and the last.
#include "fuzz_file.h"

#include <globe/pc.h>
#include <globe/raw.h>
#include <globe/sphere.h>

#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    (void)std::freopen("/dev/null", "w", stdout);   // the loader's lines
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int16_t w = 0, h = 0;
    uint8_t* pixels = load_raw(fuzz_file(data, size).c_str(), &w, &h);
    if (pixels && sphere_can_show(w, h)) {
        SphereMap map = sphere_build(w, h);
        pc_bios_set_mode(0x13);
        for (int phase : {1, 2, w / 2, w - 1}) sphere_draw(map, pixels, int16_t(phase % w));
        pc_bios_set_mode(0x03);
    }
    pc_segment_free(pixels);
    return 0;
}
