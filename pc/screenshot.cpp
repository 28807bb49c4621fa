// screenshot.cpp - the screen as an indexed-colour 320 x 200 PNG: each pixel
// its colour index, the palette the DAC with each 6-bit intensity v widened
// to (v << 2) | (v >> 4), and a pHYs chunk giving the pixels their 5:6 shape.
// Written to a temporary file beside the target and renamed, so a failed
// write never leaves half a picture.
#include "pc/devices.h"
#include "pc/indexed_png.h"
#include "pc/pc.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

bool screenshot_write(const std::string& path)
{
    std::string temp = path + ".part";
    FILE* out = std::fopen(temp.c_str(), "wb");
    bool ok = out && indexed_png_write(out, 320, 200, pc_vram(), dac_palette(), true);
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
