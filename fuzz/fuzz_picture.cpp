// SPDX-License-Identifier: MIT
// fuzz_picture.cpp - a picture as rawconv converts it, straight from memory:
// decoded, smoothly and with hard edges, to a small size, and reduced to
// the DAC's colours. Pictures are small, at most 256 x 256 pixels (a few
// bytes can declare millions, which the decoders would fill), and so is
// the size they are brought to: each input takes milliseconds.
// picture.dict names the formats' chunks and markers.
#include "tools/rawconv_picture.h"
#include "tools/rawconv_quantize.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr Size small{16, 8};   // 128 texels, within what --size takes
    static_assert(small.width >= min_width);
    for (bool nearest : {false, true}) {
        Picture picture;
        IndexedImage image;
        std::string error;
        if (load_picture_data(data, size, &small, nearest, 256 * 256, &picture, &error))
            quantize(picture, !nearest, &image, &error);
    }
    return 0;
}
