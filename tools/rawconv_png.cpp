// SPDX-License-Identifier: MIT
// rawconv_png.cpp - see rawconv_png.h: the shared indexed-PNG encoder,
// written through a temporary file.
#include "tools/rawconv_png.h"

#include "indexed_png.h"
#include "temp_file.h"

bool write_png(const std::string& path, const IndexedImage& image, std::string* error)
{
    TempFile temp;
    if (!temp_create(path, &temp, error)) return false;
    if (!indexed_png_write(temp.stream, image.width, image.height, image.pixels.data(), image.palette.data(), false)) {
        *error = "cannot write " + path;
        temp_discard(&temp);
        return false;
    }
    if (!temp_finish(&temp, error) || !temp_commit(&temp, path, error)) {
        temp_discard(&temp);
        return false;
    }
    return true;
}
