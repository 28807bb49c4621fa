// SPDX-License-Identifier: MIT
// fuzz_pal.cpp - a .pal file loaded and written to the DAC.
#include "fuzz_file.h"

#include <globe/palette.h>
#include <globe/pc.h>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    pc_clock_use_test(0);   // the retrace wait takes no time
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Rgb* palette = load_pal(fuzz_file(data, size).c_str());
    if (palette) pal_set(palette);
    delete[] palette;
    return 0;
}
