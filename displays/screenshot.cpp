// screenshot.cpp - the screen as an indexed-colour 320 x 200 PNG: each pixel
// its colour index, the palette the DAC widened to 8 bits as the displays
// show it, and a pHYs chunk giving the pixels their 5:6 shape.
// Written to a temporary file beside the target and renamed, so a failed
// write never leaves half a picture.
#include "screenshot.h"

#include "indexed_png.h"

#include <globe/settings.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

bool screenshot_write(const std::string& path, const uint8_t* pixels, const uint8_t* dac)
{
    std::string temp = path + ".part";
    FILE* out = std::fopen(temp.c_str(), "wb");
    bool ok = out && indexed_png_write(out, 320, 200, pixels, dac, true);
    if (out && std::fclose(out) != 0) ok = false;
    int err = errno;
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        if (out) unlink(temp.c_str());
        std::fprintf(stderr, "%s: cannot write the screenshot %s: %s\n", program_name(), path.c_str(),
                     std::strerror(err ? err : EIO));
    }
    return ok;
}
