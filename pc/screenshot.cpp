// screenshot.cpp - the screen as an indexed-colour 320 x 200 PNG: each pixel
// its colour index, the palette the DAC with each 6-bit intensity v widened
// to (v << 2) | (v >> 4), and a pHYs chunk giving the pixels their 5:6 shape.
// Written to a temporary file beside the target and renamed, so a failed
// write never leaves half a picture.
#include "pc/devices.h"
#include "pc/pc.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {
bool write_png(FILE* out, const uint8_t* frame, const uint8_t* dac)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, 320, 200, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color colours[256];
    for (int i = 0; i < 256; ++i) {
        colours[i] = {dac_widen(dac[i * 3]), dac_widen(dac[i * 3 + 1]), dac_widen(dac[i * 3 + 2])};
    }
    png_set_PLTE(png, info, colours, 256);
    png_set_pHYs(png, info, 6, 5, PNG_RESOLUTION_UNKNOWN);
    png_write_info(png, info);
    for (int y = 0; y < 200; ++y) png_write_row(png, const_cast<png_bytep>(frame + y * 320));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}
}

bool screenshot_write(const std::string& path)
{
    std::string temp = path + ".part";
    FILE* out = std::fopen(temp.c_str(), "wb");
    bool ok = out && write_png(out, pc_vram(), dac_palette());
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
