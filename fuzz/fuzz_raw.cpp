// SPDX-License-Identifier: MIT
// fuzz_raw.cpp - a .raw image as rawglobe starts on it: loaded, checked,
// its sphere tables built, and a few frames of it drawn, at the first
// phases, the middle one and the last, with the loops of every vector set
// this processor has, each frame checked against the plain loops' bytes.
#include "fuzz_file.h"

#include <globe/pc.h>
#include <globe/raw.h>
#include <globe/sphere.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
// The whole of display memory after drawing on black with `vector`'s loops.
std::vector<uint8_t> drawn(PcVector vector, const SphereMap& map, const uint8_t* pixels, int16_t phase)
{
    pc_vector_use(vector);
    std::memset(pc_vram(), 0, 65536);
    sphere_draw(map, pixels, phase);
    return std::vector<uint8_t>(pc_vram(), pc_vram() + 65536);
}
}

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
        const PcVector best = pc_vector();
        for (int phase : {1, 2, w / 2, w - 1}) {
            std::vector<uint8_t> plain = drawn(PcVector::off, map, pixels, int16_t(phase % w));
            for (PcVector vector : pc_vectors)
                if (pc_has_vector(vector) && drawn(vector, map, pixels, int16_t(phase % w)) != plain) std::abort();
        }
        pc_vector_use(best);
        pc_bios_set_mode(0x03);
    }
    pc_segment_free(pixels);
    return 0;
}
