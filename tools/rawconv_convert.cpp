// SPDX-License-Identifier: MIT
// rawconv_convert.cpp - see rawconv_convert.h.
#include "tools/rawconv_convert.h"

#include "tools/rawconv_pair.h"
#include "tools/rawconv_picture.h"
#include "tools/rawconv_quantize.h"

bool convert_picture(const std::string& picture_path, const std::string& name, const Size* size, bool nearest,
                     bool dither, std::string* error)
{
    Picture picture;
    IndexedImage image;
    return load_picture(picture_path, size, nearest, &picture, error) && quantize(picture, dither, &image, error) &&
           write_pair(name, image, error);
}
