// SPDX-License-Identifier: MIT
// fuzz_picture.cpp - a picture as rawconv converts it: read at the size it
// will have on the globe, smoothly and with hard edges, and reduced to the
// DAC's colours.
#include "fuzz_file.h"
#include "tools/rawconv_picture.h"
#include "tools/rawconv_quantize.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = fuzz_file(data, size);
    for (bool nearest : {false, true}) {
        Picture picture;
        IndexedImage image;
        std::string error;
        if (load_picture(path, nullptr, nearest, &picture, &error)) quantize(picture, !nearest, &image, &error);
    }
    return 0;
}
