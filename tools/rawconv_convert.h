// SPDX-License-Identifier: MIT
// rawconv_convert.h - a picture made into a NAME.raw / NAME.pal pair, the
// whole of what `rawconv IMAGE NAME` does: read and resized
// (rawconv_picture.h), reduced to 256 colours (rawconv_quantize.h), and
// written whole or not at all (rawconv_pair.h). Programs that take pictures
// from their users convert them here, so that each pair comes out as
// rawconv's would.
//
//   if (!convert_picture("photo.jpg", "photo", nullptr, false, true, &error)) ...   // why, in one line
#pragma once

#include "tools/rawconv_size.h"

#include <string>

// `size` null means the default size of the picture's own shape; `nearest`
// resizes without smoothing; `dither` diffuses the error of the colours.
bool convert_picture(const std::string& picture_path, const std::string& name, const Size* size, bool nearest,
                     bool dither, std::string* error);
