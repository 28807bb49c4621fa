// SPDX-License-Identifier: MIT
// screenshot.cpp - the screen as an indexed-colour 320 x 200 PNG: each pixel
// its colour index, the palette the DAC widened to 8 bits as the displays
// show it, and a pHYs chunk giving the pixels their 5:6 shape.
// Written through a temporary file (temp_file.h), so a failed write never
// leaves half a picture.
#include "screenshot.h"

#include "indexed_png.h"
#include "temp_file.h"

#include <globe/settings.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

bool screenshot_write(const std::string& path, const uint8_t* pixels, const uint8_t* dac)
{
    TempFile temp;
    std::string error;
    bool ok = temp_create(path, &temp, &error);
    if (ok && !indexed_png_write(temp.stream, 320, 200, pixels, dac, true)) {
        ok = false;
        error = "cannot write " + path + ": " + std::strerror(errno ? errno : EIO);
    }
    ok = ok && temp_finish(&temp, &error) && temp_commit(&temp, path, &error);
    if (!ok) {
        temp_discard(&temp);
        std::fprintf(stderr, "%s: screenshot not taken: %s\n", program_name(), error.c_str());
    }
    return ok;
}
